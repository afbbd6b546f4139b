/*
 * Tests the to-do memo window as reached from the calendar. The tests cover what its date field
 * and text show from the stored file, and what closing writes back. They also check that showing
 * the window again keeps unsaved edits, that a save emits saved, and that the program outlives the
 * calendar while the memo is open. MemoSession supplies the frame: init begins a session and
 * cleanup ends it, and calendar() starts the calendar on a chosen day. The stored line is a date
 * field, a comma and the quoted text, with CRLF breaks inside the quotes.
 */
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

// The calendar's day when a test gives none; closing the to-do writes it as #2005-07-14#.
const QDate today(2005, 7, 14);

const QString july12 = QStringLiteral(" 2005年 7月 12日の予定.dat");

} // namespace

class TestTodoMemo : public QObject, private MemoSession {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init() { beginSession(); }
    void cleanup() { endSession(); }

    void todoFirstUse();
    void todoShowsDateOfLastClosing();
    void todoDateFieldShowsWhatIsStored_data();
    void todoDateFieldShowsWhatIsStored();
    void todoFileWithOnlyADateKeepsDesignContents();
    void todoShownAgainKeepsEdits();
    void todoSaveIsSignalled();
    void memoOutlivesTheCalendar();

private:
    Main *calendar(QDate day = today) { return startCalendar(day); }
};

void TestTodoMemo::todoFirstUse()
{
    // The calendar's day differs from any shown date, so the test can tell which one closing
    // stores.
    calendar(QDate(2026, 12, 13));
    driver->openTodo();
    QWidget *todo = topLevel(windows::todo);
    QVERIFY(todo); // its blank title bar needs a real X server: tst_blank_title
    // With no stored file the field shows 2005/7/12, without the leading zeros a stored date gets.
    QCOMPARE(todo->findChild<QLineEdit *>(control::todoDate)->text(),
             QStringLiteral("2005/7/12"));
    QCOMPARE(memoBox(windows::todo)->toPlainText(), QString());
    QVERIFY(closeWindow(windows::todo));
    // Closing stores the calendar's day, not the shown one, then an empty quoted text.
    QCOMPARE(fileBytes(stored::todoFile), QByteArray("#2026-12-13#,\"\"\r\n"));
}

void TestTodoMemo::todoShowsDateOfLastClosing()
{
    // The comma is inside the quotes, so it belongs to the text and does not separate fields.
    writeBytes(stored::todoFile, "#2005-07-02#,\"buy, milk\r\ncall\"\r\n");
    calendar(QDate(2026, 12, 13));
    driver->openTodo();
    auto *date = topLevel(windows::todo)->findChild<QLineEdit *>(control::todoDate);
    QCOMPARE(date->text(), QStringLiteral("2005/07/02"));
    QCOMPARE(memoBox(windows::todo)->toPlainText(), QStringLiteral("buy, milk\ncall"));
    date->setText(QStringLiteral("1999/01/01")); // shown only, never stored
    QVERIFY(closeWindow(windows::todo));
    // The stored date is replaced by the calendar's day again.
    QCOMPARE(fileBytes(stored::todoFile),
             QByteArray("#2026-12-13#,\"buy, milk\r\ncall\"\r\n"));
}

void TestTodoMemo::todoDateFieldShowsWhatIsStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("date, short format")  << QByteArray("#2005-07-02#,\"\"\r\n") << "2005/07/02";
    // Numbers and text are shown as stored; a fraction keeps its decimal point.
    QTest::newRow("whole number")        << QByteArray("4710,\"\"\r\n")         << "4710";
    QTest::newRow("fraction, C locale")  << QByteArray("-2.5,\"\"\r\n")         << "-2.5";
    QTest::newRow("text")                << QByteArray("\"soon\",\"\"\r\n")     << "soon";
    // Month 13 is not a date, so the raw field shows, # marks included.
    QTest::newRow("not a date")          << QByteArray("#2005-13-02#,\"\"\r\n") << "#2005-13-02#";
    QTest::newRow("empty field")         << QByteArray(",\"\"\r\n")             << "";
    // clang-format on
}

void TestTodoMemo::todoDateFieldShowsWhatIsStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    writeBytes(stored::todoFile, stored);
    calendar();
    driver->openTodo();
    QCOMPARE(
        topLevel(windows::todo)->findChild<QLineEdit *>(control::todoDate)->text(),
        shown);
}

void TestTodoMemo::todoFileWithOnlyADateKeepsDesignContents()
{
    // A date with no text field is handled as if no file existed: the shown date and empty text
    // are the defaults.
    writeBytes(stored::todoFile, "#2005-07-02#\r\n");
    calendar(QDate(2026, 12, 13));
    driver->openTodo();
    QCOMPARE(
        topLevel(windows::todo)->findChild<QLineEdit *>(control::todoDate)->text(),
        QStringLiteral("2005/7/12"));
    QCOMPARE(memoBox(windows::todo)->toPlainText(), QString());
    memoBox(windows::todo)->setPlainText(QStringLiteral("typed"));
    QVERIFY(closeWindow(windows::todo));
    // Closing writes the full line back, with the calendar's day.
    QCOMPARE(fileBytes(stored::todoFile), QByteArray("#2026-12-13#,\"typed\"\r\n"));
}

void TestTodoMemo::todoShownAgainKeepsEdits()
{
    calendar();
    // The calendar's own to-do button is clicked twice instead of using openTodo.
    auto *m = driver->window.findChild<QPushButton *>(control::todoButton);
    QTest::mouseClick(m, Qt::LeftButton);
    QWidget *first = topLevel(windows::todo);
    memoBox(windows::todo)->setPlainText(QStringLiteral("unsaved"));
    // The file changes on disk between the two clicks.
    writeBytes(stored::todoFile, "#2005-07-02#,\"from disk\"\r\n");
    QTest::mouseClick(m, Qt::LeftButton);
    // The second click shows the same window again instead of reloading it, so the unsaved text
    // survives.
    QCOMPARE(topLevel(windows::todo), first);
    QCOMPARE(memoBox(windows::todo)->toPlainText(), QStringLiteral("unsaved"));
}

void TestTodoMemo::todoSaveIsSignalled()
{
    calendar();
    driver->openTodo();
    auto *todo = qobject_cast<MemoWindow *>(topLevel(windows::todo));
    QVERIFY(todo);
    // The spy must exist before closing, since closing is what saves.
    QSignalSpy saved(todo, &MemoWindow::saved);
    QVERIFY(closeWindow(windows::todo));
    QCOMPARE(saved.count(), 1);
    QVERIFY(QFile::exists(stored::todoFile));
}

// The program ends with its last window, and a memo window still open counts as one.
void TestTodoMemo::memoOutlivesTheCalendar()
{
    calendar();
    driver->openTodo();
    memoBox(windows::todo)->setPlainText(QStringLiteral("still here"));
    bool todoOpenAfterCalendar = false;
    // Both timers fire only once exec() below runs its loop, so the calendar closes inside the
    // program's own loop.
    QTimer::singleShot(0, &driver->window, &QWidget::close);
    QTimer::singleShot(50, this, [&] {
        todoOpenAfterCalendar = topLevel(windows::todo) != nullptr;
        closeWindow(windows::todo);
    });
    // If the program does not end within 5 s, exit code 1 fails the comparison instead of hanging
    // the test.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(todoOpenAfterCalendar);
    // The text saved on the way out carries the calendar's day, 14 July.
    QCOMPARE(fileBytes(stored::todoFile), QByteArray("#2005-07-14#,\"still here\"\r\n"));
}


QTEST_MAIN(TestTodoMemo)
#include "tst_todo_memo.moc"
