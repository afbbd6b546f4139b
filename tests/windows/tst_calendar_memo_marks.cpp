/*
 * Checks the mark a day cell gets when the working directory holds a memo file for that day of the
 * shown month, along with the tooltip and spoken description built from the memo. Each test writes
 * the memo's bytes with writeBytes, then reads the cell's mark, tooltip and colour from a
 * CalendarDriver showing July 2005. One test compares the cell's grabbed image with and without
 * the memo. Changes made on disk are seen after the tests make the month draw anew, by moving to
 * another month and back or by the today check finding a new day.
 */
#include "calendar_window.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "displayed_month.h"
#include "fonts.h"

#include "calendar_driver.h"
#include "file_bytes.h"
#include "scratch_folder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>


using namespace mbp;

namespace {

using namespace drawn;

} // namespace

class TestCalendarMemoMarks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init() { QVERIFY(fixture.begin()); }
    void cleanup() { fixture.end(); }
    void memoMarks_data();
    void memoMarks();
    void memoMarkKeepsTheDaysColour_data();
    void memoMarkKeepsTheDaysColour();
    void memosWrittenElsewhereShowAtTheNextDraw();

private:
    Main *calendar(QDate day = QDate(2005, 7, 14)) { return fixture.start(day); }
    void doubleClick(int day) { fixture.driver->doubleClickDay(day); }

    CalendarFixture fixture;
};

void TestCalendarMemoMarks::memoMarks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("day"); // of July 2005; 12 is today, 18 Marine Day
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QColor>("colour");

    const QString july = QStringLiteral(" 2005年 7月 %1日の予定.dat");
    // Forty characters against a tooltip of thirty: the cut row expects the first 29 digits and an
    // ellipsis, 30 in all. Thirty characters come back whole, taken from the stored line without
    // its opening quote by mid(1, 30).
    const QByteArray forty = "\"" + QByteArray("0123456789").repeated(4) + "\"\r\n";
    const QByteArray thirty = "\"" + QByteArray("0123456789").repeated(3) + "\"\r\n";
    const QString cut = QStringLiteral("01234567890123456789012345678…");

    // clang-format off
    QTest::newRow("weekday")          << july.arg(13) << QByteArray("\"buy milk\r\ncall\"\r\n") << 13 << true << "buy milk" << black;
    // On a holiday the tooltip starts with the holiday's name on a line of its own. With an empty
    // memo the tooltip is that name alone.
    QTest::newRow("holiday")          << july.arg(18) << QByteArray("\"buy milk\"\r\n") << 18 << true << "海の日\nbuy milk" << red;
    QTest::newRow("today")            << july.arg(12) << QByteArray("\"buy milk\"\r\n") << 12 << true << "buy milk" << green;
    QTest::newRow("long line cut")    << july.arg(13) << forty  << 13 << true << cut << black;
    QTest::newRow("30 characters")    << july.arg(13) << thirty << 13 << true << QString::fromLatin1(thirty.mid(1, 30)) << black;
    QTest::newRow("empty memo")       << july.arg(13) << QByteArray("\"\"\r\n") << 13 << false << "" << black;
    QTest::newRow("empty on holiday") << july.arg(18) << QByteArray("\"\"\r\n") << 18 << false << "海の日" << red;
    // A memo for 13 August must not mark 13 July, and since memoMarks counts the marks over every
    // cell, a mark on any cell fails this row.
    QTest::newRow("other month")      << QStringLiteral(" 2005年 8月 13日の予定.dat") << QByteArray("\"x\"\r\n") << 13 << false << "" << black;
    // clang-format on
}

void TestCalendarMemoMarks::memoMarks()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, stored);
    QFETCH(int, day);
    QFETCH(bool, marked);
    QFETCH(QString, tip);
    QFETCH(QColor, colour);

    // Written before the driver exists, so the calendar's first draw already finds the memo.
    MBP_REQUIRE(writeBytes(file, stored));
    CalendarDriver c(QDate(2005, 7, 12));
    QCOMPARE(c.day(day)->hasMemoMark(), marked);
    QCOMPARE(c.day(day)->toolTip(), tip);
    QCOMPARE(c.day(day)->textColour(), colour);
    // The spoken description says the tooltip, then the day's almanac on a last line.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(c.day(day));
    QCOMPARE(spoken->text(QAccessible::Description).section(u'\n', 0, -2), tip);
    int marks = 0;
    // Every cell from 1 to cellCount is counted, so a mark on a wrong cell is caught too.
    for (int n = 1; n <= cellCount; ++n)
        marks += c.cell(n)->hasMemoMark();
    QCOMPARE(marks, marked ? 1 : 0);
}

