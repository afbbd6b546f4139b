#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The program answers for itself before it needs a window system: these run it with no
// display at all, in a scratch folder that is its working and runtime directory.
class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void librariesAreNotLoadedFromTheFolder();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outcome"); // help, version, refused, or Qt (handed on to Qt)

    // clang-format off
    QTest::newRow("--help")                      << QStringList{"--help"}                 << "help";
    QTest::newRow("-h")                          << QStringList{"-h"}                     << "help";
    QTest::newRow("--version")                   << QStringList{"--version"}              << "version";
    QTest::newRow("-v")                          << QStringList{"-v"}                     << "version";
    QTest::newRow("after a Qt option")           << QStringList{"-platform", "xcb", "--version"} << "version";
    QTest::newRow("after a double-dash Qt option") << QStringList{"--display", ":7", "-h"} << "help";
    QTest::newRow("after -style=")               << QStringList{"-style=fusion", "--help"} << "help";
    QTest::newRow("first of two wins")           << QStringList{"-v", "--bogus"}          << "version";
    QTest::newRow("unknown option")              << QStringList{"--bogus"}                << "refused";
    QTest::newRow("unknown short option")        << QStringList{"-x"}                     << "refused";
    QTest::newRow("unknown before --help")       << QStringList{"--bogus", "--help"}      << "refused";
    QTest::newRow("an argument")                 << QStringList{"memo.txt"}               << "refused";
    QTest::newRow("--help as a Qt option's value") << QStringList{"-qwindowtitle", "--help", "-y"} << "refused";
    QTest::newRow("Qt's options go to Qt")       << QStringList{"-platform", "offscreen", "-reverse", "-qwindowtitle", "--version"} << "Qt";
    // clang-format on
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outcome);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), scratch.path());
    for (const char *name :
         {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(scratch.path());
    program.start(QStringLiteral(MBP_PROGRAM), arguments);

    if (outcome == QStringLiteral("Qt")) {
        // Accepted and handed to Qt: the calendar runs. It is up once it answers for its
        // folder in the runtime directory; a quit signal then ends it as a logout would, and
        // it keeps its position where it was started.
        QTRY_VERIFY2_WITH_TIMEOUT(program.state() == QProcess::NotRunning ||
                                      !QDir(runtime).entryList(QDir::System).isEmpty(),
                                  "the calendar never came up", 30000);
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            QVERIFY(program.waitForFinished(30000));
        }
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(err));
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString());
        QVERIFY2(!err.contains(QStringLiteral("Usage:")), qPrintable(err));
        QVERIFY(QFile::exists(scratch.filePath(QStringLiteral("mossbirchpad.ini"))));
        return;
    }
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    if (outcome == QStringLiteral("refused")) {
        QCOMPARE(program.exitCode(), 2);
        QCOMPARE(out, QString());
        QVERIFY2(err.contains(QStringLiteral("Usage: mossbirchpad")), qPrintable(err));
        return;
    }
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(err, QString());
    if (outcome == QStringLiteral("version")) {
        QCOMPARE(out, QStringLiteral("mossbirchpad " MBP_VERSION "\n"));
        QVERIFY(QRegularExpression(QStringLiteral("^mossbirchpad \\d+\\.\\d+\\.\\d+\\n$"))
                    .match(out)
                    .hasMatch());
    } else {
        QVERIFY2(out.startsWith(QStringLiteral("Usage: mossbirchpad")), qPrintable(out));
        for (const char *option : {"--help", "--version", "-platform"})
            QVERIFY2(out.contains(QString::fromLatin1(option)), option);
        // Someone who started it in a terminal and found their memos gone learns why, and
        // where the menu's calendar keeps them.
        for (const char *where : {"separate calendar", "current folder", "mossbirchpad-launch",
                                  "~/.local/share}/mossbirchpad"})
            QVERIFY2(out.contains(QString::fromLatin1(where)), where);
    }
}

// The calendar starts in its memo folder, which a sync engine may fill from elsewhere: what
// lies there must never be taken for one of the program's libraries.
void TestCommandLine::librariesAreNotLoadedFromTheFolder()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    for (const char *name : {"libQt6Widgets.so.6", "libQt6Gui.so.6", "libQt6Core.so.6",
                             "libstdc++.so.6", "libc.so.6"}) {
        QFile planted(scratch.filePath(QString::fromLatin1(name)));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        QVERIFY(planted.write("not a library\n") > 0);
    }
    QProcess program;
    program.setWorkingDirectory(scratch.path());
    program.start(QStringLiteral(MBP_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(err));
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()),
             QStringLiteral("mossbirchpad " MBP_VERSION "\n"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
