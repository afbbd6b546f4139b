#include "calendar_window.h"
#include "command_line.h"
#include "desktop_notifier.h"
#include "first_paint.h"
#include "fonts.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "stored_file.h"
#include "todays_memo_notice.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include <cstring>

namespace {

// A Wayland client cannot place its own windows, so the remembered position would silently do
// nothing there; through XWayland it works. The user's own choice of platform wins.
void preferX11OnWayland(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return;
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qgetenv("XDG_SESSION_TYPE") != "wayland" ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

// Where the program keeps its state: the journals of what could not be stored.
QString stateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/mossbirchpad");
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> done = mbp::answerCommandLine(argc, argv))
        return *done;
    preferX11OnWayland(argc, argv);
    QApplication app(argc, argv);

    mbp::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                 QDir::currentPath());
    if (instance.claim() == mbp::SingleInstance::Claim::Answered)
        return 0; // the calendar already running here came to the front

    mbp::installFontSubstitutes();
    const mbp::Clock today = [] { return QDate::currentDate(); };
    mbp::Main window(today);
    window.setStoredFolder(QDir::currentPath());
    QObject::connect(&instance, &mbp::SingleInstance::activationRequested, &window,
                     &mbp::Main::bringToFront);

    // A logout or a kill saves what closing would save, then ends the program, whatever
    // could not be stored: nobody is there to answer a question.
    mbp::QuitSignals quitSignals;
    // A second signal during the shutdown finds everything kept already: it writes nothing.
    QObject::connect(&quitSignals, &mbp::QuitSignals::received, &app, [&window] {
        const QStringList report = window.saveForShutdown();
        for (const QString &line : report)
            std::fprintf(stderr, "mossbirchpad: %s\n", qPrintable(line));
        // Not quit(): that closes every window first, and a memo window that closes asks
        // about a memo that could not be stored, which would cancel the quit. exit() also
        // ends a question that is open at this moment.
        QCoreApplication::exit(0);
    });

    // Today's memo as a notification, at start and when the day turns; its action opens it.
    mbp::DesktopNotifier notifier;
    mbp::TodaysMemoNotice notice(&notifier);
    notice.setStoredFolder(QDir::currentPath());
    QObject::connect(&window, &mbp::Main::dayTurned, &notice, &mbp::TodaysMemoNotice::offer);
    QObject::connect(&notice, &mbp::TodaysMemoNotice::openRequested, &window,
                     &mbp::Main::openMemo);

    window.Form_Load();
    window.show();
    // The journals of what was typed and not stored show as versions once the window is up.
    new mbp::AfterFirstPaint(&window, [&window, &notice, &today] {
        window.setStateFolder(stateFolder());
        notice.offer(today());
    });
    // Temporary files of saves that a kill interrupted, once the window is up.
    QTimer::singleShot(0, &app, [] { mbp::removeStaleTemporaries(QDir::currentPath()); });
    return app.exec();
}
