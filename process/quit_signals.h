#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace mbp {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) into a Qt signal on
// the event loop, where the memos can be saved as closing saves them; the default action would
// end the program at once and lose what was typed. One object per process: a signal handler
// can only reach it through the pipe it writes to. Once it is gone the process is ending, and
// further quit signals are ignored: the default action would cut the ending short.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};

// Ends the process with status 0 once delay has passed, from a thread of its own, whatever the
// rest of it is waiting for (an X server that stopped answering never lets a window close).
// For after everything worth keeping was kept. Only the first call counts.
void exitAfter(std::chrono::milliseconds delay);

} // namespace mbp
