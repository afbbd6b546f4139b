#include "month_grid.h"

#include <QDate>
#include <QTest>

using namespace mbp;

namespace {

// No day is today, so no cell turns green.
const QDate farAway;

int greenCells(const MonthGrid &grid)
{
    return int(std::count_if(grid.cells.begin(), grid.cells.end(),
                             [](const DayCell &c) { return c.colour == CellColour::Green; }));
}

} // namespace

class TestMonthGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyMonthMatchesQDate();
    void clearingGivesWeekdayColours();
    void todayMark_data();
    void todayMark();
    void colours_data();
    void colours();
};

// Day d of every month of years 1..9999 stands in cell s + d, s its weekday from Monday, and
// the month ends on its last day: the start column and the leap flag against the proleptic
// Gregorian calendar of QDate.
void TestMonthGrid::everyMonthMatchesQDate()
{
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            const MonthGrid grid = calender(y, m, farAway);
            const QDate first(y, m, 1);
            const int firstCell = first.dayOfWeek(); // Monday is 1, like cell numbers
            for (int n = 1; n <= MonthGrid::CellCount; ++n) {
                const int day = n - firstCell + 1;
                const QString expected =
                    day >= 1 && day <= first.daysInMonth() ? QString::number(day) : QString();
                if (grid.cell(n).text != expected)
                    QFAIL(qPrintable(QStringLiteral("%1-%2 cell %3: '%4', expected '%5'")
                                         .arg(y)
                                         .arg(m)
                                         .arg(n)
                                         .arg(grid.cell(n).text, expected)));
            }
        }
    }
}

void TestMonthGrid::clearingGivesWeekdayColours()
{
    MonthGrid grid;
    for (DayCell &cell : grid.cells)
        cell = DayCell{QStringLiteral("9"), CellColour::Green, QStringLiteral("x")};
    formini(grid);
    for (int n = 1; n <= MonthGrid::CellCount; ++n) {
        // Columns from Monday: five black weekdays, a blue Saturday, a red Sunday.
        const unsigned columnRgb[] = {0x000000, 0x000000, 0x000000, 0x000000,
                                      0x000000, 0x0000ff, 0xff0000};
        QCOMPARE(grid.cell(n).text, QString());
        QCOMPARE(grid.cell(n).tooltip, QString());
        QCOMPARE(rgbOf(grid.cell(n).colour), columnRgb[(n - 1) % 7]);
    }
}

void TestMonthGrid::todayMark_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("greenCell"); // 0: no green cell at all

    // clang-format off
    QTest::newRow("weekday in the shown month")   << 2005 << 7 << QDate(2005, 7, 12) << 16;
    QTest::newRow("Saturday turns green")         << 2005 << 7 << QDate(2005, 7, 16) << 20;
    QTest::newRow("Sunday turns green")           << 2005 << 7 << QDate(2005, 7, 31) << 35;
    QTest::newRow("same month, other year")       << 2006 << 7 << QDate(2005, 7, 12) << 0;
    QTest::newRow("same year, other month")       << 2005 << 8 << QDate(2005, 7, 12) << 0;
    QTest::newRow("holiday today: New Year")      << 2006 << 1 << QDate(2006, 1, 1)  << 7;
    QTest::newRow("holiday today on a Sunday")    << 2007 << 12 << QDate(2007, 12, 23) << 28;
    // clang-format on
}

void TestMonthGrid::todayMark()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(QDate, today);
    QFETCH(int, greenCell);

    const MonthGrid grid = calender(y, m, today);
    if (greenCell == 0) {
        QCOMPARE(greenCells(grid), 0);
        return;
    }
    QCOMPARE(greenCells(grid), 1);
    QCOMPARE(grid.cell(greenCell).colour, CellColour::Green);
    QCOMPARE(grid.cell(greenCell).text, QString::number(today.day()));
    // The today mark recolours today's cell and nothing else: it never takes away a holiday's
    // name, nor the red of the substitute holiday that today's holiday brings.
    const MonthGrid unmarked = calender(y, m, farAway);
    QCOMPARE(grid.cell(greenCell).tooltip, unmarked.cell(greenCell).tooltip);
    for (int n = 1; n <= MonthGrid::CellCount; ++n)
        if (n != greenCell)
            QCOMPARE(grid.cell(n), unmarked.cell(n));
}

// The colour each kind of day is drawn in, as the screen shows it.
void TestMonthGrid::colours_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<unsigned>("rgb");

    // clang-format off
    QTest::newRow("weekday black")                    << QDate(2005, 7, 12)  << farAway            << 0x000000u;
    QTest::newRow("Saturday blue")                    << QDate(2005, 7, 16)  << farAway            << 0x0000ffu;
    QTest::newRow("Sunday red")                       << QDate(2005, 7, 17)  << farAway            << 0xff0000u;
    QTest::newRow("holiday on a weekday red")         << QDate(2005, 7, 18)  << farAway            << 0xff0000u;
    QTest::newRow("holiday on a Saturday red")        << QDate(2006, 4, 29)  << farAway            << 0xff0000u;
    QTest::newRow("substitute holiday red")           << QDate(2006, 1, 2)   << farAway            << 0xff0000u;
    QTest::newRow("today green")                      << QDate(2005, 7, 12)  << QDate(2005, 7, 12) << 0x00ff00u;
    QTest::newRow("today on a Sunday green")          << QDate(2005, 7, 31)  << QDate(2005, 7, 31) << 0x00ff00u;
    QTest::newRow("today on a holiday green")         << QDate(2007, 12, 23) << QDate(2007, 12, 23) << 0x00ff00u;
    QTest::newRow("same day of another month black")  << QDate(2005, 8, 12)  << QDate(2005, 7, 12) << 0x000000u;
    // clang-format on
}

void TestMonthGrid::colours()
{
    QFETCH(QDate, day);
    QFETCH(QDate, today);
    QFETCH(unsigned, rgb);
    const MonthGrid grid = calender(day.year(), day.month(), today);
    const auto cell = std::find_if(grid.cells.begin(), grid.cells.end(), [&](const DayCell &c) {
        return c.text == QString::number(day.day());
    });
    QVERIFY(cell != grid.cells.end());
    QCOMPARE(QString::number(rgbOf(cell->colour), 16).rightJustified(6, u'0'),
             QString::number(rgb, 16).rightJustified(6, u'0'));
}

QTEST_GUILESS_MAIN(TestMonthGrid)
#include "tst_month_grid.moc"
