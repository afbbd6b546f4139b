#include "calendar_window.h"
#include "fonts.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace mbp;

// What the calendar tells of the clock, and the memo it opens when asked from outside (a
// notification's action).
class TestDaySignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init();
    void cleanup();
    void dayTurnedOncePerNewDay();
    void dayTurnedByAClickBeforeTheClockCheck();
    void openMemoShowsThatDayWhateverTheMonth();

private:
    std::unique_ptr<QTemporaryDir> workDir;
};

void TestDaySignals::init()
{
    workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid());
    QVERIFY(QDir::setCurrent(workDir->path()));
}

void TestDaySignals::cleanup()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->inherits("mbp::MemoWindow"))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDaySignals::dayTurnedOncePerNewDay()
{
    QDate now(2026, 12, 13);
    Main window([&now] { return now; });
    window.Form_Load();
    window.show();
    QSignalSpy turned(&window, &Main::dayTurned);
    auto minuteCheck = [&window] {
        auto *timer = window.findChild<QTimer *>(QStringLiteral("todayCheck"));
        QVERIFY(timer && timer->isActive());
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
    };

    minuteCheck();
    QCOMPARE(turned.size(), 0); // the same day
    now = QDate(2026, 12, 14);
    minuteCheck();
    minuteCheck();
    QCOMPARE(turned.size(), 1);
    QCOMPARE(turned[0][0].toDate(), QDate(2026, 12, 14));
    now = QDate(2027, 1, 1); // a machine that slept over the new year
    minuteCheck();
    QCOMPARE(turned.size(), 2);
    QCOMPARE(turned[1][0].toDate(), QDate(2027, 1, 1));
}

void TestDaySignals::dayTurnedByAClickBeforeTheClockCheck()
{
    QDate now(2026, 12, 13);
    Main window([&now] { return now; });
    window.Form_Load();
    window.show();
    QSignalSpy turned(&window, &Main::dayTurned);
    QTest::keyClick(&window, Qt::Key_PageDown);
    QCOMPARE(turned.size(), 0); // a draw on the same day
    now = QDate(2026, 12, 14);
    QTest::keyClick(&window, Qt::Key_PageUp); // a second after midnight
    QCOMPARE(turned.size(), 1);
    QCOMPARE(turned[0][0].toDate(), QDate(2026, 12, 14));
    auto *timer = window.findChild<QTimer *>(QStringLiteral("todayCheck"));
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
    QCOMPARE(turned.size(), 1); // told once
}

void TestDaySignals::openMemoShowsThatDayWhateverTheMonth()
{
    Main window([] { return QDate(2026, 12, 13); });
    window.Form_Load();
    window.show();
    QTest::keyClick(&window, Qt::Key_PageUp); // November shown
    const QString shown = window.windowTitle();

    window.openMemo(QDate(2026, 12, 13));
    QWidget *memo = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("DailyMemo") && w->isVisible())
            memo = w;
    QVERIFY(memo);
    QCOMPARE(memo->findChild<QLabel *>(QStringLiteral("Label1"))->text(), " 2026年 12月 13日の予定");
    QCOMPARE(window.windowTitle(), shown);
}

QTEST_MAIN(TestDaySignals)
#include "tst_day_signals.moc"
