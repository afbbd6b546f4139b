/*
 * Table tests for the Japanese era labels. dateWithEra gives the Gregorian date, the weekday in
 * brackets and, from Meiji on, the era year; monthWithEra names both eras when one ends inside the
 * month. Dates before Meiji carry no era, and the last era keeps counting up to year 9999. Each
 * row builds a fresh JapaneseEra. A separate test checks that an invalid date yields an empty year
 * and does not change the answers for later lookups.
 */
#include "japanese_era.h"

#include <QTest>

using namespace mbp;

// Era boundaries as proclaimed: Heisei began on 8 January 1989, the day after the Shōwa
// Emperor died; Reiwa on 1 May 2019, the day after the abdication; Taishō on 30 July 1912;
// Shōwa on 25 December 1926.
class TestJapaneseEra : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void date_data();
    void date();
    void month_data();
    void month();
    void invalidDateHasNoEra();
};

void TestJapaneseEra::date_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("last day of Shōwa")   << QDate(1989, 1, 7)   << "1989年1月7日（土） 昭和64年";
    // The first year of an era is written 元年 rather than 1年.
    QTest::newRow("first day of Heisei") << QDate(1989, 1, 8)   << "1989年1月8日（日） 平成元年";
    QTest::newRow("last day of Heisei")  << QDate(2019, 4, 30)  << "2019年4月30日（火） 平成31年";
    QTest::newRow("first day of Reiwa")  << QDate(2019, 5, 1)   << "2019年5月1日（水） 令和元年";
    QTest::newRow("second year of Reiwa")<< QDate(2020, 1, 1)   << "2020年1月1日（水） 令和2年";
    QTest::newRow("Christmas Eve 2026")  << QDate(2026, 12, 24) << "2026年12月24日（木） 令和8年";
    QTest::newRow("first day of Taishō") << QDate(1912, 7, 30)  << "1912年7月30日（火） 大正元年";
    QTest::newRow("first day of Shōwa")  << QDate(1926, 12, 25) << "1926年12月25日（土） 昭和元年";
    QTest::newRow("Meiji 6")             << QDate(1873, 1, 1)   << "1873年1月1日（水） 明治6年";
    // Before Meiji the text ends at the weekday bracket, with no trailing blank.
    QTest::newRow("before Meiji")        << QDate(1867, 5, 1)   << "1867年5月1日（水）";
    QTest::newRow("Edo period")          << QDate(1700, 3, 1)   << "1700年3月1日（月）";
    QTest::newRow("year 100")            << QDate(100, 1, 1)    << "100年1月1日（金）";
    // The newest era has no end date here, so year 9999 counts as Reiwa 7981, that is 9999 - 2019
    // + 1.
    QTest::newRow("year 9999")           << QDate(9999, 12, 31) << "9999年12月31日（金） 令和7981年";
    // clang-format on
}

void TestJapaneseEra::date()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    JapaneseEra eras;
    QCOMPARE(dateWithEra(eras, date), text);
}

void TestJapaneseEra::month_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("December 2026")       << 2026 << 12 << "2026年12月（令和8年）";
    // In a month where one era ends and the next begins, both year labels are listed in the
    // bracket, older first, joined by ・.
    QTest::newRow("Shōwa ends in Jan")   << 1989 << 1  << "1989年1月（昭和64年・平成元年）";
    QTest::newRow("February 1989")       << 1989 << 2  << "1989年2月（平成元年）";
    QTest::newRow("April 2019")          << 2019 << 4  << "2019年4月（平成31年）";
    QTest::newRow("May 2019")            << 2019 << 5  << "2019年5月（令和元年）";
    QTest::newRow("Taishō begins in Jul")<< 1912 << 7  << "1912年7月（明治45年・大正元年）";
    QTest::newRow("before Meiji")        << 1867 << 5  << "1867年5月";
    QTest::newRow("year 100")            << 100  << 1  << "100年1月";
    // clang-format on
}

void TestJapaneseEra::month()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(QString, text);
    JapaneseEra eras;
    QCOMPARE(monthWithEra(eras, y, m), text);
}

void TestJapaneseEra::invalidDateHasNoEra()
{
    JapaneseEra eras;
    // An invalid QDate gets an empty QString instead of any era year.
    QCOMPARE(eras.yearOf(QDate()), QString());
    // ...and asking does not spoil the answers after it.
    QCOMPARE(eras.yearOf(QDate(2019, 5, 1)), "令和元年");
}

QTEST_GUILESS_MAIN(TestJapaneseEra)
#include "tst_japanese_era.moc"
