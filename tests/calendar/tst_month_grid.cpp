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
        const CellColour expected = MonthGrid::column(n) == 5   ? CellColour::Blue
                                    : MonthGrid::column(n) == 6 ? CellColour::Red
                                                                : CellColour::Black;
        QCOMPARE(grid.cell(n), (DayCell{QString(), expected, QString()}));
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

void TestMonthGrid::colours_data()
{
    QTest::addColumn<CellColour>("colour");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    // clang-format off
    QTest::newRow("weekdays black")          << CellColour::Black << 0   << 0   << 0;
    QTest::newRow("Saturdays blue")          << CellColour::Blue  << 0   << 0   << 255;
    QTest::newRow("Sundays and holidays red") << CellColour::Red  << 255 << 0   << 0;
    QTest::newRow("today green")             << CellColour::Green << 0   << 255 << 0;
    // clang-format on
}

void TestMonthGrid::colours()
{
    QFETCH(CellColour, colour);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    const unsigned rgb = rgbOf(colour);
    QCOMPARE(int(rgb >> 16), red);
    QCOMPARE(int(rgb >> 8 & 0xff), green);
    QCOMPARE(int(rgb & 0xff), blue);
}

QTEST_GUILESS_MAIN(TestMonthGrid)
#include "tst_month_grid.moc"
