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

const QDate today(2005, 7, 14);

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
    void unsavableMemoAsksAndLosesNothing_data();
    void unsavableMemoAsksAndLosesNothing();
    void unreadableMemoIsNotOverwrittenUnasked_data();
    void unreadableMemoIsNotOverwrittenUnasked();
    void realMessageBoxKeepsTheWindowOpen();
    void typedTextReachesTheDiskOnItsOwn();
    void quietSaveWaitsWhenItWouldHaveToAsk();
    void keysSaveAndClose();
    void fileThatCannotBeReadIsShownNotOverwritten();
    void longRunsWithoutABreakWrapAnywhere_data();
    void longRunsWithoutABreakWrapAnywhere();
    void shutdownSavesOrKeepsEverything();
    void savedMemoMarksItsDay_data();
    void savedMemoMarksItsDay();

private:
    Main *calendar(QDate day = today) { return startCalendar(day); }
};

void TestDailyMemo::emptyCellOpensNothing()
{
    calendar();
    QTest::mouseDClick(driver->window.findChild<DayCellWidget *>(control::cell(1)), Qt::LeftButton);
    QVERIFY(!topLevel(windows::dayMemo));
    QCOMPARE(QDir().entryList(QDir::Files), QStringList());
}

void TestDailyMemo::onlyTheLeftButtonOpensADay()
{
    calendar();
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
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"\"\r\n"));
    QVERIFY(asked.isEmpty());
}

void TestDailyMemo::memoRoundTripsInShiftJis()
{
    calendar();
    doubleClick(12);
    memoBox(windows::dayMemo)->setPlainText(QStringLiteral("買い物, 牛乳\n日の予定,表"));
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"\x94\x83\x82\xa2\x95\xa8, \x8b\x8d\x93\xfb\r\n"
                                           "\x93\xfa\x82\xcc\x97\x5c\x92\xe8,\x95\x5c\"\r\n"));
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
    driver->click(control::nextMonth);
    QCOMPARE(driver->window.windowTitle(), QStringLiteral(" 2005年 8月"));
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"x\"\r\n"));
}

void TestDailyMemo::twoDigitMonthAndOneDigitDay()
{
    calendar(QDate(2005, 12, 1));
    doubleClick(3);
    QCOMPARE(heading(windows::dayMemo), QStringLiteral(" 2005年 12月 3日の予定"));
    QVERIFY(closeWindow(windows::dayMemo));
    QVERIFY(QFile::exists(QStringLiteral(" 2005年 12月 3日の予定.dat")));
}

void TestDailyMemo::unsavableMemoAsksAndLosesNothing_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("blocked");           // a directory took the file's place
    QTest::addColumn<QByteArray>("savedAnyway"); // what "save anyway" writes, if offered

    QTest::newRow("emoji") << QStringLiteral("ok 🎉") << false << QByteArray("\"ok ?\"\r\n");
    QTest::newRow("directory in the way") << QStringLiteral("ok") << true << QByteArray();
}

void TestDailyMemo::unsavableMemoAsksAndLosesNothing()
{
    QFETCH(QString, memo);
    QFETCH(bool, blocked);
    QFETCH(QByteArray, savedAnyway);

    calendar();
    doubleClick(12);
    memoBox(windows::dayMemo)->setPlainText(memo);
    if (blocked)
        QVERIFY(QDir().mkdir(july12));

    // Back to editing: the window stays, with the text.
    QVERIFY(!closeWindow(windows::dayMemo));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind,
             blocked ? SaveProblem::Kind::CannotWrite : SaveProblem::Kind::Unencodable);
    QCOMPARE(asked[0].fileName, july12);
    QVERIFY(describe(asked[0]).contains(blocked ? july12 : QStringLiteral("🎉")));
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(), memo);

    if (blocked) {
        answers = {SaveChoice::Discard};
        QVERIFY(closeWindow(windows::dayMemo));
        QVERIFY(QFileInfo(july12).isDir());
    } else {
        answers = {SaveChoice::SaveAnyway};
        QVERIFY(closeWindow(windows::dayMemo));
        QCOMPARE(fileBytes(july12), savedAnyway);
    }
}

void TestDailyMemo::unreadableMemoIsNotOverwrittenUnasked_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("unreadable"); // 0xA0 is no character in code page 932
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("savedAnyway");

    QTest::newRow("daily memo") << windows::dayMemo << july12 << QByteArray("\"\xa0\x93\xfa\"\r\n")
                                << "\uFFFD日" << QByteArray("\"?\x93\xfa!\"\r\n");
    QTest::newRow("to-do memo") << windows::todo
                                << stored::todoFile << QByteArray("#2005-07-02#,\"\xa0\x93\xfa\"\r\n")
                                << "\uFFFD日" << QByteArray("#2005-07-14#,\"?\x93\xfa!\"\r\n");
}

