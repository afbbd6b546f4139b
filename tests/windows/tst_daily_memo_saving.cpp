/*
 * Checks how the memo windows save when a plain save cannot go through. The cases are text code
 * page 932 cannot hold, a directory or FIFO at the memo's path, and bytes that cannot be read. The
 * timed quiet save, the Ctrl+S and Ctrl+W keys and the calendar's shutdown save are covered too.
 * Each test runs in its own MemoSession, begun in init and ended in cleanup. Questions the code
 * would ask collect in asked, and answers queues the choices; with none queued, closing is
 * expected to fail and keep the window and its text. One test swaps the driver to face a real
 * QMessageBox.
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

// Fixed today, so every heading and file name the tests expect belongs to July 2005.
const QDate today(2005, 7, 14);

// Memo file of the 12th, relative to the current directory.
const QString july12 = QStringLiteral(" 2005年 7月 12日の予定.dat");

} // namespace

class TestDailyMemoSaving : public QObject, private MemoSession {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init() { beginSession(); }
    void cleanup() { endSession(); }

    void unsavableMemoAsksAndLosesNothing_data();
    void unsavableMemoAsksAndLosesNothing();
    void unreadableMemoIsNotOverwrittenUnasked_data();
    void unreadableMemoIsNotOverwrittenUnasked();
    void realMessageBoxKeepsTheWindowOpen();
    void typedTextReachesTheDiskOnItsOwn();
    void quietSaveWaitsWhenItWouldHaveToAsk();
    void keysSaveAndClose();
    void fileThatCannotBeReadIsShownNotOverwritten();
    void shutdownSavesOrKeepsEverything();


private:
    Main *calendar(QDate day = today) { return startCalendar(day); }
};
void TestDailyMemoSaving::unsavableMemoAsksAndLosesNothing_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("blocked");           // a directory took the file's place
    QTest::addColumn<QByteArray>("savedAnyway"); // what "save anyway" writes, if offered

    // Saving the emoji anyway writes '?' in its place. The blocked row answers Discard and never
    // reads its empty savedAnyway.
    QTest::newRow("emoji") << QStringLiteral("ok 🎉") << false << QByteArray("\"ok ?\"\r\n");
    QTest::newRow("directory in the way") << QStringLiteral("ok") << true << QByteArray();
}

void TestDailyMemoSaving::unsavableMemoAsksAndLosesNothing()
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
    // describe gives the question's text, which must name what is wrong: the file when blocked,
    // the emoji itself when it cannot be encoded.
    QVERIFY(describe(asked[0]).contains(blocked ? july12 : QStringLiteral("🎉")));
    QCOMPARE(memoBox(windows::dayMemo)->toPlainText(), memo);

    if (blocked) {
        answers = {SaveChoice::Discard};
        QVERIFY(closeWindow(windows::dayMemo));
        // Discarding leaves the directory as it was; nothing replaces it.
        QVERIFY(QFileInfo(july12).isDir());
    } else {
        answers = {SaveChoice::SaveAnyway};
        QVERIFY(closeWindow(windows::dayMemo));
        QCOMPARE(fileBytes(july12), savedAnyway);
    }
}

void TestDailyMemoSaving::unreadableMemoIsNotOverwrittenUnasked_data()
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

void TestDailyMemoSaving::unreadableMemoIsNotOverwrittenUnasked()
{
    QFETCH(QString, window);
    QFETCH(QString, file);
    QFETCH(QByteArray, unreadable);
    QFETCH(QString, shown);
    QFETCH(QByteArray, savedAnyway);

    writeBytes(file, unreadable);
    calendar();
    // Picks how to open the window under test by its name: the to-do memo through the driver,
    // otherwise the 12th by double-click.
    auto open = [&] {
        if (window == windows::todo)
            driver->openTodo();
        else
            doubleClick(12);
    };
    // Typing at the end changes the memo. Without a change, closing neither asks nor writes, as
    // the first close below shows.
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
    // Keeps the expected text in step with the typed '!'.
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
    // Drops the earlier question so asked holds only this close's two.
    asked.clear();
    // Two answers, because saving anyway over unreadable bytes then asks again about the
    // replacement character, which cannot be encoded.
    answers = {SaveChoice::SaveAnyway, SaveChoice::SaveAnyway};
    QVERIFY(closeWindow(window));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].kind, SaveProblem::Kind::Unencodable);
    QCOMPARE(fileBytes(file), savedAnyway);
}

void TestDailyMemoSaving::realMessageBoxKeepsTheWindowOpen()
{
    driver = std::make_unique<CalendarDriver>(today); // asks with a real message box
    doubleClick(12);
    QTest::keyClicks(memoBox(windows::dayMemo), QStringLiteral("typed"));
    QVERIFY(QDir().mkdir(july12));
    QString shown;
    // A zero-delay single shot runs once the message box's own event loop is going. It finds the
    // box as the active modal widget, keeps its text and presses the button named KeepEditing. If
    // no box is found, shown stays empty and the check below fails.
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

void TestDailyMemoSaving::typedTextReachesTheDiskOnItsOwn()
{
    calendar();
    doubleClick(12);
    QPlainTextEdit *box = memoBox(windows::dayMemo);
    QTest::keyClicks(box, QStringLiteral("milk"));
    // The cursor is moved off the end before the quiet save, so the check after it shows that
    // saving leaves the cursor where it was.
    box->moveCursor(QTextCursor::Left);
    const int cursor = box->textCursor().position();
    // Advancing the memo timers, with no close or key, is expected to set off the quiet save and
    // ask nothing.
    driver->memoTimers.advanceBy(2500);
    QCOMPARE(fileBytes(july12), QByteArray("\"milk\"\r\n"));
    QCOMPARE(box->textCursor().position(), cursor); // typing goes on where it was
    QVERIFY(asked.isEmpty());
}

void TestDailyMemoSaving::quietSaveWaitsWhenItWouldHaveToAsk()
{
    writeBytes(july12, "\"old\"\r\n");
    calendar();
    doubleClick(12);
    // An emoji added to the stored memo makes any save of it one that would have to ask.
    memoBox(windows::dayMemo)->insertPlainText(QStringLiteral(" 🎉"));
    driver->memoTimers.advanceBy(3000); // longer than the quiet save waits
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(july12), QByteArray("\"old\"\r\n"));
    // The label named unstoredLine must show while the typed text is not on disk; the quiet save
    // neither asks nor writes.
    QVERIFY(topLevel(windows::dayMemo)->findChild<QLabel *>(QStringLiteral("unstoredLine"))->isVisible());
    QVERIFY(!closeWindow(windows::dayMemo));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::Unencodable);
}

void TestDailyMemoSaving::keysSaveAndClose()
{
    calendar();
    doubleClick(12);
    // Shortcuts reach the active window only, as on a desktop.
    QVERIFY(QTest::qWaitForWindowActive(topLevel(windows::dayMemo)));
    QPlainTextEdit *box = memoBox(windows::dayMemo);
    QTest::keyClicks(box, QStringLiteral("now"));
    // Ctrl+S writes the text and leaves the window open for more typing.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fileBytes(july12), QByteArray("\"now\"\r\n"));
    QTest::keyClicks(box, QStringLiteral(" and then"));
    QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
    // Pending deferred deletions run here, so a window the close deleted later no longer counts as
    // a top level.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!topLevel(windows::dayMemo));
    QCOMPARE(fileBytes(july12), QByteArray("\"now and then\"\r\n"));

    driver->openTodo();
    QVERIFY(QTest::qWaitForWindowActive(topLevel(windows::todo)));
    QTest::keyClicks(memoBox(windows::todo), QStringLiteral("todo"));
    QTest::keyClick(memoBox(windows::todo), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!topLevel(windows::todo));
    // The to-do file is written with today's date before the quoted text.
    QCOMPARE(fileBytes(stored::todoFile), QByteArray("#2005-07-14#,\"todo\"\r\n"));
    QVERIFY(asked.isEmpty());
}

void TestDailyMemoSaving::fileThatCannotBeReadIsShownNotOverwritten()
{
    // A FIFO takes the memo's path. The window must show a read-only notice naming the file, and
    // closing must neither ask nor replace the FIFO.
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

void TestDailyMemoSaving::shutdownSavesOrKeepsEverything()
{
    calendar();
    driver->window.move(20, 30);
    doubleClick(12);
    QTest::keyClicks(memoBox(windows::dayMemo), QStringLiteral("saved"));
    driver->openTodo();
    // The to-do memo gets text code page 932 cannot hold, so the shutdown save meets one memo it
    // cannot store in its file.
    memoBox(windows::todo)->setPlainText(QStringLiteral("party 🎉"));

    // The shutdown save must ask nothing. Its report is expected to hold one line, naming the
    // journal file that kept the to-do memo.
    const QStringList report = driver->window.saveForShutdown();
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(july12), QByteArray("\"saved\"\r\n"));
    // The emoji cannot be stored in code page 932: the memo goes whole to its journal instead,
    // in UTF-8, apart from the memos.
    QVERIFY(!QFile::exists(stored::todoFile));
    // The journal is built on the session's state folder and scratch folder, so pathFor gives
    // where the to-do memo's copy is expected.
    const MemoJournal journal(scratch->filePath(QStringLiteral("state")), scratch->path());
    QCOMPARE(fileBytes(journal.pathFor(stored::todoFile)), QStringLiteral("party 🎉").toUtf8());
    QCOMPARE(report.size(), 1);
    QVERIFY2(report[0].contains(journal.pathFor(stored::todoFile)), qPrintable(report[0]));
    // The shutdown save also stores the window's position file.
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("300,450\r\n"));
}

QTEST_MAIN(TestDailyMemoSaving)
#include "tst_daily_memo_saving.moc"
