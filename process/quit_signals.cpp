#include "quit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace mbp {

namespace {

constexpr int QuitSignalNumbers[] = {SIGTERM, SIGHUP, SIGINT};

// The handler may only do what is async-signal-safe: write one byte to the pipe.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    if (writeEnd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("mossbirchpad: cannot watch for quit signals: %s", strerror(errno));
        return;
    }
    writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        while (::read(m_pipe[0], &byte, 1) == 1) {
            m_received = true;
            Q_EMIT received(int(byte));
        }
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : QuitSignalNumbers)
        ::sigaction(signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    // After a quit signal the process is on its way out: one more, from an impatient session
    // manager, must not kill it halfway through an orderly ending.
    struct sigaction action = {};
    action.sa_handler = m_received ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : QuitSignalNumbers)
        ::sigaction(signalNumber, &action, nullptr);
    writeEnd = -1;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

} // namespace mbp
