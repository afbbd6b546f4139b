/*
 * Tests how the calendar window changes month and follows the clock. Each navigation row builds a
 * CalendarDriver on a chosen today, then runs step strings through perform, which returns a
 * non-empty fault for a step it could not carry out. After every step the month title label must
 * match the window title, and at the end the grid must agree with that title. The other tests
 * check that holiday marks are cleared when the month turns, that both clock timers redraw when
 * the date moves, and that an idle window keeps its clock checks armed without waking in between.
 * init and cleanup wrap every test and every data row in the fixture's begin and end, after
 * initTestCase has installed the font substitutes once.
 */
#include "calendar_window.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "displayed_month.h"
#include "fonts.h"

#include "calendar_driver.h"
#include "file_bytes.h"
#include "scratch_folder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>


using namespace mbp;

namespace {

using namespace drawn;

} // namespace

class TestCalendarNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    // A failed begin fails the current test or row before it touches the window; cleanup ends the
    // fixture after each one.
    void init() { QVERIFY(fixture.begin()); }
    void cleanup() { fixture.end(); }
    void navigation_data();
    void navigation();
    void marksDoNotOutliveTheirMonth();
    void todayMovesOn_data();
    void todayMovesOn();
    void clockChecksCostNothingWhileIdle();

private:
    Main *calendar(QDate day = QDate(2005, 7, 14)) { return fixture.start(day); }
    void doubleClick(int day) { fixture.driver->doubleClickDay(day); }

    CalendarFixture fixture;
};

