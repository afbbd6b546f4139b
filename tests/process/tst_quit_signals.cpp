#include "quit_signals.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace mbp;

class TestQuitSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsArriveOnTheEventLoop_data();
    void signalsArriveOnTheEventLoop();
    void furtherSignalsAreIgnoredAfterwards();
    void quitEndsWellWhateverTheEndingWaitsFor_data();
    void quitEndsWellWhateverTheEndingWaitsFor();
};

namespace {

// Waits for the child's next line; empty when none came in time.
QByteArray nextLine(QProcess &child, int timeoutMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (!child.canReadLine()) {
        if (waited.hasExpired(timeoutMs) ||
            !child.waitForReadyRead(int(timeoutMs - waited.elapsed())))
            return child.canReadLine() ? child.readLine().trimmed() : QByteArray();
    }
    return child.readLine().trimmed();
}

} // namespace

void TestQuitSignals::signalsArriveOnTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM, as a logout or kill sends") << int(SIGTERM);
    QTest::newRow("SIGHUP, as a closed terminal sends") << int(SIGHUP);
    QTest::newRow("SIGINT, as Ctrl+C sends") << int(SIGINT);
}

void TestQuitSignals::signalsArriveOnTheEventLoop()
{
    QFETCH(int, signalNumber);
    QuitSignals quitSignals;
    QSignalSpy received(&quitSignals, &QuitSignals::received);
    QCOMPARE(raise(signalNumber), 0); // the default action would end this test here
    QVERIFY(received.wait(5000));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
}

// Once the object is gone the process is ending: a quit signal then must not cut that short.
void TestQuitSignals::furtherSignalsAreIgnoredAfterwards()
{
    {
        QuitSignals quitSignals;
    }
    struct sigaction current;
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        QCOMPARE(sigaction(signalNumber, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_IGN);
    }
    QCOMPARE(raise(SIGTERM), 0); // the default action would end this test here
}

void TestQuitSignals::quitEndsWellWhateverTheEndingWaitsFor_data()
{
    QTest::addColumn<QString>("ending");         // "ends" or "hangs", as the child's ending does
    QTest::addColumn<bool>("secondAtOnce");      // a second signal right after the first
    QTest::addColumn<bool>("secondWhileEnding"); // one more once the signals' object is gone

    QTest::newRow("one signal, the ending goes on") << "ends" << false << false;
    QTest::newRow("one signal, the ending hangs") << "hangs" << false << false;
    QTest::newRow("two signals back to back") << "hangs" << true << false;
    QTest::newRow("a further signal while the ending hangs") << "hangs" << false << true;
    QTest::newRow("back to back, then one more while ending") << "ends" << true << true;
}

// After a quit signal the process keeps what it must and ends with status 0 within five
// seconds, whatever its ending waits for and however many quit signals follow.
void TestQuitSignals::quitEndsWellWhateverTheEndingWaitsFor()
{
    QFETCH(QString, ending);
    QFETCH(bool, secondAtOnce);
    QFETCH(bool, secondWhileEnding);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(QUIT_SIGNALS_CHILD), {ending});
    QVERIFY(child.waitForStarted());
    QCOMPARE(nextLine(child), QByteArray("ready"));

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    if (secondAtOnce)
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
    QCOMPARE(nextLine(child), QByteArray("kept"));
    if (secondWhileEnding) {
        QByteArray line;
        do
            line = nextLine(child);
        while (line == "kept");
        QCOMPARE(line, QByteArray("ending"));
        ::kill(pid_t(child.processId()), SIGTERM);
    }
    QVERIFY2(child.waitForFinished(10000), "the process did not end");
    QVERIFY2(sinceSignal.elapsed() < 5000, qPrintable(QString::number(sinceSignal.elapsed())));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit); // not killed by a signal
    QCOMPARE(child.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