void TestDailyMemo::unreadableMemoIsNotOverwrittenUnasked()
{
    QFETCH(QString, window);
    QFETCH(QString, file);
    QFETCH(QByteArray, unreadable);
    QFETCH(QString, shown);
    QFETCH(QByteArray, savedAnyway);

    writeBytes(file, unreadable);
    calendar();
    auto open = [&] {
        if (window == windows::todo)
            driver->openTodo();
        else
            doubleClick(12);
    };
    auto openAndType = [&] {
        open();
        memoBox(window)->moveCursor(QTextCursor::End);
        QTest::keyClicks(memoBox(window), QStringLiteral("!"));
    };
    open();
    QCOMPARE(memoBox(window)->toPlainText(), shown);

    // Nothing typed: the window closes and leaves the file as it is, without a question.
    QVERIFY(closeWindow(window));
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(file), unreadable);
    openAndType();
    shown += u'!';

    // Back to editing: nothing written, the window and its text stay.
    QVERIFY(!closeWindow(window));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::UnreadableBytes);
    QCOMPARE(fileBytes(file), unreadable);
    QCOMPARE(memoBox(window)->toPlainText(), shown);

    // Not saving leaves the file as it was.
    answers = {SaveChoice::Discard};
    QVERIFY(closeWindow(window));
    QCOMPARE(fileBytes(file), unreadable);

    // Saving anyway goes on to the next question: the replacement character cannot be stored.
    openAndType();
    asked.clear();
    answers = {SaveChoice::SaveAnyway, SaveChoice::SaveAnyway};
    QVERIFY(closeWindow(window));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].kind, SaveProblem::Kind::Unencodable);
    QCOMPARE(fileBytes(file), savedAnyway);
}

void TestDailyMemo::realMessageBoxKeepsTheWindowOpen()
{
    driver = std::make_unique<CalendarDriver>(today); // asks with a real message box
    doubleClick(12);
    QTest::keyClicks(memoBox(windows::dayMemo), QStringLiteral("typed"));
    QVERIFY(QDir().mkdir(july12));
    QString shown;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("KeepEditing")),
                          Qt::LeftButton);
    });
    QVERIFY(!closeWindow(windows::dayMemo));
    QVERIFY(shown.contains(july12));
    QVERIFY(topLevel(windows::dayMemo));

    QVERIFY(QDir().rmdir(july12)); // the way is free again: the next close just saves
    QVERIFY(closeWindow(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"typed\"\r\n"));
}

void TestDailyMemo::typedTextReachesTheDiskOnItsOwn()
{
    calendar();
    doubleClick(12);
    QPlainTextEdit *box = memoBox(windows::dayMemo);
    QTest::keyClicks(box, QStringLiteral("milk"));
    box->moveCursor(QTextCursor::Left);
    const int cursor = box->textCursor().position();
    driver->memoTimers.advanceBy(2500);
    QCOMPARE(fileBytes(july12), QByteArray("\"milk\"\r\n"));
    QCOMPARE(box->textCursor().position(), cursor); // typing goes on where it was
    QVERIFY(asked.isEmpty());
}

// What cannot be stored as it is, or would overwrite what another program wrote, waits for
// the closing, which asks; a quiet save never opens a dialog. The journal keeps it meanwhile,
// and the window says so.
void TestDailyMemo::quietSaveWaitsWhenItWouldHaveToAsk()
{
    writeBytes(july12, "\"old\"\r\n");
    calendar();
    doubleClick(12);
    memoBox(windows::dayMemo)->insertPlainText(QStringLiteral(" 🎉"));
    driver->memoTimers.advanceBy(3000); // longer than the quiet save waits
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(july12), QByteArray("\"old\"\r\n"));
    QVERIFY(topLevel(windows::dayMemo)->findChild<QLabel *>(QStringLiteral("unstoredLine"))->isVisible());
    QVERIFY(!closeWindow(windows::dayMemo));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::Unencodable);
}