void TestCalendarNavigation::navigation_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("title");

    // perform reads the verb before the first space, so each step is "click " followed by a
    // control's object name.
    const QString next = QStringLiteral("click ") + control::nextMonth;
    const QString previous = QStringLiteral("click ") + control::previousMonth;
    const QString nextYear = QStringLiteral("click ") + control::nextYear;
    const QString previousYear = QStringLiteral("click ") + control::previousYear;
    const QString current = QStringLiteral("click ") + control::currentMonth;
    const QDate july2005(2005, 7, 12);
    // clang-format off
    QTest::newRow("> over the new year")           << QDate(2005, 12, 5) << QStringList{next} << " 2006年 1月";
    QTest::newRow("> and < back")                  << QDate(2005, 12, 5) << QStringList{next, previous} << " 2005年 12月";
    QTest::newRow("< over the new year")           << QDate(2006, 1, 5)  << QStringList{previous} << " 2005年 12月";
    QTest::newRow(">> keeps the month")            << july2005 << QStringList{nextYear} << " 2006年 7月";
    QTest::newRow(">> from leap February")         << QDate(2004, 2, 10) << QStringList{nextYear} << " 2005年 2月";
    // A year below 1000 is written with three digits, as in " 999年 7月", after the same leading
    // space.
    QTest::newRow("<< from 1000 to 999")           << QDate(1000, 7, 1)  << QStringList{previousYear} << " 999年 7月";
    // From December 1000, the year before gives December 999, and the next month then crosses into
    // January 1000.
    QTest::newRow("<< and > from 999 to 1000")     << QDate(1000, 12, 1) << QStringList{previousYear, next} << " 1000年 1月";
    QTest::newRow("<< and >> back to 1000")        << QDate(1000, 7, 1)  << QStringList{previousYear, nextYear} << " 1000年 7月";
    // December 9999 is the last month reached, so the next month leaves the title unchanged; the
    // row after it still goes back to November.
    QTest::newRow("> stops at December 9999")      << QDate(9999, 12, 1) << QStringList{next} << " 9999年 12月";
    QTest::newRow("> at the end, then <")          << QDate(9999, 12, 1) << QStringList{next, previous} << " 9999年 11月";
    QTest::newRow("N after a trip")                << july2005 << QStringList{nextYear, previous, current} << " 2005年 7月";
    // 16 July 2005 is a Saturday; N returns to today's month whatever the weekday.
    QTest::newRow("N back to a Saturday today")    << QDate(2005, 7, 16) << QStringList{previousYear, next, current} << " 2005年 7月";

    QTest::newRow("PageDown, next month")          << july2005 << QStringList{"key PgDown"} << " 2005年 8月";
    QTest::newRow("PageUp, over the new year")     << QDate(2006, 1, 5) << QStringList{"key PgUp"} << " 2005年 12月";
    QTest::newRow("Shift+PageDown, next year")     << july2005 << QStringList{"key Shift+PgDown"} << " 2006年 7月";
    QTest::newRow("Shift+PageUp, year before")     << july2005 << QStringList{"key Shift+PgUp"} << " 2004年 7月";
    QTest::newRow("Home, back to today")           << july2005 << QStringList{"key PgDown", "key Shift+PgDown", "key Home"} << " 2005年 7月";
    // Ctrl+PageDown is not a navigation key, so July stays.
    QTest::newRow("Ctrl+PageDown, nothing")        << july2005 << QStringList{"key Ctrl+PgDown"} << " 2005年 7月";

    // A wheel step names the widget under the pointer and the angle delta in eighths of a degree:
    // -120 is one notch towards the user, which is the next month.
    QTest::newRow("wheel a notch down, next month")  << july2005 << QStringList{"wheel Text20 -120"} << " 2005年 8月";
    QTest::newRow("wheel a notch up, month before")  << july2005 << QStringList{"wheel Text20 120"} << " 2005年 6月";
    // -240 in one event counts as two notches, so July goes to September.
    QTest::newRow("wheel two notches down at once")  << july2005 << QStringList{"wheel Text1 -240"} << " 2005年 9月";
    QTest::newRow("wheel two notches up at once")    << july2005 << QStringList{"wheel Text7 240"} << " 2005年 5月";
    // Three deltas of -40 add up to -120, so partial turns collect until they make one notch and a
    // single month is turned.
    QTest::newRow("touchpad, a notch in three")      << july2005 << QStringList{"wheel Text42 -40", "wheel Text42 -40", "wheel Text42 -40"} << " 2005年 8月";
    // The wheel turns the month only over the day cells; over a button or the weekday header it
    // does nothing.
    QTest::newRow("wheel over a button, nothing")    << july2005 << QStringList{"wheel " + control::currentMonth + " -120"} << " 2005年 7月";
    QTest::newRow("wheel over the header, nothing")  << july2005 << QStringList{"wheel " + control::weekdayHeader + " -120"} << " 2005年 7月";

    // From August 2006 with today in July 2005, as a screen reader user presses by name.
    QTest::newRow("spoken 前の年, year before")    << july2005 << QStringList{nextYear, next, "say 前の年"} << " 2005年 8月";
    QTest::newRow("spoken 前の月, month before")   << july2005 << QStringList{nextYear, next, "say 前の月"} << " 2006年 7月";
    QTest::newRow("spoken 今月, current month")    << july2005 << QStringList{nextYear, next, "say 今月"} << " 2005年 7月";
    QTest::newRow("spoken 次の月, next month")     << july2005 << QStringList{nextYear, next, "say 次の月"} << " 2006年 9月";
    QTest::newRow("spoken 次の年, next year")      << july2005 << QStringList{nextYear, next, "say 次の年"} << " 2007年 8月";
    // clang-format on
}

void TestCalendarNavigation::navigation()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, steps);
    QFETCH(QString, title);

    // Keys and wheel events go to the window handle, so the window is exposed before any step is
    // run.
    CalendarDriver c(today);
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    for (const QString &step : steps) {
        const QString fault = perform(c, step);
        QVERIFY2(fault.isEmpty(), qPrintable(step + QStringLiteral(": ") + fault));
        // This is compared after each step, so a step that leaves the hidden title label behind
        // the window title fails at that step.
        QCOMPARE(c.monthTitle(), c.window.windowTitle());
    }
    QCOMPARE(c.window.windowTitle(), title);
    // The grid follows the title: the first of the month stands in its weekday's column, the
    // month has its length, and today is green in today's month only.
    const QRegularExpressionMatch read =
        QRegularExpression(QStringLiteral("^ (\\d+)年 (\\d+)月$")).match(title);
    QVERIFY(read.hasMatch());
    const QDate shown(read.captured(1).toInt(), read.captured(2).toInt(), 1);
    QCOMPARE(c.cell(shown.dayOfWeek())->text(), QStringLiteral("1"));
    QCOMPARE(c.lastDay(), shown.daysInMonth());
    const bool todaysMonth = shown.year() == today.year() && shown.month() == today.month();
    // greenDay gives 0 when no cell is green.
    QCOMPARE(c.greenDay(), todaysMonth ? today.day() : 0);
}

