#include "calendar_window.h"
#include "command_line.h"
#include "desktop_notifier.h"
#include "first_paint.h"
#include "fonts.h"
#include "notified_day_file.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "stored_file.h"
#include "todays_memo_notice.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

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

// The program's state folder: the journals of what was typed and could not be stored, and
// the day today's memo was last told.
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
    // Taken over before anything else is set up, so that a quit signal during the start is
    // not the default action: it is handled once the event loop runs, as any other.
    mbp::QuitSignals quitSignals;

    mbp::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                 QDir::currentPath());
    switch (instance.claim()) {
    case mbp::SingleInstance::Claim::Answered:
        return 0; // the calendar already running here came to the front
    case mbp::SingleInstance::Claim::Unreachable:
        std::fprintf(stderr,
                     "mossbirchpad: a calendar already runs on the folder %s, but it could not "
                     "be asked to come to the front (it was started with another "
                     "XDG_RUNTIME_DIR, or its socket %s is gone)\n",
                     qPrintable(QDir::currentPath()), qPrintable(instance.socketPath()));
        return 1;
    case mbp::SingleInstance::Claim::First:
    case mbp::SingleInstance::Claim::Unknown:
        break;
    }

    mbp::installFontSubstitutes();
    const mbp::Clock today = [] { return QDate::currentDate(); };
    // The memos' folder is the one the calendar was started in; its path is kept, so a folder
    // removed and made again there is used again.
    mbp::MemoFolder folder(QDir::currentPath(), mbp::MemoFolder::Watch::WhenFollowed);
    mbp::Main window(today, folder);
    QObject::connect(&instance, &mbp::SingleInstance::activationRequested, &window,
                     &mbp::Main::bringToFront);

    // A logout or a kill saves what closing would save, then ends the program, whatever
    // could not be stored: nobody is there to answer a question.
    // A second signal during the shutdown finds everything kept already: it writes nothing.
    QObject::connect(&quitSignals, &mbp::QuitSignals::received, &app, [&window] {
        const QStringList report = window.saveForShutdown();
        for (const QString &line : report)
            std::fprintf(stderr, "mossbirchpad: %s\n", qPrintable(line));
        // The memos are kept. Closing the windows waits on the X server, which may never
        // answer again (stopped, or its connection hung): that must not keep the process.
        mbp::exitAfter(std::chrono::seconds(3));
        // Not quit(): that closes every window first, and a memo window that closes asks
        // about a memo that could not be stored, which would cancel the quit. exit() also
        // ends a question that is open at this moment.
        QCoreApplication::exit(0);
    });

    // Today's memo as a notification, at start and when the day turns; its action opens it.
    mbp::DesktopNotifier notifier;
    mbp::TodaysMemoNotice notice(folder, &notifier);
    // Once a day for this folder, however often the calendar is started.
    notice.setRememberedDay(mbp::NotifiedDayFile(stateFolder(), folder.path()));
    QObject::connect(&window, &mbp::Main::dayTurned, &notice, &mbp::TodaysMemoNotice::offer);
    QObject::connect(&notice, &mbp::TodaysMemoNotice::openRequested, &window,
                     &mbp::Main::openMemo);

    // The window is mapped before anything it does not need for that: the versions' corner
    // marks (a listing of the folder) and following the folder's changes wait until it is
    // exposed, and are in its first paint all the same; today's memo notice and the temporary
    // files of saves that a kill interrupted wait until it is painted.
    window.loadBeforeShow();
    window.show();
    new mbp::WhenFirstExposed(&window, [&window] { window.loadWhenExposed(); });
    // The journals of what was typed and not stored show as versions once the window is up.
    new mbp::AfterFirstPaint(&window, [&window, &notice, &today, &instance, &folder] {
        window.setStateFolder(stateFolder());
        instance.followFolder();
        notice.offer(today());
        mbp::removeStaleTemporaries(folder.path());
    });
    return app.exec();
}
