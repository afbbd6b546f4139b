/*
 * Checks the holiday layout of each month against a hand-typed table. For every month, start
 * column and, for March and September, equinox day, a cleared grid is laid out by layOutMonth.
 * Each cell must then show the expected day number, plus holiday red and name where a mark is
 * expected, or otherwise the plain weekday colour with no tooltip. February rows run for both
 * lengths. A second table checks that vernal and autumnal turn year, month and ad into the equinox
 * day of March or September, and that yearStart hands over the same ad.
 */
#include "calendar_math.h"
#include "holidays.h"
#include "month_grid.h"

#include <QDate>
#include <QTest>

using namespace mbp;

namespace {

// "3 憲法記念日; 6 振替休日" -> {3: 憲法記念日, 6: 振替休日}
QMap<int, QString> parseMarks(const QString &text)
{
    // Each entry's first word becomes the day and its second word the name; a later entry for the
    // same day replaces the earlier one.
    QMap<int, QString> marks;
    // SkipEmptyParts turns an empty marks string into an empty map, as needed for months with no
    // holiday.
    const QStringList entries = text.split(u';', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        // The entry is split at every blank and only the first two parts are used, so a name must
        // contain no blank; two holidays on one day are written as one word joined by &, as in the
        // September rows.
        const QStringList parts = entry.trimmed().split(u' ');
        marks.insert(parts.at(0).toInt(), parts.at(1));
    }
    return marks;
}

// Checks every cell of a laid-out month: day numbers from column s, red and named where a
// holiday is expected, and the untouched weekday colour with no tooltip everywhere else.
void verifyGrid(const MonthGrid &grid, int s, int days, const QMap<int, QString> &marks)
{
    // With d = n - s, day 1 sits in cell s + 1; for example, s 6 puts the 1st in cell 7, the
    // Sunday column.
    for (int n = 1; n <= MonthGrid::CellCount; ++n) {
        const int d = n - s;
        const bool isDay = d >= 1 && d <= days;
        QCOMPARE(grid.cell(n).text, isDay ? QString::number(d) : QString());
        // A marked day needs both the holiday red and exactly the expected name as its tooltip.
        if (isDay && marks.contains(d)) {
            QCOMPARE(grid.cell(n).colour, CellColour::Red);
            QCOMPARE(grid.cell(n).tooltip, marks.value(d));
        } else {
            // Unmarked days and the empty cells outside the month must keep the colour formini
            // gave their column.
            QCOMPARE(grid.cell(n).colour, weekdayColour(MonthGrid::column(n)));
            QCOMPARE(grid.cell(n).tooltip, QString());
        }
    }
    // This catches a mark typed past the month's end, which the cell loop never reaches as a day.
    for (int d : marks.keys())
        QVERIFY2(d >= 1 && d <= days, "a mark outside the month");
}

// One expected layout: the month, the column of its 1st, the equinox day, the marks, and the rule
// text that goes into the test name. In these rows a holiday falling on a Sunday adds 振替休日 on the
// next day.
struct Row {
    int m;
    // 0 when the 1st is a Monday, up to 6 for a Sunday; it indexes weekdays.
    int s;
    int equinox; // vernal day in March, autumnal day in September, else unused
    // Marks in the form parseMarks reads; empty when the month has no holiday.
    const char *marks;
    const char *rule; // the rule of the holiday law the row shows
};

// The holiday layouts of every month class and start column, typed in from the holiday
// tables: day and name of each mark, and the rule that puts them there.
// clang-format off
const Row layoutTable[] = {
    {1, 0, 0, "1 元日; 8 成人の日", "元日 on 1 January, 成人の日 the 2nd Monday"},
    {1, 1, 0, "1 元日; 14 成人の日", "元日 on 1 January, 成人の日 the 2nd Monday"},
    {1, 2, 0, "1 元日; 13 成人の日", "元日 on 1 January, 成人の日 the 2nd Monday"},
    {1, 3, 0, "1 元日; 12 成人の日", "元日 on 1 January, 成人の日 the 2nd Monday"},
    {1, 4, 0, "1 元日; 11 成人の日", "元日 on 1 January, 成人の日 the 2nd Monday"},
    {1, 5, 0, "1 元日; 10 成人の日", "元日 on 1 January, 成人の日 the 2nd Monday"},
    {1, 6, 0, "1 元日; 2 振替休日; 9 成人の日", "元日 on 1 January, 成人の日 the 2nd Monday; on a Sunday, the Monday is a substitute"},

    {3, 0, 19, "19 春分の日", "春分の日 on the vernal equinox"},
    {3, 1, 19, "19 春分の日", "春分の日 on the vernal equinox"},
    {3, 2, 19, "19 春分の日; 20 振替休日", "春分の日 on the vernal equinox; on a Sunday, the Monday is a substitute"},
    {3, 3, 19, "19 春分の日", "春分の日 on the vernal equinox"},
    {3, 4, 19, "19 春分の日", "春分の日 on the vernal equinox"},
    {3, 5, 19, "19 春分の日", "春分の日 on the vernal equinox"},
    {3, 6, 19, "19 春分の日", "春分の日 on the vernal equinox"},
    {3, 0, 20, "20 春分の日", "春分の日 on the vernal equinox"},
    {3, 1, 20, "20 春分の日; 21 振替休日", "春分の日 on the vernal equinox; on a Sunday, the Monday is a substitute"},
    {3, 2, 20, "20 春分の日", "春分の日 on the vernal equinox"},
    {3, 3, 20, "20 春分の日", "春分の日 on the vernal equinox"},
    {3, 4, 20, "20 春分の日", "春分の日 on the vernal equinox"},
    {3, 5, 20, "20 春分の日", "春分の日 on the vernal equinox"},
    {3, 6, 20, "20 春分の日", "春分の日 on the vernal equinox"},
    {3, 0, 21, "21 春分の日; 22 振替休日", "春分の日 on the vernal equinox; on a Sunday, the Monday is a substitute"},
    {3, 1, 21, "21 春分の日", "春分の日 on the vernal equinox"},
    {3, 2, 21, "21 春分の日", "春分の日 on the vernal equinox"},
    {3, 3, 21, "21 春分の日", "春分の日 on the vernal equinox"},
    {3, 4, 21, "21 春分の日", "春分の日 on the vernal equinox"},
    {3, 5, 21, "21 春分の日", "春分の日 on the vernal equinox"},
    {3, 6, 21, "21 春分の日", "春分の日 on the vernal equinox"},
    {3, 0, 22, "", "an equinox outside 19 to 21 March is no holiday"},
    {3, 1, 18, "", "an equinox outside 19 to 21 March is no holiday"},
    {3, 6, 0, "", "an equinox outside 19 to 21 March is no holiday"},

    {5, 0, 0, "3 憲法記念日; 4 みどりの日; 5 こどもの日", "3 to 5 May"},
    {5, 1, 0, "3 憲法記念日; 4 みどりの日; 5 こどもの日", "3 to 5 May"},
    {5, 2, 0, "3 憲法記念日; 4 みどりの日; 5 こどもの日; 6 振替休日", "a Sunday among 3 to 5 May makes 6 May a substitute"},
    {5, 3, 0, "3 憲法記念日; 4 みどりの日; 5 こどもの日; 6 振替休日", "a Sunday among 3 to 5 May makes 6 May a substitute"},
    {5, 4, 0, "3 憲法記念日; 4 みどりの日; 5 こどもの日; 6 振替休日", "a Sunday among 3 to 5 May makes 6 May a substitute"},
    {5, 5, 0, "3 憲法記念日; 4 みどりの日; 5 こどもの日", "3 to 5 May"},
    {5, 6, 0, "3 憲法記念日; 4 みどりの日; 5 こどもの日", "3 to 5 May"},

    {7, 0, 0, "15 海の日", "海の日 the 3rd Monday"},
    {7, 1, 0, "21 海の日", "海の日 the 3rd Monday"},
    {7, 2, 0, "20 海の日", "海の日 the 3rd Monday"},
    {7, 3, 0, "19 海の日", "海の日 the 3rd Monday"},
    {7, 4, 0, "18 海の日", "海の日 the 3rd Monday"},
    {7, 5, 0, "17 海の日", "海の日 the 3rd Monday"},
    {7, 6, 0, "16 海の日", "海の日 the 3rd Monday"},

    {8, 0, 0, "", "no national holiday in August"},
    {8, 1, 0, "", "no national holiday in August"},
    {8, 2, 0, "", "no national holiday in August"},
    {8, 3, 0, "", "no national holiday in August"},
    {8, 4, 0, "", "no national holiday in August"},
    {8, 5, 0, "", "no national holiday in August"},
    {8, 6, 0, "", "no national holiday in August"},

    {10, 0, 0, "8 体育の日", "体育の日 the 2nd Monday"},
    {10, 1, 0, "14 体育の日", "体育の日 the 2nd Monday"},
    {10, 2, 0, "13 体育の日", "体育の日 the 2nd Monday"},
    {10, 3, 0, "12 体育の日", "体育の日 the 2nd Monday"},
    {10, 4, 0, "11 体育の日", "体育の日 the 2nd Monday"},
    {10, 5, 0, "10 体育の日", "体育の日 the 2nd Monday"},
    {10, 6, 0, "9 体育の日", "体育の日 the 2nd Monday"},

    {12, 0, 0, "23 天皇誕生日", "天皇誕生日 on 23 December"},
    {12, 1, 0, "23 天皇誕生日", "天皇誕生日 on 23 December"},
    {12, 2, 0, "23 天皇誕生日", "天皇誕生日 on 23 December"},
    {12, 3, 0, "23 天皇誕生日", "天皇誕生日 on 23 December"},
    {12, 4, 0, "23 天皇誕生日", "天皇誕生日 on 23 December"},
    {12, 5, 0, "23 天皇誕生日; 24 振替休日", "天皇誕生日 on 23 December; on a Sunday, the Monday is a substitute"},
    {12, 6, 0, "23 天皇誕生日", "天皇誕生日 on 23 December"},

    {4, 0, 0, "29 昭和の日", "昭和の日 on 29 April"},
    {4, 1, 0, "29 昭和の日", "昭和の日 on 29 April"},
    {4, 2, 0, "29 昭和の日", "昭和の日 on 29 April"},
    {4, 3, 0, "29 昭和の日", "昭和の日 on 29 April"},
    {4, 4, 0, "29 昭和の日", "昭和の日 on 29 April"},
    {4, 5, 0, "29 昭和の日", "昭和の日 on 29 April"},
    {4, 6, 0, "29 昭和の日; 30 振替休日", "昭和の日 on 29 April; on a Sunday, the Monday is a substitute"},

    {6, 0, 0, "", "no national holiday in June"},
    {6, 1, 0, "", "no national holiday in June"},
    {6, 2, 0, "", "no national holiday in June"},
    {6, 3, 0, "", "no national holiday in June"},
    {6, 4, 0, "", "no national holiday in June"},
    {6, 5, 0, "", "no national holiday in June"},
    {6, 6, 0, "", "no national holiday in June"},

    {11, 0, 0, "3 文化の日; 23 勤労感謝の日", "文化の日 on 3 November, 勤労感謝の日 on 23 November"},
    {11, 1, 0, "3 文化の日; 23 勤労感謝の日", "文化の日 on 3 November, 勤労感謝の日 on 23 November"},
    {11, 2, 0, "3 文化の日; 23 勤労感謝の日", "文化の日 on 3 November, 勤労感謝の日 on 23 November"},
    {11, 3, 0, "3 文化の日; 23 勤労感謝の日", "文化の日 on 3 November, 勤労感謝の日 on 23 November"},
    {11, 4, 0, "3 文化の日; 4 振替休日; 23 勤労感謝の日", "文化の日 on 3 November, 勤労感謝の日 on 23 November; on a Sunday, the Monday is a substitute"},
    {11, 5, 0, "3 文化の日; 23 勤労感謝の日; 24 振替休日", "文化の日 on 3 November, 勤労感謝の日 on 23 November; on a Sunday, the Monday is a substitute"},
    {11, 6, 0, "3 文化の日; 23 勤労感謝の日", "文化の日 on 3 November, 勤労感謝の日 on 23 November"},

    {9, 0, 21, "15 敬老の日; 21 秋分の日; 22 振替休日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox; on a Sunday, the Monday is a substitute"},
    {9, 0, 22, "15 敬老の日; 22 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 0, 23, "15 敬老の日; 23 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 0, 24, "15 敬老の日; 24 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 1, 21, "21 秋分の日&敬老の日; 22 振替休日", "敬老の日 and 秋分の日 on one Monday: the Tuesday is a substitute"},
    {9, 1, 22, "21 敬老の日; 22 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 1, 23, "21 敬老の日; 22 国民の休日; 23 秋分の日", "a day between two holidays is a citizens' holiday"},
    {9, 1, 24, "21 敬老の日; 24 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 2, 21, "20 敬老の日; 21 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 2, 22, "20 敬老の日; 21 国民の休日; 22 秋分の日", "a day between two holidays is a citizens' holiday"},
    {9, 2, 23, "20 敬老の日; 23 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 2, 24, "20 敬老の日; 24 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 3, 21, "19 敬老の日; 20 国民の休日; 21 秋分の日", "a day between two holidays is a citizens' holiday"},
    {9, 3, 22, "19 敬老の日; 22 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 3, 23, "19 敬老の日; 23 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 3, 24, "19 敬老の日; 24 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 4, 21, "18 敬老の日; 21 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 4, 22, "18 敬老の日; 22 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 4, 23, "18 敬老の日; 23 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 4, 24, "18 敬老の日; 24 秋分の日; 25 振替休日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox; on a Sunday, the Monday is a substitute"},
    {9, 5, 21, "17 敬老の日; 21 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 5, 22, "17 敬老の日; 22 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 5, 23, "17 敬老の日; 23 秋分の日; 24 振替休日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox; on a Sunday, the Monday is a substitute"},
    {9, 5, 24, "17 敬老の日; 24 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 6, 21, "16 敬老の日; 21 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 6, 22, "16 敬老の日; 22 秋分の日; 23 振替休日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox; on a Sunday, the Monday is a substitute"},
    {9, 6, 23, "16 敬老の日; 23 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 6, 24, "16 敬老の日; 24 秋分の日", "敬老の日 the 3rd Monday, 秋分の日 on the autumnal equinox"},
    {9, 1, 20, "21 敬老の日", "敬老の日 the 3rd Monday; an equinox outside 21 to 24 September is no holiday"},
    {9, 3, 25, "19 敬老の日", "敬老の日 the 3rd Monday; an equinox outside 21 to 24 September is no holiday"},
    {9, 0, 0, "15 敬老の日", "敬老の日 the 3rd Monday; an equinox outside 21 to 24 September is no holiday"},

    {2, 0, 0, "11 建国記念日", "建国記念日 on 11 February"},
    {2, 1, 0, "11 建国記念日", "建国記念日 on 11 February"},
    {2, 2, 0, "11 建国記念日", "建国記念日 on 11 February"},
    {2, 3, 0, "11 建国記念日; 12 振替休日", "建国記念日 on 11 February; on a Sunday, the Monday is a substitute"},
    {2, 4, 0, "11 建国記念日", "建国記念日 on 11 February"},
    {2, 5, 0, "11 建国記念日", "建国記念日 on 11 February"},
    {2, 6, 0, "11 建国記念日", "建国記念日 on 11 February"},
};
// clang-format on

const char *const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

} // namespace

class TestHolidayLayouts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layouts_data();
    void layouts();
    void equinox_data();
    void equinox();
};

// Turns each table row into one data row, or two for February, and names it by month, weekday of
// the 1st, equinox, length and rule, so a failing row shows which rule it tests.
void TestHolidayLayouts::layouts_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("uru");
    QTest::addColumn<int>("equinox");
    QTest::addColumn<QString>("marks");

    for (const Row &row : layoutTable) {
        // February is laid out for both its lengths with the same marks.
        for (int uru : row.m == 2 ? QList<int>{0, 1} : QList<int>{0}) {
            // weekdays[row.s] needs s in the range 0 to 6.
            QString name = QStringLiteral("month %1, 1st on %2")
                               .arg(row.m)
                               .arg(QLatin1String(weekdays[row.s]));
            // Only March and September use the equinox, so only their names include it.
            if (row.m == 3 || row.m == 9)
                name += QStringLiteral(", equinox %1").arg(row.equinox);
            if (row.m == 2)
                name += uru ? QStringLiteral(", 29 days") : QStringLiteral(", 28 days");
            name += QStringLiteral(": ") + QString::fromUtf8(row.rule);
            // The length suffix keeps the two February rows' names apart.
            QTest::newRow(qPrintable(name))
                << row.m << row.s << uru << row.equinox << QString::fromUtf8(row.marks);
        }
    }
}

void TestHolidayLayouts::layouts()
{
    QFETCH(int, m);
    QFETCH(int, s);
    QFETCH(int, uru);
    QFETCH(int, equinox);
    QFETCH(QString, marks);

    // formini first gives every cell its column's weekday colour and no text, which is the state
    // verifyGrid expects in every unmarked cell.
    MonthGrid grid;
    formini(grid);
    // The equinox goes in as the vernal day only for March and as the autumnal day only for
    // September, with 0 otherwise; uru is 1 for the row named 29 days and 0 otherwise.
    layOutMonth(grid, m, s, uru, m == 3 ? equinox : 0, m == 9 ? equinox : 0);
    // monthDays gives the expected length, so the February rows check where the month ends for
    // both values of uru.
    verifyGrid(grid, s, monthDays(m, uru), parseMarks(marks));
}

// Each row gives year, month, the ad that yearStart yields for them, and the days vernal and
// autumnal must return. Only March gets a vernal day and only September an autumnal day; the other
// function, and both for April, must give 0.
void TestHolidayLayouts::equinox_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("ad");
    QTest::addColumn<int>("vernalDay");
    QTest::addColumn<int>("autumnalDay");

