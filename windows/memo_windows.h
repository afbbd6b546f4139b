#pragma once

#include "clock.h"
#include "memo_journal.h"
#include "save_question.h"
#include "timer_source.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace mbp {

class DailyMemo;
class MemoFolder;
class Todo;

// The calendar's two memo windows: the day memo and the to-do memo, each opened on demand and
// then kept, top-level windows of their own that outlive the calendar and save when they close.
class MemoWindows : public QObject {
    Q_OBJECT
public:
    // The memos of folder, which outlives these windows; they ask the user through ask.
    MemoWindows(Clock today, const MemoFolder &folder, SaveAsker ask, QObject *parent = nullptr);

    // What the windows opened from now on keep what their files cannot take in, and wait on
    // (nullptr: the event loop's timers).
    void setJournal(const MemoJournal &journal) { m_journal = journal; }
    void setTimers(TimerSource *timers) { m_timers = timers; }

    // Brings up the day memo on day, saving the day shown before as closing would.
    void openDay(QDate day);
    void openTodo();
    // The folder changed: the versions' lines count again.
    void recountVersions();
    // Stores the open memos without asking, for a program being ended; a line for the user
    // about each that went elsewhere.
    QStringList saveForShutdown();
    // The open windows, the to-do memo first.
    QList<QWidget *> open() const;

Q_SIGNALS:
    // A memo was written to its file.
    void saved();

private:
    Clock m_today;
    const MemoFolder &m_folder;
    SaveAsker m_ask;
    MemoJournal m_journal;
    TimerSource *m_timers = nullptr;
    QPointer<DailyMemo> m_dailyMemo;
    QPointer<Todo> m_todo;
};

// Shows a window, or brings it to the front where it shows already.
void bringUp(QWidget *window);

} // namespace mbp
