/*
 * Checks the calendar's dayTurned signal and its openMemo entry point, with a CalendarDriver whose
 * now the test sets. dayTurned must be sent once for each change of date, and never again for the
 * same date. It does not matter whether a todayCheck or a redraw after a button click notices the
 * change first. openMemo must show the given day's memo without moving the shown month. Each test
 * gets a fresh scratch folder in init, and cleanup closes any memo window left open.
 */
#include "calendar_window.h"
#include "fonts.h"

#include "calendar_driver.h"
#include "scratch_folder.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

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
    // emplace in init destroys the previous folder before making the next, so each test starts in
    // a new one.
    std::optional<ScratchFolder> scratch;
};

void TestDaySignals::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestDaySignals::cleanup()
{
    closeWindow(windows::dayMemo);
}

void TestDaySignals::dayTurnedOncePerNewDay()
{
    CalendarDriver calendar(QDate(2026, 12, 13));
    QSignalSpy turned(&calendar.window, &Main::dayTurned);

    MBP_REQUIRE(calendar.fire(control::todayCheck));
    QCOMPARE(turned.size(), 0); // the same day
    // Only now changes, so the first later check tells the day change; the second must not repeat
    // it.
    calendar.now = QDate(2026, 12, 14);
    MBP_REQUIRE(calendar.fire(control::todayCheck));
    MBP_REQUIRE(calendar.fire(control::todayCheck));
    QCOMPARE(turned.size(), 1);
    QCOMPARE(turned[0][0].toDate(), QDate(2026, 12, 14));
    calendar.now = QDate(2027, 1, 1); // a machine that slept over the new year
    MBP_REQUIRE(calendar.fire(control::todayCheck));
    QCOMPARE(turned.size(), 2);
    QCOMPARE(turned[1][0].toDate(), QDate(2027, 1, 1));
}

void TestDaySignals::dayTurnedByAClickBeforeTheClockCheck()
{
    CalendarDriver calendar(QDate(2026, 12, 13));
    QSignalSpy turned(&calendar.window, &Main::dayTurned);
    MBP_REQUIRE(calendar.click(control::nextMonth));
    QCOMPARE(turned.size(), 0); // a draw on the same day
    calendar.now = QDate(2026, 12, 14);
    MBP_REQUIRE(calendar.click(control::previousMonth)); // a second after midnight
    QCOMPARE(turned.size(), 1);
    QCOMPARE(turned[0][0].toDate(), QDate(2026, 12, 14));
    MBP_REQUIRE(calendar.fire(control::todayCheck));
    QCOMPARE(turned.size(), 1); // told once
}

void TestDaySignals::openMemoShowsThatDayWhateverTheMonth()
{
    CalendarDriver calendar(QDate(2026, 12, 13));
    MBP_REQUIRE(calendar.click(control::previousMonth));
    const QString shown = calendar.title();

    calendar.window.openMemo(QDate(2026, 12, 13));
    QVERIFY(topLevel(windows::dayMemo));
    QCOMPARE(heading(windows::dayMemo), " 2026年 12月 13日の予定");
    // The title still shows November: opening a memo from outside leaves the shown month alone.
    QCOMPARE(calendar.title(), shown);
}

QTEST_MAIN(TestDaySignals)
#include "tst_day_signals.moc"