    // clang-format off
    QTest::newRow("1996")             << 1996 << 3 <<   1 << 20 << 0;
    QTest::newRow("1996 September")   << 1996 << 9 <<   1 <<  0 << 23;
    QTest::newRow("1999")             << 1999 << 3 <<   1 << 21 << 0;
    QTest::newRow("1999 September")   << 1999 << 9 <<   1 <<  0 << 23;
    QTest::newRow("2000, no extra day") << 2000 << 3 <<  0 << 20 << 0;
    QTest::newRow("2000 September")   << 2000 << 9 <<   0 <<  0 << 23;
    QTest::newRow("2001")             << 2001 << 3 <<  -1 << 20 << 0;
    QTest::newRow("2004")             << 2004 << 3 <<  -2 << 20 << 0;
    QTest::newRow("2005")             << 2005 << 3 <<  -2 << 20 << 0;
    QTest::newRow("2005 September")   << 2005 << 9 <<  -2 <<  0 << 23;
    QTest::newRow("2010")             << 2010 << 3 <<  -3 << 21 << 0;
    // 2012 still gives 23 September, while 2016 is the first of these rows to give 22.
    QTest::newRow("2012 September, not 22") << 2012 << 9 << -4 << 0 << 23;
    QTest::newRow("2016 September")   << 2016 << 9 <<  -5 <<  0 << 22;
    QTest::newRow("2027")             << 2027 << 3 <<  -7 << 21 << 0;
    QTest::newRow("2092")             << 2092 << 3 << -24 << 19 << 0;
    QTest::newRow("2092 September")   << 2092 << 9 << -24 <<  0 << 22;
    // 1903 gives 22 March, outside the 19 to 21 that the layout table marks as a holiday.
    QTest::newRow("1903")             << 1903 << 3 <<  25 << 22 << 0;
    QTest::newRow("1903 September")   << 1903 << 9 <<  25 <<  0 << 24;
    // Both functions answer 0 for a month other than March or September.
    QTest::newRow("April answers 0")  << 2005 << 4 <<  -2 <<  0 << 0;
    // clang-format on
}

void TestHolidayLayouts::equinox()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, ad);
    QFETCH(int, vernalDay);
    QFETCH(int, autumnalDay);
    QCOMPARE(vernal(y, m, ad), vernalDay);
    QCOMPARE(autumnal(y, m, ad), autumnalDay);
    // yearStart is compared only for March and September, whose ad feeds the equinox; the April
    // row's ad is not checked against it.
    if (m == 3 || m == 9)
        QCOMPARE(yearStart(y, m).ad, ad); // the leap count the layout really hands over
}

QTEST_GUILESS_MAIN(TestHolidayLayouts)
#include "tst_holiday_layouts.moc"
