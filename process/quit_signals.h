#pragma once

#include <QObject>

class QSocketNotifier;

namespace mbp {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) into a Qt signal on
// the event loop, where the memos can be saved as closing saves them; the default action would
// end the program at once and lose what was typed. One object per process: a signal handler
// can only reach it through the pipe it writes to. Once one of them came, they stay ignored
// after the object is gone; otherwise their default action comes back.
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
    bool m_received = false;
};

} // namespace mbp
