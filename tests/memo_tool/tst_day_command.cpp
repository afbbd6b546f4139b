// The line `mossbirchpad-memos day` prints. The 旧暦 dates are those of the published tables
// (the 旧正月 of 2027 and 2028 fall a day after China's, on new moons just after midnight in
// Japan); the holidays are the calendar's own.
#include "almanac.h"
#include "day_command.h"
#include "japanese_era.h"

#include <QTest>

using namespace mbp;

class TestDayCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void line_data();
    void line();
};

void TestDayCommand::line_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("line");
    // clang-format off
    QTest::newRow("lunar new year 2027")   << QDate(2027, 2, 7)   << "2027-02-07 (日) 令和9年 旧暦1月1日 先勝";
    QTest::newRow("lunar new year 2028")   << QDate(2028, 1, 27)  << "2028-01-27 (木) 令和10年 旧暦1月1日 先勝";
    QTest::newRow("solar term")            << QDate(2026, 12, 22) << "2026-12-22 (火) 令和8年 旧暦11月14日 赤口 冬至";
    QTest::newRow("holiday")               << QDate(2026, 1, 1)   << "2026-01-01 (木) 令和8年 旧暦11月13日 大安 元日";
    QTest::newRow("term and holiday")      << QDate(2026, 3, 20)  << "2026-03-20 (金) 令和8年 旧暦2月2日 先負 春分 春分の日";
    QTest::newRow("leap month")            << QDate(2025, 7, 25)  << "2025-07-25 (金) 令和7年 旧暦閏6月1日 赤口";
    QTest::newRow("first year of an era")  << QDate(2019, 5, 1)   << "2019-05-01 (水) 令和元年 旧暦3月27日 大安";
    QTest::newRow("undetermined, 2033")    << QDate(2033, 8, 25)
        << "2033-08-25 (木) 令和15年 旧暦8月1日 友引 または 旧暦閏7月1日 先勝（定まらない）";
    QTest::newRow("first computed year")   << QDate(1900, 1, 1)   << "1900-01-01 (月) 明治33年 旧暦12月1日 赤口 元日";
    QTest::newRow("after the almanac")     << QDate(2101, 1, 1)   << "2101-01-01 (土) 令和83年 元日";
    QTest::newRow("before Meiji")          << QDate(1850, 7, 4)   << "1850-07-04 (木)";
    // clang-format on
}

void TestDayCommand::line()
{
    QFETCH(QDate, day);
    QFETCH(QString, line);
    JapaneseEra eras;
    Almanac almanac;
    QCOMPARE(dayLine(day, eras, almanac), line);
}

QTEST_GUILESS_MAIN(TestDayCommand)
#include "tst_day_command.moc"
