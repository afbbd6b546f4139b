#include "single_instance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    void noRuntimeDirectoryRunsUnguarded();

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

void TestSingleInstance::noRuntimeDirectoryRunsUnguarded()
{
    SingleInstance unguarded(QString(), work.path());
    QCOMPARE(unguarded.claim(), SingleInstance::Claim::Unknown);
    SingleInstance tooLong(runtime.path() + u"/"_s + QString(120, u'x'), work.path());
    QCOMPARE(tooLong.claim(), SingleInstance::Claim::Unknown);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
