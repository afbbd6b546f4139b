#pragma once

#include "clock.h"
#include "memo_window.h"
#include "todo_file.h"

class QLineEdit;

namespace mbp {

// The one to-do memo, stored with the day it was last closed.
class Todo : public MemoWindow {
    Q_OBJECT
public:
    // The to-do memo of folder. What its file cannot take is kept in journal; the quiet
    // saves wait on timers (nullptr: the event loop's).
    explicit Todo(Clock today, const MemoFolder &folder, SaveAsker ask = askWithMessageBox,
                  ReplaceAsker askReplace = askReplaceWithMessageBox, MemoJournal journal = {},
                  TimerSource *timers = nullptr);

    // Loads the stored to-do memo; a missing or short file leaves the design contents.
    void Form_Load();

protected:
    MemoFile *memoFile() override { return &m_file; }
    SaveOutcome saveMemo(const QString &memo, const SaveConsent &consent) override;

private:
    Clock m_today;
    TodoFile m_file;
    QLineEdit *m_text2;
};

} // namespace mbp
