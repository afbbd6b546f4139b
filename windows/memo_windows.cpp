/*
 * Creates the day memo and to-do windows on first request and holds them through guarded pointers.
 * A window is deleted when it closes, so its pointer then reads as null and the next request
 * builds a new one. Each new window takes the journal and timers current at that moment. Recounts
 * and shutdown saves go only to the windows that still exist.
 */
#include "memo_windows.h"

#include "daily_memo.h"
#include "todo_memo.h"

namespace mbp {

// show alone leaves an already visible window behind others; raise and activateWindow bring it
// forward and give it the focus.
void bringUp(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

MemoWindows::MemoWindows(Clock today, const MemoFolder &folder, SaveAsker ask, QObject *parent)
    : QObject(parent), m_today(std::move(today)), m_folder(folder), m_ask(std::move(ask))
{
}

void MemoWindows::openDay(QDate day)
{
    if (!day.isValid())
        return;
    if (!m_dailyMemo) {
        m_dailyMemo =
            new DailyMemo(m_folder, m_ask, askReplaceWithMessageBox, m_journal, m_timers);
        connect(m_dailyMemo, &MemoWindow::saved, this, &MemoWindows::saved);
    }
    bringUp(m_dailyMemo);
    m_dailyMemo->loadDay(day.year(), day.month(), day.day());
}

void MemoWindows::openTodo()
{
    if (!m_todo) {
        m_todo = new Todo(m_today, m_folder, m_ask, askReplaceWithMessageBox, m_journal, m_timers);
        // Form_Load runs once per new window; opening an existing one only brings it up.
        m_todo->Form_Load();
    }
    bringUp(m_todo);
}

void MemoWindows::recountVersions()
{
    for (MemoWindow *memo : {static_cast<MemoWindow *>(m_dailyMemo.data()),
                             static_cast<MemoWindow *>(m_todo.data())})
        if (memo)
            memo->recountVersions();
}

QStringList MemoWindows::saveForShutdown()
{
    QStringList report;
    // A null pointer here means that window was never opened or has been closed, and it is
    // skipped.
    for (MemoWindow *memo : {static_cast<MemoWindow *>(m_dailyMemo.data()),
                             static_cast<MemoWindow *>(m_todo.data())})
        if (memo)
            report.append(memo->saveForShutdown());
    return report;
}

QList<QWidget *> MemoWindows::open() const
{
    QList<QWidget *> windows;
    for (QWidget *window : {static_cast<QWidget *>(m_todo.data()),
                            static_cast<QWidget *>(m_dailyMemo.data())})
        if (window)
            windows.append(window);
    return windows;
}

} // namespace mbp
