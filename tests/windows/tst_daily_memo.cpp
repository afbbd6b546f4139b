/*
 * Drives the calendar window through MemoSession to check the daily memo window. It covers which
 * clicks and accessible actions open a day, and which file each day's memo goes to and in what
 * bytes. It also covers how switching days and closing save, how word wrap is chosen for long
 * unbroken text, and how a save marks its day cell. QTest runs init and cleanup around each test
 * function, so each test begins and ends its own session. The calendar is then started inside the
 * test with a fixed today. Questions the code would put to the user collect in asked, and answers
 * supplies the replies.
 */
#include "memo_folder_here.h"
#include "calendar_window.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "fonts.h"
#include "memo_window.h"

#include "calendar_driver.h"
#include "file_bytes.h"
#include "memo_session.h"
#include "scratch_folder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace mbp;

namespace {

// Fixed date passed to startCalendar, so every heading and file name the tests expect belongs to
// July 2005; the tests open the 12th, 13th and 14th.
const QDate today(2005, 7, 14);

// Memo file of the 12th, relative to the current directory that the tests also list with QDir(): a
// leading space, a space before each number, and no zero padding.
const QString july12 = QStringLiteral(" 2005年 7月 12日の予定.dat");

} // namespace

class TestDailyMemo : public QObject, private MemoSession {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init() { beginSession(); }
    void cleanup() { endSession(); }

    void emptyCellOpensNothing();
    void onlyTheLeftButtonOpensADay();
    void accessibleActionOpensADay();
    void firstMemoOfADay();
    void memoRoundTripsInShiftJis();
    void switchingDaysKeepsWhatWasTyped();
    void switchingDaysStaysWhenTheUserKeepsEditing();
    void memoFollowsItsHeadingNotTheCalendar();
    void twoDigitMonthAndOneDigitDay();
    void longRunsWithoutABreakWrapAnywhere_data();
    void longRunsWithoutABreakWrapAnywhere();
    void savedMemoMarksItsDay_data();
    void savedMemoMarksItsDay();

private:
    // Defaults to the fixed today, so most tests show July 2005.
    Main *calendar(QDate day = today) { return startCalendar(day); }
};

void TestDailyMemo::emptyCellOpensNothing()
{
    calendar();
    // Cell 1 is expected to hold no day, so a left double-click there must open no memo and create
    // no file at all.
    QTest::mouseDClick(driver->window.findChild<DayCellWidget *>(control::cell(1)), Qt::LeftButton);
    QVERIFY(!topLevel(windows::dayMemo));
    QCOMPARE(QDir().entryList(QDir::Files), QStringList());
}

void TestDailyMemo::onlyTheLeftButtonOpensADay()
{
    calendar();
    // Right and middle double-clicks come first, so the later check proves they opened nothing
    // rather than finding a window already open.
    QTest::mouseDClick(cellOf(12), Qt::RightButton);
    QTest::mouseDClick(cellOf(12), Qt::MiddleButton);
    QVERIFY(!topLevel(windows::dayMemo));
    QTest::mouseDClick(cellOf(12), Qt::LeftButton);
    QVERIFY(topLevel(windows::dayMemo));
}

void TestDailyMemo::accessibleActionOpensADay()
{
    calendar();
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(cellOf(12));
    QVERIFY(cell && cell->actionInterface());
    // The press action on the cell's accessible interface must open the day just as a left
    // double-click does.
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(topLevel(windows::dayMemo));
    QCOMPARE(heading(windows::dayMemo), QStringLiteral(" 2005年 7月 12日の予定"));
}

void TestDailyMemo::firstMemoOfADay()
{
    calendar();
    doubleClick(12);
    QWidget *memo = topLevel(windows::dayMemo);
    QVERIFY(memo);
    QCOMPARE(memo->windowTitle(), QStringLiteral("Memo"));
    QCOMPARE(heading(windows::dayMemo), QStringLiteral(" 2005年 7月 12日の予定"));
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(), QString());
    QVERIFY(memo->parent() == nullptr); // not owned by the calendar
    // Closing an untouched new memo still writes its file: an empty memo is stored as two quote
    // characters and CRLF.
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"\"\r\n"));
    QVERIFY(asked.isEmpty());
}

