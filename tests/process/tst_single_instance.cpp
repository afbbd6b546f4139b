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
    void oneCalendarPerFolderWhateverTheRuntimeDirectory_data();
    void oneCalendarPerFolderWhateverTheRuntimeDirectory();
    void aFolderIsFreeAgainWhenItsCalendarEnds();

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
    SingleInstance second(runtimeFor(secondRuntime), work.path());
    QCOMPARE(second.claim(), SingleInstance::Claim::Answered);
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

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
