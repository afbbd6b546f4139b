#pragma once

#include "daily_memo_file.h"
#include "memo_window.h"

#include <optional>

class QLabel;

namespace mbp {

// The memo window of one day. There is one for the whole program; double-clicking another
// day switches it to that day. It saves on every closing, under the day its heading names.
class DailyMemo : public MemoWindow {
    Q_OBJECT
public:
    explicit DailyMemo(SaveAsker ask = askWithMessageBox);

    // Shows day d of month m of year y with its stored memo. What was typed for the day shown
    // before is dropped, as a double-click on another day always has.
    void loadDay(int y, int m, int d);

protected:
    bool Form_Unload() override;

private:
    QLabel *m_label1;
    std::optional<DailyMemoFile> m_file; // the day shown; none before the first loadDay
};

} // namespace mbp
