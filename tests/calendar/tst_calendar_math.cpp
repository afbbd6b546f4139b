/*
 * Checks yearStart and startColumn against a table of worked months. For each year and month, the
 * uru, std and ad fields of the returned YearStart and the start column must all equal the row's
 * values. The rows cover leap and common years, century years, and months before and after
 * February.
 */
#include "calendar_math.h"

#include <QDate>
#include <QTest>

using namespace mbp;

class TestCalendarMath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedValues_data();
    void workedValues();
};

void TestCalendarMath::workedValues_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("uru");
    QTest::addColumn<int>("std");
    QTest::addColumn<int>("ad");
    QTest::addColumn<int>("s");

    // clang-format off
    QTest::newRow("July 2005, Friday")         << 2005 << 7 << 0 << 5 <<  -2 << 4;
    // A leap February. In this table uru is 1 for every leap year (2004, 2000, 1996) and 0 for the
    // common years, including 2100 and 1900.
    QTest::newRow("February 2004, Sunday")     << 2004 << 2 << 1 << 3 <<  -1 << 6;
    QTest::newRow("March 2004, Monday")        << 2004 << 3 << 1 << 4 <<  -2 << 0;
    // The century years 2100 and 1900 have no 29 February, and their ad values mirror each other:
    // -25 and 25.
    QTest::newRow("March 2100, Monday")        << 2100 << 3 << 0 << 4 << -25 << 0;
    QTest::newRow("January 2000, Saturday")    << 2000 << 1 << 1 << 5 <<   1 << 5;
    QTest::newRow("March 2000, Wednesday")     << 2000 << 3 << 1 << 6 <<   0 << 2;
    QTest::newRow("March 1999, Monday")        << 1999 << 3 << 0 << 4 <<   1 << 0;
    QTest::newRow("September 1996, Sunday")    << 1996 << 9 << 1 << 1 <<   1 << 6;
    QTest::newRow("January 1900, Monday")      << 1900 << 1 << 0 << 0 <<  25 << 0;
    // The leap count moves one step nearer zero after 2000, or one down up to 2000, once the
    // year's own 29 February is behind; a common year keeps it all year.
    QTest::newRow("February 2000, Tuesday")    << 2000 << 2 << 1 << 5 <<   1 << 1;
    QTest::newRow("December 2005, Thursday")   << 2005 << 12 << 0 << 5 << -2 << 3;
    // clang-format on
}

void TestCalendarMath::workedValues()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, uru);
    QFETCH(int, std);
    QFETCH(int, ad);
    QFETCH(int, s);

    const YearStart start = yearStart(y, m);
    QCOMPARE(start.uru, uru);
    QCOMPARE(start.std, std);
    QCOMPARE(start.ad, ad);
    // s is the column of the month's first day counted from Monday as 0, as the row names show:
    // Friday gives 4, Sunday 6 and Wednesday 2.
    QCOMPARE(startColumn(y, m), s);
}

QTEST_GUILESS_MAIN(TestCalendarMath)
#include "tst_calendar_math.moc"
