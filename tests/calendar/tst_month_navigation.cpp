/*
 * Table tests for month navigation. step moves a year and month by whole years or months, carrying
 * across year ends, and returns an empty optional once the result would leave years 100 to 9999.
 * monthToRedraw picks the month to show after a redraw from the month shown, the day it was drawn
 * on and today. The view follows today only when the shown month is the month of the drawing day;
 * a month the user has browsed to stays put.
 */
#include "month_navigation.h"

#include <QTest>

using namespace mbp;

// Registers YearMonth with QMetaType so that it can be a QTest data column and be read back by
// QFETCH.
Q_DECLARE_METATYPE(YearMonth)

namespace {
// No month: the step would leave the years the title can be read back in.
const YearMonth none{0, 0};
} // namespace

class TestMonthNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepping_data();
    void stepping();
    void redrawFollowsToday_data();
    void redrawFollowsToday();
};

void TestMonthNavigation::stepping_data()
{
    QTest::addColumn<YearMonth>("shown");
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("months");
    QTest::addColumn<YearMonth>("expected");

    // clang-format off
    QTest::newRow("next month")                  << YearMonth{2005, 7}   << 0  << 1  << YearMonth{2005, 8};
    QTest::newRow("previous month")              << YearMonth{2005, 7}   << 0  << -1 << YearMonth{2005, 6};
    QTest::newRow("next month over new year")    << YearMonth{2005, 12}  << 0  << 1  << YearMonth{2006, 1};
    QTest::newRow("previous month over new year")<< YearMonth{2006, 1}   << 0  << -1 << YearMonth{2005, 12};
    QTest::newRow("next year keeps the month")   << YearMonth{2005, 7}   << 1  << 0  << YearMonth{2006, 7};
    QTest::newRow("previous year")               << YearMonth{1000, 7}   << -1 << 0  << YearMonth{999, 7};
    QTest::newRow("back to year 100")            << YearMonth{101, 3}    << -1 << 0  << YearMonth{100, 3};
    // Year 100 is the floor: one year back from March 100 gives no month, while February 100 can
    // still step back to January 100.
    QTest::newRow("before year 100")             << YearMonth{100, 3}    << -1 << 0  << none;
    QTest::newRow("January 100, month before")   << YearMonth{100, 1}    << 0  << -1 << none;
    QTest::newRow("February 100, month before")  << YearMonth{100, 2}    << 0  << -1 << YearMonth{100, 1};
    QTest::newRow("on to year 9999")             << YearMonth{9998, 12}  << 1  << 0  << YearMonth{9999, 12};
    QTest::newRow("after year 9999")             << YearMonth{9999, 1}   << 1  << 0  << none;
    // A year forward fails from any month of 9999, not only from January.
    QTest::newRow("December 9999, year after")   << YearMonth{9999, 12}  << 1  << 0  << none;
    QTest::newRow("December 9999, month after")  << YearMonth{9999, 12}  << 0  << 1  << none;
    QTest::newRow("December 9999, month before") << YearMonth{9999, 12}  << 0  << -1 << YearMonth{9999, 11};
    // clang-format on
}

void TestMonthNavigation::stepping()
{
    QFETCH(YearMonth, shown);
    QFETCH(int, years);
    QFETCH(int, months);
    QFETCH(YearMonth, expected);

    // An empty optional becomes none, so the rows that expect no month compare against {0, 0}.
    const std::optional<YearMonth> next = step(shown, years, months);
    const YearMonth got = next.value_or(none);
    // Year and month are compared as separate ints, so a failure shows which of the two differs.
    QCOMPARE(got.y, expected.y);
    QCOMPARE(got.m, expected.m);
}

void TestMonthNavigation::redrawFollowsToday_data()
{
    QTest::addColumn<YearMonth>("shown");
    QTest::addColumn<QDate>("drawnOn");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<YearMonth>("expected");

    // clang-format off
    QTest::newRow("same day")                 << YearMonth{2005, 7}  << QDate(2005, 7, 12)  << QDate(2005, 7, 12) << YearMonth{2005, 7};
    QTest::newRow("day turns")                << YearMonth{2005, 7}  << QDate(2005, 7, 12)  << QDate(2005, 7, 13) << YearMonth{2005, 7};
    QTest::newRow("month turns")              << YearMonth{2005, 7}  << QDate(2005, 7, 31)  << QDate(2005, 8, 1)  << YearMonth{2005, 8};
    QTest::newRow("year turns")               << YearMonth{2005, 12} << QDate(2005, 12, 31) << QDate(2006, 1, 1)  << YearMonth{2006, 1};
    QTest::newRow("same month, another year") << YearMonth{2005, 7}  << QDate(2005, 7, 31)  << QDate(2006, 7, 1)  << YearMonth{2006, 7};
    // Turning the clock back also moves the view, as long as the shown month was the month drawn
    // on.
    QTest::newRow("clock set back a month")   << YearMonth{2005, 8}  << QDate(2005, 8, 1)   << QDate(2005, 7, 31) << YearMonth{2005, 7};
    // Once the view has moved away from the drawing day's month, a turn of month leaves the shown
    // month alone.
    QTest::newRow("elsewhere, month turns")   << YearMonth{2005, 6}  << QDate(2005, 7, 31)  << QDate(2005, 8, 1)  << YearMonth{2005, 6};
    QTest::newRow("elsewhere, same month of another year") << YearMonth{2004, 7} << QDate(2005, 7, 31) << QDate(2005, 8, 1) << YearMonth{2004, 7};
    // The shown month is again not the drawing month, so it stays; it only happens to equal
    // today's month.
    QTest::newRow("elsewhere, month turns to it") << YearMonth{2005, 8} << QDate(2005, 7, 31) << QDate(2005, 8, 1) << YearMonth{2005, 8};
    // clang-format on
}

void TestMonthNavigation::redrawFollowsToday()
{
    QFETCH(YearMonth, shown);
    QFETCH(QDate, drawnOn);
    QFETCH(QDate, today);
    QFETCH(YearMonth, expected);

    const YearMonth got = monthToRedraw(shown, drawnOn, today);
    QCOMPARE(got.y, expected.y);
    QCOMPARE(got.m, expected.m);
}

QTEST_APPLESS_MAIN(TestMonthNavigation)
#include "tst_month_navigation.moc"
