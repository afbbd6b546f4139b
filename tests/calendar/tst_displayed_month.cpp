#include "displayed_month.h"

#include <QTest>

using namespace mbp;

class TestDisplayedMonth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data();
    void text();
    void roundTripEveryMonthOfSupportedYears();
};

void TestDisplayedMonth::text_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("July 2005")     << 2005 << 7  << QStringLiteral(" 2005年 7月");
    QTest::newRow("December 2005") << 2005 << 12 << QStringLiteral(" 2005年 12月");
    QTest::newRow("July 999")      << 999  << 7  << QStringLiteral(" 999年 7月");
    QTest::newRow("negative year") << -5   << 1  << QStringLiteral("-5年 1月");
    // clang-format on
}

void TestDisplayedMonth::text()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(QString, text);
    QCOMPARE(displayedMonthText(y, m), text);
}

void TestDisplayedMonth::roundTripEveryMonthOfSupportedYears()
{
    for (int y = 100; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            const YearMonth back = readDisplayedMonth(displayedMonthText(y, m));
            if (back != YearMonth{y, m})
                QFAIL(qPrintable(QStringLiteral("%1-%2 read back as %3-%4")
                                     .arg(y)
                                     .arg(m)
                                     .arg(back.y)
                                     .arg(back.m)));
        }
    }
}

QTEST_GUILESS_MAIN(TestDisplayedMonth)
#include "tst_displayed_month.moc"