void TestDailyMemo::memoRoundTripsInShiftJis()
{
    calendar();
    doubleClick(12);
    // The text holds commas and a line break. The expected bytes keep the commas as they are and
    // turn the break into CRLF inside the one quoted field.
    memoBox(windows::dayMemo)->setPlainText(QStringLiteral("買い物, 牛乳\n日の予定,表"));
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"\x94\x83\x82\xa2\x95\xa8, \x8b\x8d\x93\xfb\r\n"
                                           "\x93\xfa\x82\xcc\x97\x5c\x92\xe8,\x95\x5c\"\r\n"));
    // Reopening must decode the stored code page 932 bytes back to exactly the typed text.
    doubleClick(12);
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(),
             QStringLiteral("買い物, 牛乳\n日の予定,表"));
}

// Double-clicking another day saves the day shown first, as closing would.
void TestDailyMemo::switchingDaysKeepsWhatWasTyped()
{
    calendar();
    doubleClick(12);
    QTest::keyClicks(memoBox(windows::dayMemo), QStringLiteral("kept 12"));
    // Opening the 13th while the 12th is shown writes the 12th first, then shows the 13th, empty,
    // in the same window.
    doubleClick(13);
    QCOMPARE(fileBytes(july12), QByteArray("\"kept 12\"\r\n"));
    QCOMPARE(heading(windows::dayMemo), QStringLiteral(" 2005年 7月 13日の予定"));
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(), QString());
    QTest::keyClicks(memoBox(windows::dayMemo), QStringLiteral("kept 13"));
    doubleClick(13); // the same day again: saved, then read back
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(), QStringLiteral("kept 13"));
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(QStringLiteral(" 2005年 7月 13日の予定.dat")),
             QByteArray("\"kept 13\"\r\n"));
    QVERIFY(asked.isEmpty());
}

// When the day shown cannot be saved and the user goes back to editing, the window stays.
void TestDailyMemo::switchingDaysStaysWhenTheUserKeepsEditing()
{
    calendar();
    doubleClick(12);
    // The emoji cannot be encoded, so switching raises one Unencodable question. With no answer
    // queued the user keeps editing, the window stays on the 12th with its text, and no file is
    // written.
    memoBox(windows::dayMemo)->setPlainText(QStringLiteral("ok 🎉"));
    doubleClick(13);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::Unencodable);
    QCOMPARE(heading(windows::dayMemo), QStringLiteral(" 2005年 7月 12日の予定"));
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(), QStringLiteral("ok 🎉"));
    QVERIFY(!QFile::exists(july12));
}

void TestDailyMemo::memoFollowsItsHeadingNotTheCalendar()
{
    calendar();
    doubleClick(12);
    memoBox(windows::dayMemo)->setPlainText(QStringLiteral("x"));
    // Moving the calendar to August must not change where the open memo saves: its heading's day
    // decides.
    driver->click(control::nextMonth);
    QCOMPARE(driver->window.windowTitle(), QStringLiteral(" 2005年 8月"));
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"x\"\r\n"));
}

void TestDailyMemo::twoDigitMonthAndOneDigitDay()
{
    // Starting on December 1st makes the 3rd a December cell; neither the two-digit month nor the
    // one-digit day is padded.
    calendar(QDate(2005, 12, 1));
    doubleClick(3);
    QCOMPARE(heading(windows::dayMemo), QStringLiteral(" 2005年 12月 3日の予定"));
    QVERIFY(closeWindow(windows::dayMemo));
    QVERIFY(QFile::exists(QStringLiteral(" 2005年 12月 3日の予定.dat")));
}

// What cannot be stored as it is, or would overwrite what another program wrote, waits for
// the closing, which asks; a quiet save never opens a dialog. The journal keeps it meanwhile,
// and the window says so.
void TestDailyMemo::longRunsWithoutABreakWrapAnywhere_data()
{
    // anywhere tells whether the box should switch to wrapping anywhere. Blanks between words and
    // Japanese text both allow line breaks, so only the unbroken run of x is expected to switch.
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("anywhere");

    // clang-format off
    QTest::newRow("words")                  << QStringLiteral("milk eggs ").repeated(200) << false;
    QTest::newRow("Japanese without blanks") << QStringLiteral("予定").repeated(1000)      << false;
    QTest::newRow("a pasted blob")          << QString(2000, u'x')                        << true;
    // clang-format on
}