void TestDailyMemo::keysSaveAndClose()
{
    calendar();
    doubleClick(12);
    // Shortcuts reach the active window only, as on a desktop.
    QVERIFY(QTest::qWaitForWindowActive(topLevel(windows::dayMemo)));
    QPlainTextEdit *box = memoBox(windows::dayMemo);
    QTest::keyClicks(box, QStringLiteral("now"));
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fileBytes(july12), QByteArray("\"now\"\r\n"));
    QTest::keyClicks(box, QStringLiteral(" and then"));
    QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!topLevel(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"now and then\"\r\n"));

    driver->openTodo();
    QVERIFY(QTest::qWaitForWindowActive(topLevel(windows::todo)));
    QTest::keyClicks(memoBox(windows::todo), QStringLiteral("todo"));
    QTest::keyClick(memoBox(windows::todo), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!topLevel(windows::todo));
    QCOMPARE(fileBytes(stored::todoFile), QByteArray("#2005-07-14#,\"todo\"\r\n"));
    QVERIFY(asked.isEmpty());
}

void TestDailyMemo::fileThatCannotBeReadIsShownNotOverwritten()
{
    QCOMPARE(mkfifo(QFile::encodeName(july12).constData(), 0600), 0);
    calendar();
    doubleClick(12); // would hang here if the FIFO were opened for reading
    QPlainTextEdit *box = memoBox(windows::dayMemo);
    QVERIFY(box->isReadOnly());
    QVERIFY(box->toPlainText().contains(july12));
    QVERIFY(closeWindow(windows::dayMemo));
    QVERIFY(asked.isEmpty());
    QVERIFY(QFileInfo::exists(july12) && !QFileInfo(july12).isFile());

    doubleClick(13); // the next day opens as usual, editable again
    QVERIFY(!memoBox(windows::dayMemo)->isReadOnly());
}

void TestDailyMemo::longRunsWithoutABreakWrapAnywhere_data()
{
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
    doubleClick(14);
    memoBox(windows::dayMemo)->insertPlainText(memo);
    QCOMPARE(memoBox(windows::dayMemo)->wordWrapMode(), expected);
}

void TestDailyMemo::shutdownSavesOrKeepsEverything()
{
    calendar();
    driver->window.move(20, 30);
    doubleClick(12);
    QTest::keyClicks(memoBox(windows::dayMemo), QStringLiteral("saved"));
    driver->openTodo();
    memoBox(windows::todo)->setPlainText(QStringLiteral("party 🎉"));

    const QStringList report = driver->window.saveForShutdown();
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(july12), QByteArray("\"saved\"\r\n"));
    // The emoji cannot be stored in code page 932: the memo goes whole to its journal instead,
    // in UTF-8, apart from the memos.
    QVERIFY(!QFile::exists(stored::todoFile));
    const MemoJournal journal(scratch->filePath(QStringLiteral("state")), scratch->path());
    QCOMPARE(fileBytes(journal.pathFor(stored::todoFile)), QStringLiteral("party 🎉").toUtf8());
    QCOMPARE(report.size(), 1);
    QVERIFY2(report[0].contains(journal.pathFor(stored::todoFile)), qPrintable(report[0]));
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("300,450\r\n"));
}

void TestDailyMemo::savedMemoMarksItsDay_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("blocked"); // a directory takes the file's place before the save
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("saves");
    QTest::addColumn<QString>("tip"); // empty: no mark

    // clang-format off
    QTest::newRow("saved")                     << "buy milk\ncall" << false << ""            << 1 << "buy milk";
    QTest::newRow("saved empty")               << ""                << false << ""            << 1 << "";
    QTest::newRow("unencodable, keep editing") << "ok 🎉"           << false << ""            << 0 << "";
    QTest::newRow("unencodable, discard")      << "ok 🎉"           << false << "discard"     << 0 << "";
    QTest::newRow("unencodable, save anyway")  << "ok 🎉"           << false << "save anyway" << 1 << "ok ?";
    QTest::newRow("cannot write, discard")     << "ok"              << true  << "discard"     << 0 << "";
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
    QSignalSpy saved(window, &MemoWindow::saved);
    memoBox(windows::dayMemo)->setPlainText(memo);
    if (blocked)
        QVERIFY(QDir().mkdir(july12));
    if (answer == QStringLiteral("discard"))
        answers = {SaveChoice::Discard};
    else if (answer == QStringLiteral("save anyway"))
        answers = {SaveChoice::SaveAnyway};
    closeWindow(windows::dayMemo);

    QCOMPARE(saved.count(), saves);
    QCOMPARE(cellOf(12)->hasMemoMark(), !tip.isEmpty());
    QCOMPARE(cellOf(12)->toolTip(), tip);
}


QTEST_MAIN(TestDailyMemo)
#include "tst_daily_memo.moc"
