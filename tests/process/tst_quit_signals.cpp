/*
 * Tests QuitSignals, which while it exists turns SIGTERM, SIGHUP and SIGINT into its received
 * signal, delivered on the Qt event loop with the signal number. Each test raises signals at its
 * own process and waits with QSignalSpy. It then reads the disposition with sigaction after the
 * object is gone: the default action is back if no signal came, and the signals are ignored once
 * one did.
 */
#include "quit_signals.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstring>

using namespace mbp;

class TestQuitSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsArriveOnTheEventLoop_data();
    void signalsArriveOnTheEventLoop();
    void defaultActionComesBackAfterwards();
    void afterOneCameLaterOnesAreIgnored();
};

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
    // wait runs the event loop, which is where the signal is delivered.
    QVERIFY(received.wait(5000));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
}

void TestQuitSignals::defaultActionComesBackAfterwards()
{
    {
        QuitSignals quitSignals;
    }
    struct sigaction current;
    QCOMPARE(sigaction(SIGTERM, nullptr, &current), 0);
    QVERIFY(current.sa_handler == SIG_DFL);
}

void TestQuitSignals::afterOneCameLaterOnesAreIgnored()
{
    // Resets all three dispositions when the test ends, so that later tests in this process do not
    // inherit ignored signals.
    const auto restoreDefaults = qScopeGuard([] {
        for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
            signal(signalNumber, SIG_DFL);
    });
    {
        QuitSignals quitSignals;
        QSignalSpy received(&quitSignals, &QuitSignals::received);
        QCOMPARE(raise(SIGTERM), 0);
        QVERIFY(received.wait(5000));
    }
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction current;
        QCOMPARE(sigaction(signalNumber, nullptr, &current), 0);
        // strsignal names the signal that failed.
        QVERIFY2(current.sa_handler == SIG_IGN, strsignal(signalNumber));
    }
    QCOMPARE(raise(SIGTERM), 0); // with the default action back, this test would end here
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