void TestCalendarNavigation::marksDoNotOutliveTheirMonth()
{
    // September 2009 has three holidays in a row (which ones is the holiday table's); June has
    // none.
    CalendarDriver c(QDate(2009, 9, 1));
    int named = 0;
    // A cell counts as named only when it has a tooltip and red text; the cells run from 1 to
    // cellCount.
    for (int n = 1; n <= cellCount; ++n)
        named += !c.cell(n)->toolTip().isEmpty() && c.cell(n)->textColour() == red;
    QCOMPARE(named, 3);
    // Three months back from September is June.
    for (int i = 0; i < 3; ++i)
        MBP_REQUIRE(c.click(control::previousMonth)); // June
    QCOMPARE(c.window.windowTitle(), QStringLiteral(" 2009年 6月"));
    for (int n = 1; n <= cellCount; ++n) {
        QCOMPARE(c.cell(n)->toolTip(), QString());
        // (n - 1) % 7 == 6 is the Sunday column, which is red in every month, so only the other
        // columns must have lost their red.
        if ((n - 1) % 7 != 6)
            QVERIFY(c.cell(n)->textColour() != red);
    }
}

void TestCalendarNavigation::todayMovesOn_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("clicks"); // before the clock moves
    QTest::addColumn<QDate>("later");
    QTest::addColumn<QString>("timer"); // the check that notices
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("green"); // the green day afterwards, 0 for none

    // Every case is added once for each of the two timers, so both checks must give the same
    // result. In "elsewhere, month turns away", today moves from 31 July to 1 August while June is
    // shown, so June stays and nothing is green. In "elsewhere, year turns", December 2006 is
    // shown when the new year begins, so the window stays there. Turning away and back by hand
    // counts as being on today's month, so that case follows the date into August.
    struct Case {
        const char *name;
        QDate today;
        QStringList clicks;
        QDate later;
        const char *title;
        int green;
    };
    // clang-format off
    const Case cases[] = {
        {"day turns",                   {2005, 7, 12},  {},           {2005, 7, 13}, " 2005年 7月",  13},
        {"month turns",                 {2005, 7, 31},  {},           {2005, 8, 1},  " 2005年 8月",  1},
        {"year turns",                  {2005, 12, 31}, {},           {2006, 1, 1},  " 2006年 1月",  1},
        {"clock set back a month",      {2005, 8, 1},   {},           {2005, 7, 31}, " 2005年 7月",  31},
        {"back on today's month by hand", {2005, 7, 31}, {control::nextMonth, control::previousMonth}, {2005, 8, 1}, " 2005年 8月", 1},
        {"elsewhere, day turns",        {2005, 7, 12},  {control::nextMonth}, {2005, 7, 13}, " 2005年 8月",  0},
        {"elsewhere, month turns to it", {2005, 7, 31}, {control::nextMonth}, {2005, 8, 1},  " 2005年 8月",  1},
        {"elsewhere, month turns away", {2005, 7, 31},  {control::previousMonth}, {2005, 8, 1},  " 2005年 6月",  0},
        {"elsewhere, year turns",       {2005, 12, 31}, {control::nextYear}, {2006, 1, 1},  " 2006年 12月", 0},
        {"elsewhere, year turns to it", {2005, 12, 31}, {control::nextMonth}, {2006, 1, 1},  " 2006年 1月",  1},
    };
    // clang-format on
    for (const char *timer : {"todayCheck", "midnightCheck"})
        for (const Case &c : cases)
            QTest::addRow("%s, %s", c.name, timer)
                << c.today << c.clicks << c.later << QString::fromLatin1(timer)
                << QString::fromUtf8(c.title) << c.green;
}

