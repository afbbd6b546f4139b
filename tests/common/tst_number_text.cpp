/*
 * Table tests for the number text helpers. blankLed writes an int with a blank in the sign
 * position and no grouping separators. numericValue reads a decimal number at the start of the
 * text, skipping blanks, and gives 0 when no number starts it. displayedMonthText builds the title
 * from the blank-led year and month followed by 年 and 月.
 */
#include "number_text.h"

#include <QTest>

using namespace mbp;

class TestNumberText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayedMonth_data();
    void displayedMonth();
    void blankLed_data();
    void blankLed();
    void numericValue_data();
    void numericValue();
};

void TestNumberText::blankLed_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("zero")            << 0     << QStringLiteral(" 0");
    QTest::newRow("one digit")       << 7     << QStringLiteral(" 7");
    QTest::newRow("no separator")    << 2005  << QStringLiteral(" 2005");
    // A negative number puts its minus sign in the blank's place, so " 1200" and "-1200" have the
    // same width.
    QTest::newRow("minus, no blank") << -1200 << QStringLiteral("-1200");
    // clang-format on
}

void TestNumberText::blankLed()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(mbp::blankLed(n), text);
}

void TestNumberText::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    // clang-format off
    QTest::newRow("blank-led year")        << QStringLiteral(" 2005")   << 2005.0;
    // Reading stops at the first character that cannot continue a number.
    QTest::newRow("stops at a kanji")      << QStringLiteral(" 999年")  << 999.0;
    QTest::newRow("month before 月")        << QStringLiteral(" 7月")    << 7.0;
    QTest::newRow("two-digit month")       << QStringLiteral(" 12")     << 12.0;
    // A kanji before the digits means no number starts the text, so the result is 0, not 7.
    QTest::newRow("kanji first")           << QStringLiteral("年 7")    << 0.0;
    QTest::newRow("empty")                 << QString()                 << 0.0;
    QTest::newRow("only blanks")           << QStringLiteral("   ")     << 0.0;
    QTest::newRow("negative")              << QStringLiteral("-1200")   << -1200.0;
    QTest::newRow("plus sign")             << QStringLiteral("+15")     << 15.0;
    QTest::newRow("fraction")              << QStringLiteral("2.75x")   << 2.75;
    QTest::newRow("negative fraction")     << QStringLiteral(" -2.5")   << -2.5;
    // Only ASCII digits count; full-width digits read as 0.
    QTest::newRow("full-width digits")     << QStringLiteral("１２")     << 0.0;
    // clang-format on
}

void TestNumberText::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(mbp::numericValue(text), value);
}

void TestNumberText::displayedMonth_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("July 2005")     << 2005 << 7  << QStringLiteral(" 2005年 7月");
    QTest::newRow("December 2005") << 2005 << 12 << QStringLiteral(" 2005年 12月");
    QTest::newRow("July 999")      << 999  << 7  << QStringLiteral(" 999年 7月");
    // A negative year keeps its minus sign with no blank in front of it.
    QTest::newRow("negative year") << -5   << 1  << QStringLiteral("-5年 1月");
    // clang-format on
}

void TestNumberText::displayedMonth()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(QString, text);
    QCOMPARE(displayedMonthText(y, m), text);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
