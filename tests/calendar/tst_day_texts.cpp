/*
 * Checks the text helpers behind a day cell with one data row per case. dayTooltip joins a holiday
 * name, a memo and a count of other versions into a tooltip. spokenDayName builds a name from a
 * month, a day string and a holiday. dayOfCell turns a cell's text into the day number that a
 * double-click opens.
 */
#include "day_texts.h"

#include <QTest>

using namespace mbp;

class TestDayTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tooltip_data();
    void tooltip();
    void spokenName_data();
    void spokenName();
    void dayOfCell_data();
    void dayOfCell();
};

void TestDayTexts::tooltip_data()
{
    QTest::addColumn<QString>("holiday");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("versions");
    QTest::addColumn<QString>("tip");

    // thirty is exactly 30 characters, the longest memo that is shown whole. thirtyOne is one
    // character longer, so it forces the cut.
    const QString thirty = QStringLiteral("0123456789").repeated(3);
    const QString thirtyOne = thirty + QStringLiteral("x");
    // clang-format off
    QTest::newRow("nothing")             << "" << ""           << 0 << "";
    QTest::newRow("holiday only")        << "海の日" << ""      << 0 << "海の日";
    QTest::newRow("memo only")           << "" << "buy milk"   << 0 << "buy milk";
    // Parts are joined by newlines in the order holiday, memo, versions. An empty part adds no
    // blank line, as the "holiday, then versions" row also shows.
    QTest::newRow("holiday, then memo")  << "海の日" << "buy milk" << 0 << "海の日\nbuy milk";
    QTest::newRow("30 characters whole") << "" << thirty       << 0 << thirty;
    // A cut memo keeps 29 characters and then an ellipsis, so the tip stays 30 characters long: 31
    // characters become 29 plus "…".
    QTest::newRow("31 cut to 30")        << "" << thirtyOne    << 0 << "01234567890123456789012345678…";
    // The cut applies only to the memo. The holiday line before it is kept whole.
    QTest::newRow("cut after a holiday") << "元日" << thirtyOne << 0 << "元日\n01234567890123456789012345678…";
    // Wide characters count one each, the same as ASCII ones: 30 are shown whole, and 31 are cut
    // to 29 plus the ellipsis.
    QTest::newRow("30 wide characters")  << "" << QString(30, QChar(0x3042)) << 0 << QString(30, QChar(0x3042));
    QTest::newRow("31 wide characters")  << "" << QString(31, QChar(0x3042)) << 0 << QString(29, QChar(0x3042)) + u'…';
    // A nonzero count adds a line carrying that number. A count of zero adds nothing, as the
    // earlier rows show.
    QTest::newRow("versions only")        << "" << "" << 2 << "別の版 2 件";
    QTest::newRow("memo, then versions")  << "" << "buy milk" << 1 << "buy milk\n別の版 1 件";
    QTest::newRow("all three")            << "海の日" << "buy milk" << 12 << "海の日\nbuy milk\n別の版 12 件";
    QTest::newRow("holiday, then versions") << "元日" << "" << 3 << "元日\n別の版 3 件";
    // clang-format on
}

void TestDayTexts::tooltip()
{
    QFETCH(QString, holiday);
    QFETCH(QString, memo);
    QFETCH(int, versions);
    QFETCH(QString, tip);
    QCOMPARE(dayTooltip(holiday, memo, versions), tip);
}

void TestDayTexts::spokenName_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("holiday");
    QTest::addColumn<QString>("spoken");

    // clang-format off
    QTest::newRow("weekday")       << 7  << "12" << ""       << "7月12日";
    // A holiday name follows the date after a single space. With no holiday, the name is only the
    // month and the day.
    QTest::newRow("holiday")       << 7  << "18" << "海の日" << "7月18日 海の日";
    QTest::newRow("December 1st")  << 12 << "1"  << ""       << "12月1日";
    // An empty day string gives an empty name even though a month is given.
    QTest::newRow("no day")        << 7  << ""   << ""       << "";
    // clang-format on
}

void TestDayTexts::spokenName()
{
    QFETCH(int, month);
    QFETCH(QString, day);
    QFETCH(QString, holiday);
    QFETCH(QString, spoken);
    QCOMPARE(spokenDayName(month, day, holiday), spoken);
}

// Which day's memo a double-click on a cell opens.
void TestDayTexts::dayOfCell_data()
{
    QTest::addColumn<QString>("cellText");
    QTest::addColumn<int>("day");

    // clang-format off
    QTest::newRow("first")       << "1"  << 1;
    QTest::newRow("two digits")  << "12" << 12;
    QTest::newRow("last")        << "31" << 31;
    // A cell with no text belongs to no day and yields 0.
    QTest::newRow("empty cell")  << ""   << 0;
    // clang-format on
}

void TestDayTexts::dayOfCell()
{
    QFETCH(QString, cellText);
    QFETCH(int, day);
    QCOMPARE(mbp::dayOfCell(cellText), day);
}

QTEST_APPLESS_MAIN(TestDayTexts)
#include "tst_day_texts.moc"