// Word wrapping a long run without a break opportunity takes time that grows with the square
// of its length: a megabyte froze the window for minutes.
void TestDailyMemo::longRunsWithoutABreakWrapAnywhere()
{
    QFETCH(QString, memo);
    QFETCH(bool, anywhere);
    const QTextOption::WrapMode expected =
        anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;

    // The memo is written straight to the 12th's file before the calendar starts, so the first
    // check covers text loaded from disk.
    DailyMemoFile(2005, 7, 12, hereFolder()).save(memo);
    calendar();
    doubleClick(12);
    QCOMPARE(memoBox(windows::dayMemo)->wordWrapMode(), expected);

    // The same when it is pasted, or typed, into an empty memo.
    doubleClick(13);
    QApplication::clipboard()->setText(memo);
    memoBox(windows::dayMemo)->paste();
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(), memo);
    QCOMPARE(memoBox(windows::dayMemo)->wordWrapMode(), expected);
    // insertPlainText covers text put in by code, beside the clipboard paste on the 13th.
    doubleClick(14);
    memoBox(windows::dayMemo)->insertPlainText(memo);
    QCOMPARE(memoBox(windows::dayMemo)->wordWrapMode(), expected);
}

void TestDailyMemo::savedMemoMarksItsDay_data()
{
    QTest::addColumn<QString>("memo");
    // saves counts the MemoWindow::saved signals expected. tip is the cell's tooltip, the memo's
    // first line: "buy milk\ncall" gives "buy milk".
    QTest::addColumn<bool>("blocked"); // a directory takes the file's place before the save
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("saves");
    QTest::addColumn<QString>("tip"); // empty: no mark

    // clang-format off
    QTest::newRow("saved")                     << "buy milk\ncall" << false << ""            << 1 << "buy milk";
    // An empty memo is saved, giving one signal, yet leaves no mark because its tip is empty.
    QTest::newRow("saved empty")               << ""                << false << ""            << 1 << "";
    QTest::newRow("unencodable, keep editing") << "ok 🎉"           << false << ""            << 0 << "";
    QTest::newRow("unencodable, discard")      << "ok 🎉"           << false << "discard"     << 0 << "";
    // Saving anyway stores the emoji as '?', so the tip shows the stored text, not the typed one.
    QTest::newRow("unencodable, save anyway")  << "ok 🎉"           << false << "save anyway" << 1 << "ok ?";
    QTest::newRow("cannot write, discard")     << "ok"              << true  << "discard"     << 0 << "";
    // With a directory at the path even saving anyway writes nothing: no signal, no mark.
    QTest::newRow("cannot write, save anyway") << "ok"              << true  << "save anyway" << 0 << "";
    // clang-format on
}

// The calendar redraws the day as soon as its memo is stored, and only then.
void TestDailyMemo::savedMemoMarksItsDay()
{
    QFETCH(QString, memo);
    QFETCH(bool, blocked);
    QFETCH(QString, answer);
    QFETCH(int, saves);
    QFETCH(QString, tip);

    calendar();
    doubleClick(12);
    auto *window = qobject_cast<MemoWindow *>(topLevel(windows::dayMemo));
    QVERIFY(window);
    // The spy attaches before the text is set, so it counts only saves made by the close.
    QSignalSpy saved(window, &MemoWindow::saved);
    memoBox(windows::dayMemo)->setPlainText(memo);
    if (blocked)
        QVERIFY(QDir().mkdir(july12));
    if (answer == QStringLiteral("discard"))
        answers = {SaveChoice::Discard};
    else if (answer == QStringLiteral("save anyway"))
        answers = {SaveChoice::SaveAnyway};
    // The result is not checked: in the keep-editing row the close fails and the window stays.
    closeWindow(windows::dayMemo);

    QCOMPARE(saved.count(), saves);
    QCOMPARE(cellOf(12)->hasMemoMark(), !tip.isEmpty());
    QCOMPARE(cellOf(12)->toolTip(), tip);
}


QTEST_MAIN(TestDailyMemo)
#include "tst_daily_memo.moc"
