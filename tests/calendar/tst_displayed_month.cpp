/*
 * Checks that every month from year 100 to 9999 survives a round trip through displayedMonthText
 * and readDisplayedMonth, and reports the first month that reads back as a different year or
 * month.
 */
#include "displayed_month.h"

#include <QTest>

using namespace mbp;

class TestDisplayedMonth : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripEveryMonthOfSupportedYears();
};

void TestDisplayedMonth::roundTripEveryMonthOfSupportedYears()
{
    for (int y = 100; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            const YearMonth back = readDisplayedMonth(displayedMonthText(y, m));
            // QFAIL ends the whole test at the first mismatch, so the months after it go
            // unchecked.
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
