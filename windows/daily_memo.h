#pragma once

#include "almanac.h"
#include "daily_memo_file.h"
#include "japanese_era.h"
#include "memo_window.h"

#include <optional>

class QLabel;
class QToolButton;

namespace mbp {

// The memo window of one day. There is one for the whole program; double-clicking another
// day switches it to that day. It saves on every closing, under the day its heading names.
class DailyMemo : public MemoWindow {
    Q_OBJECT
public:
    // The memos of folder, which outlives the window. What the memo file cannot take is kept
    // in journal; the quiet saves wait on timers (nullptr: the event loop's).
    explicit DailyMemo(const MemoFolder &folder, SaveAsker ask = askWithMessageBox,
                       ReplaceAsker askReplace = askReplaceWithMessageBox, MemoJournal journal = {},
                       TimerSource *timers = nullptr);

    // Shows day d of month m of year y with its stored memo. The memo shown before is saved
    // first, as closing saves it; false, with the window unchanged, when the user chose to
    // go back to editing it.
    bool loadDay(int y, int m, int d);

protected:
    MemoFile *memoFile() override { return m_file ? &*m_file : nullptr; }
    SaveOutcome saveMemo(const QString &memo, const SaveConsent &consent) override;

private:
    // This day in other years: a button beside the memo whose menu lists them.
    void listOtherYears(int y, int m, int d);

    QLabel *m_label1;
    QToolButton *m_otherYears;
    JapaneseEra m_eras;
    Almanac m_almanac;
    QDate m_day;
    const MemoFolder &m_folder;
    std::optional<DailyMemoFile> m_file; // the day shown; none before the first loadDay
};

} // namespace mbp