// Today's green is set only when a month is drawn, so the window has to notice a new day.
void TestCalendarNavigation::todayMovesOn()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, clicks);
    QFETCH(QDate, later);
    QFETCH(QString, timer);
    QFETCH(QString, title);
    QFETCH(int, green);

    CalendarDriver c(today);
    // The clicks are made while the clock still reads today.
    for (const QString &button : clicks)
        MBP_REQUIRE(c.click(button));
    // The same day: nothing to do. A memo written meanwhile would show at any redraw, so its
    // missing mark tells that none came.
    const QString before = c.window.windowTitle();
    const YearMonth shown = readDisplayedMonth(before);
    MBP_REQUIRE(
        writeBytes(MemoFolder::dayMemoName(shown.y, shown.m, 3), "\"written meanwhile\"\r\n"));
    // The date has not changed yet, so the first firing must leave the title and the grid as they
    // were.
    MBP_REQUIRE(c.fire(timer));
    QCOMPARE(c.window.windowTitle(), before);
    QVERIFY(!c.day(3)->hasMemoMark());

    // The second firing happens with c.now set to later.
    c.now = later;
    MBP_REQUIRE(c.fire(timer));
    QCOMPARE(c.window.windowTitle(), title);
    QCOMPARE(c.monthTitle(), title);
    const QDate first = QDate(readDisplayedMonth(title).y, readDisplayedMonth(title).m, 1);
    QCOMPARE(c.cell(first.dayOfWeek())->text(), QStringLiteral("1"));
    QCOMPARE(c.lastDay(), first.daysInMonth());
    QCOMPARE(c.greenDay(), green);
}

// Left alone, the calendar looks at the clock again within a minute (a day that turns without a
// midnight, after a resume or a change of the clock, shows that soon) and just after the next
// midnight; in between it wakes for nothing.
void TestCalendarNavigation::clockChecksCostNothingWhileIdle()
{
    CalendarDriver c(QDate(2005, 7, 12));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));

    // What is wrong with when the window's timers go off next, or nothing.
    const auto checksAhead = [&c] {
        // Only active timers are counted, each by the time left until it fires.
        QList<qint64> due;
        const QList<QTimer *> timers = c.window.findChildren<QTimer *>();
        for (const QTimer *timer : timers)
            if (timer->isActive())
                due.append(timer->remainingTime());
        std::sort(due.begin(), due.end());
        // A minute, and the second a very coarse timer may add.
        if (due.isEmpty() || due.front() > 61 * 1000)
            return QStringLiteral("no look at the clock within a minute: %1")
                .arg(due.isEmpty() ? -1 : due.front());
        // Just after midnight: not before it, and within two seconds of it.
        const QDateTime now = QDateTime::currentDateTime();
        // toMidnight is the time in ms to the next local midnight. Example: at 23:59:00 it is
        // 60000, so a timer due between 60000 and 62000 ms passes.
        const qint64 toMidnight = now.msecsTo(now.date().addDays(1).startOfDay());
        if (std::none_of(due.begin(), due.end(),
                         [&](qint64 ms) { return ms >= toMidnight && ms <= toMidnight + 2000; }))
            return QStringLiteral("no look just after midnight, %1 ms away").arg(toMidnight);
        return QString();
    };
    QCOMPARE(checksAhead(), QString());

    // Every timer that goes off for the window or anything in it while nothing happens.
    struct TimerCount : QObject {
        QWidget *window = nullptr;
        int count = 0;
        // The filter is installed on qApp, so it sees every timer event. Walking the parent chain
        // counts timers owned by the window's children as well.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Timer)
                for (QObject *o = watched; o; o = o->parent())
                    if (o == window) {
                        ++count;
                        break;
                    }
            // Returning false lets every event go on to its target.
            return false;
        }
    } wakeUps;
    wakeUps.window = &c.window;
    qApp->installEventFilter(&wakeUps);
    // The window is left idle for one and a half seconds.
    QTest::qWait(1500);
    qApp->removeEventFilter(&wakeUps);
    const QDateTime now = QDateTime::currentDateTime();
    if (now.msecsTo(now.date().addDays(1).startOfDay()) > 2000) // else a check may rightly come
        QCOMPARE(wakeUps.count, 0);

    // Each check arms the next.
    MBP_REQUIRE(c.fire(control::todayCheck));
    QCOMPARE(checksAhead(), QString());
    MBP_REQUIRE(c.fire(control::midnightCheck));
    QCOMPARE(checksAhead(), QString());
}

QTEST_MAIN(TestCalendarNavigation)
#include "tst_calendar_navigation.moc"