void TestCalendarMemoMarks::memoMarkKeepsTheDaysColour_data()
{
    QTest::addColumn<int>("day"); // of July 2005, today the 12th
    QTest::newRow("weekday, black") << 13;
    QTest::newRow("Saturday, blue") << 16;
    QTest::newRow("Sunday, red") << 17;
    QTest::newRow("holiday, red") << 18;
    QTest::newRow("today, green") << 12;
}

// The mark is what a memo adds to the painted cell: a line in the cell's own colour, under the
// number.
void TestCalendarMemoMarks::memoMarkKeepsTheDaysColour()
{
    QFETCH(int, day);
    const QString file = QStringLiteral(" 2005年 7月 %1日の予定.dat").arg(day);
    MBP_REQUIRE(writeBytes(file, "\"memo\"\r\n"));
    CalendarDriver c(QDate(2005, 7, 12));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    const QImage marked = c.day(day)->grab().toImage();
    QVERIFY(QFile::remove(file));
    // Going away and back draws the month anew without the removed file, giving the same cell
    // without its mark.
    MBP_REQUIRE(c.click(control::nextMonth));
    MBP_REQUIRE(c.click(control::previousMonth));
    QVERIFY(!c.day(day)->hasMemoMark());
    const QImage plain = c.day(day)->grab().toImage();
    QCOMPARE(marked.size(), plain.size());

    const QColor colour = c.day(day)->textColour();
    int added = 0;
    int highest = marked.height();
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x) {
            // Only the pixels the mark changed are looked at. Each must be in the cell's text
            // colour, so the mark takes the day's colour: black, blue, red or green.
            if (marked.pixel(x, y) == plain.pixel(x, y))
                continue;
            QCOMPARE(marked.pixelColor(x, y), colour);
            ++added;
            highest = std::min(highest, y);
        }
    // At least three changed pixels per device pixel ratio, so on a ratio of 2, six must differ.
    // For a cell 60 pixels high, the topmost changed pixel must lie at y 40 or lower.
    QVERIFY2(added >= 3 * marked.devicePixelRatio(), qPrintable(QString::number(added)));
    // Under the number: in the bottom part of the cell, below the digits' middle.
    QVERIFY2(highest >= marked.height() * 2 / 3, qPrintable(QString::number(highest)));
}

// Another program, or a copy of this one, may write memos too: the next draw shows them, and a
// look at the clock that finds the same day draws nothing.
void TestCalendarMemoMarks::memosWrittenElsewhereShowAtTheNextDraw()
{
    CalendarDriver c(QDate(2005, 7, 12));
    MBP_REQUIRE(writeBytes(QStringLiteral(" 2005年 7月 20日の予定.dat"), "\"later\"\r\n"));
    // The today check on the day already shown draws nothing, so the 20th's memo stays unseen.
    // Moving the clock to the 13th makes the check redraw.
    MBP_REQUIRE(c.fire(control::todayCheck));
    QVERIFY(!c.day(20)->hasMemoMark());
    c.now = QDate(2005, 7, 13);
    MBP_REQUIRE(c.fire(control::todayCheck));
    QVERIFY(c.day(20)->hasMemoMark());

    // A memo written while the calendar runs shows after moving months away and back, with its
    // text as the tooltip.
    MBP_REQUIRE(writeBytes(QStringLiteral(" 2005年 7月 21日の予定.dat"), "\"by hand\"\r\n"));
    MBP_REQUIRE(c.click(control::nextMonth));
    MBP_REQUIRE(c.click(control::previousMonth));
    QVERIFY(c.day(21)->hasMemoMark());
    QCOMPARE(c.day(21)->toolTip(), QStringLiteral("by hand"));
}

QTEST_MAIN(TestCalendarMemoMarks)
#include "tst_calendar_memo_marks.moc"
