// A process that ends the way the calendar does at a quit signal: it keeps what it must, then
// its ending goes on after the signals' object is gone, and may wait on something that never
// answers, as closing a window does when the X server has stopped.
// Usage: quit_signals_child ends|hangs. It tells on stdout: "ready", "kept" at each quit
// signal, "ending" once the signals' object is gone.

#include "quit_signals.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

void tell(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool hangs = argc > 1 && std::strcmp(argv[1], "hangs") == 0;
    {
        mbp::QuitSignals quitSignals;
        QObject::connect(&quitSignals, &mbp::QuitSignals::received, &app, [] {
            tell("kept");
            mbp::exitAfter(std::chrono::seconds(1));
            QCoreApplication::exit(0);
        });
        tell("ready");
        app.exec();
    }
    tell("ending");
    while (hangs)
        ::pause();
    return 0;
}
