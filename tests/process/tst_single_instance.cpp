#include "single_instance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartInTheSameDirectoryAsksTheFirst();
    void otherDirectoriesRunSideBySide();
    void socketOfAKilledCalendarIsTakenOver();
    void oneCalendarPerFolderWhateverTheRuntimeDirectory_data();
    void oneCalendarPerFolderWhateverTheRuntimeDirectory();
    void aFolderIsFreeAgainWhenItsCalendarEnds();
    void startThroughAnotherNameAsksTheFirst_data();
    void startThroughAnotherNameAsksTheFirst();
    void folderMadeAgainKeepsOneCalendar_data();
    void folderMadeAgainKeepsOneCalendar();

private:
    QTemporaryDir runtime;
    QTemporaryDir work;
};

void TestSingleInstance::secondStartInTheSameDirectoryAsksTheFirst()
{
    SingleInstance first(runtime.path(), work.path());
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    // The socket lives in the runtime directory; the working directory stays clean.
    QVERIFY(first.socketPath().startsWith(runtime.path()));
    QVERIFY(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    {
        // The same directory reached through another spelling of its path.
        SingleInstance second(runtime.path(), work.path() + u"/."_s);
        QCOMPARE(second.claim(), SingleInstance::Claim::Answered);
    }
    QVERIFY(asked.wait(5000));
    QCOMPARE(asked.count(), 1);
    QVERIFY(QFile::exists(first.socketPath())); // a second start leaves the first's socket
}

void TestSingleInstance::otherDirectoriesRunSideBySide()
{
    QTemporaryDir otherWork;
    SingleInstance first(runtime.path(), work.path());
    SingleInstance other(runtime.path(), otherWork.path());
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QCOMPARE(other.claim(), SingleInstance::Claim::First);
    QVERIFY(first.socketPath() != other.socketPath());
}

void TestSingleInstance::socketOfAKilledCalendarIsTakenOver()
{
    QString path;
    {
        SingleInstance probe(runtime.path(), work.path());
        path = probe.socketPath();
    }
    // What a killed calendar leaves: a bound socket file nobody listens on.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrcpy(address.sun_path, QFile::encodeName(path).constData());
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
    QVERIFY(QFile::exists(path));

    SingleInstance next(runtime.path(), work.path());
    QCOMPARE(next.claim(), SingleInstance::Claim::First);
}

void TestSingleInstance::oneCalendarPerFolderWhateverTheRuntimeDirectory_data()
{
    QTest::addColumn<QString>("firstRuntime"); // "mine", "other" or "" for none
    QTest::addColumn<QString>("secondRuntime");

    // clang-format off
    QTest::newRow("the first with one, the second without") << "mine" << "";
    QTest::newRow("the first without, the second with one") << ""     << "mine";
    QTest::newRow("each with a runtime directory of its own") << "mine" << "other";
    QTest::newRow("neither with one")                         << ""     << "";
    QTest::newRow("a path too long for a socket")             << "long" << "mine";
    // clang-format on
}

// A start from a terminal and one from the launcher may see different environments; they
// still share the folder, and so the memo files.
void TestSingleInstance::oneCalendarPerFolderWhateverTheRuntimeDirectory()
{
    QFETCH(QString, firstRuntime);
    QFETCH(QString, secondRuntime);

    QTemporaryDir other;
    const auto runtimeFor = [&](const QString &which) {
        if (which == u"mine"_s)
            return runtime.path();
        if (which == u"other"_s)
            return other.path();
        if (which == u"long"_s)
            return runtime.path() + u"/"_s + QString(120, u'x');
        return QString();
    };
    SingleInstance first(runtimeFor(firstRuntime), work.path());
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    // The second cannot ask the first to come forward, and must not run beside it either.
    SingleInstance second(runtimeFor(secondRuntime), work.path());
    QCOMPARE(second.claim(), SingleInstance::Claim::Unreachable);
}

void TestSingleInstance::aFolderIsFreeAgainWhenItsCalendarEnds()
{
    {
        SingleInstance first(QString(), work.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
    }
    SingleInstance next(QString(), work.path());
    QCOMPARE(next.claim(), SingleInstance::Claim::First);
}

void TestSingleInstance::startThroughAnotherNameAsksTheFirst_data()
{
    QTest::addColumn<QString>("name"); // how the second start reaches the folder

    // clang-format off
    QTest::newRow("a symbolic link") << "link";
    QTest::newRow("a bind mount")    << "bind";
    // clang-format on
}

void TestSingleInstance::startThroughAnotherNameAsksTheFirst()
{
    QFETCH(QString, name);
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(u"calendar"_s);
    if (name == u"link"_s) {
        QVERIFY(QFile::link(work.path(), other));
    } else {
        // A mount namespace of this test's own, so the mount is gone with it and nobody
        // else sees it.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("no mount namespace to be had (needs CAP_SYS_ADMIN)");
        QVERIFY(QDir().mkdir(other));
        QCOMPARE(::mount(QFile::encodeName(work.path()).constData(),
                         QFile::encodeName(other).constData(), nullptr, MS_BIND, nullptr),
                 0);
    }
    {
        SingleInstance first(runtime.path(), work.path());
        QCOMPARE(first.claim(), SingleInstance::Claim::First);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        SingleInstance second(runtime.path(), other);
        QCOMPARE(second.claim(), SingleInstance::Claim::Answered);
        QVERIFY(asked.wait(5000));
    }
    if (name == u"bind"_s)
        QCOMPARE(::umount(QFile::encodeName(other).constData()), 0);
}

void TestSingleInstance::folderMadeAgainKeepsOneCalendar_data()
{
    QTest::addColumn<bool>("beforeFollowing");
    QTest::addColumn<bool>("seenGone");
    QTest::newRow("while followed") << false << false;
    // The calendar handles the folder's going before the new one comes.
    QTest::newRow("while followed, made again later") << false << true;
    // During the start, before the window is up and the path is followed.
    QTest::newRow("before it is followed") << true << false;
}

// A sync tool or a restore moves the folder away and makes it again while the calendar runs;
// the calendar goes on with the new folder, so the next start there must find it.
void TestSingleInstance::folderMadeAgainKeepsOneCalendar()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath(u"calendar"_s);
    QVERIFY(QDir().mkdir(folder));
    SingleInstance first(runtime.path(), folder);
    QCOMPARE(first.claim(), SingleInstance::Claim::First);
    QFETCH(bool, beforeFollowing);
    if (!beforeFollowing)
        first.followFolder();
    const QString oldSocket = first.socketPath();
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    QVERIFY(QDir().rename(folder, folder + u".old"_s));
    QFETCH(bool, seenGone);
    if (seenGone)
        QTest::qWait(200); // not a wait for the outcome: time to see the path empty
    QVERIFY(QDir().mkdir(folder));
    if (beforeFollowing)
        first.followFolder();
    // The calendar sees the change by itself and takes the new folder's lock and socket.
    QTRY_VERIFY(first.socketPath() != oldSocket);
    QVERIFY(QFile::exists(first.socketPath()));
    QVERIFY(!QFile::exists(oldSocket));

    SingleInstance second(runtime.path(), folder);
    QCOMPARE(second.claim(), SingleInstance::Claim::Answered);
    QVERIFY(asked.wait(5000));
    QVERIFY(QFile::exists(first.socketPath())); // still there for the next start
    // Made again once more, and the same again.
    QVERIFY(QDir(folder).removeRecursively());
    if (seenGone)
        QTest::qWait(200);
    QVERIFY(QDir().mkdir(folder));
    const QString secondSocket = first.socketPath();
    QTRY_VERIFY(first.socketPath() != secondSocket);
    SingleInstance third(runtime.path(), folder);
    QCOMPARE(third.claim(), SingleInstance::Claim::Answered);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
