/*
 * Drives the calendar and its two memo windows through QTest as a user would, by double-clicking
 * day cells, clicking buttons, typing and closing, then checks the bytes left in a fresh temporary
 * working directory. Each test builds a Main through calendar(), which injects a fixed today and a
 * save-problem callback. That callback records every SaveProblem in asked and answers from the
 * answers queue, so no dialog appears except in the one test that builds Main without it. Windows
 * are found by object name among visible top-level widgets, and their editors and labels by child
 * names. init switches the current directory and locale before each test, and cleanup discards and
 * closes whatever a test left open before Main is destroyed.
 */
#include "calendar_window.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "fonts.h"
#include "memo_window.h"

#include "file_bytes.h"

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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace mbp;

namespace {

// The date every default calendar() call reports as today; the #2005-07-14# written into the to-do
// file in several tests comes from it.
const QDate today(2005, 7, 14);

// Only visible windows count, so a window that was closed (hidden) but not yet deleted is not
// returned; null when none matches.
QWidget *topLevel(const QString &name)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Null rather than a failure when the window is not open, so callers that dereference the result
// rely on the window having been opened.
QPlainTextEdit *memoBox(const QString &window)
{
    QWidget *w = topLevel(window);
    return w ? w->findChild<QPlainTextEdit *>(QStringLiteral("Text1")) : nullptr;
}

// Unlike memoBox this dereferences without checks, so it may only be called while the window is
// open and has a Label1 child.
QString heading(const QString &window)
{
    return topLevel(window)->findChild<QLabel *>(QStringLiteral("Label1"))->text();
}

// Closes a window as the user would and lets a deleted one go.
bool closeWindow(const QString &name)
{
    // A missing window counts as not closed, and close() returns false when the window refuses, as
    // it does after the callback answers KeepEditing.
    QWidget *w = topLevel(name);
    const bool closed = w && w->close();
    // Flushing deferred deletes destroys any window scheduled with deleteLater on closing before
    // the next lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
}

// The file the day memo of 12 July 2005 is stored in, in the current directory; most tests
// double-click day 12 of the July calendar.
const QString july12 = QStringLiteral(" 2005年 7月 12日の予定.dat");

// Where a label's text puts ink, in its parent's coordinates: the text drawn as the label
// draws it, but onto a canvas with room all around, so that nothing is cut off.
QRect inkOf(const QLabel *label)
{
    // Margin in logical pixels on every side, so glyphs that overhang the label's rectangle are
    // still drawn and counted.
    const int room = 64;
    const qreal ratio = label->devicePixelRatioF();
    const QRect canvas = label->rect().adjusted(-room, -room, room, room);
    // Sized in device pixels and told its ratio, so the painter works in logical coordinates as
    // the label does; a 100x20 label at ratio 2 gives a 456x296 image.
    QImage image((QSizeF(canvas.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Label coordinate (0,0) lands at image pixel (64,64) times the ratio.
        painter.translate(-canvas.topLeft());
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        // TextDontClip lets drawing spill outside contentsRect, which is exactly what the caller
        // wants to see.
        painter.drawText(label->contentsRect(), int(label->alignment()) | Qt::TextDontClip,
                         label->text());
    }
    // An inverted box, so the first inked pixel sets all four edges; right stays -1 when nothing
    // is drawn.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Empty rectangle when no pixel has any alpha, as for an empty label text.
    if (right < 0)
        return QRect();
    // Device pixels back to the logical pixels they fall in.
    const auto logical = [&](int device) { return int(std::floor(device / ratio)); };
    // QRect from two points includes both corners, so a single inked pixel gives a 1x1 rectangle;
    // device 7 at ratio 2 floors to logical 3. Adding the canvas origin and the label's position
    // maps it into the parent's coordinates, the same ones label->geometry() uses.
    return QRect(QPoint(logical(left), logical(top)), QPoint(logical(right), logical(bottom)))
        .translated(canvas.topLeft() + label->pos());
}

} // namespace

// Each private slot is one test: Qt Test runs initTestCase once, then init, the test and cleanup
// around each, and every _data slot supplies rows to the slot of the same name.
class TestMemoFlows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Done once for all tests; labelsShowTheirWholeText measures layouts with these substitute
    // fonts.
    void initTestCase() { installFontSubstitutes(); }
    void init();
    void cleanup();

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

    void todoFirstUse();
    void todoShowsDateOfLastClosing();
    void todoDateFieldShowsWhatIsStored_data();
    void todoDateFieldShowsWhatIsStored();
    void todoFileWithOnlyADateKeepsDesignContents();
    void todoShownAgainKeepsEdits();
    void todoSaveIsSignalled();

    void positionRestoredAndSaved();
    void negativeLeftIsRestored();
    void positionOffEveryScreenComesBack();
    void storedPositionRescued_data();
    void storedPositionRescued();
    void memoWindowsOpenOnScreen_data();
    void memoWindowsOpenOnScreen();
    void memoOutlivesTheCalendar();
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();

private:
    Main *calendar(QDate day = today);
    DayCellWidget *cellOf(int day);
    void doubleClick(int day) { QTest::mouseDClick(cellOf(day), Qt::LeftButton); }

    // Replaced in init, so each test gets an empty directory and the previous one is removed when
    // its pointer lets it go.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Main> main;
    // Every SaveProblem passed to the save callback, in the order asked.
    QList<SaveProblem> asked;
    QList<SaveChoice> answers; // given in turn; KeepEditing once they run out
};

void TestMemoFlows::init()
{
    dir = std::make_unique<QTemporaryDir>();
    // Memo, to-do and position files are read and written relative to the current directory, so
    // each test starts with none.
    QVERIFY(QDir::setCurrent(dir->path()));
    asked.clear();
    answers.clear();
    // The expected headings and date-field texts are compared under this locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void TestMemoFlows::cleanup()
{
    // Windows left open by a failing test must not save into the next test's directory.
    answers = {SaveChoice::Discard, SaveChoice::Discard, SaveChoice::Discard};
    // Both memo windows close before Main is destroyed, so any save they attempt meets the queued
    // Discard answers.
    closeWindow(QStringLiteral("DailyMemo"));
    closeWindow(QStringLiteral("Todo"));
    main.reset();
}

Main *TestMemoFlows::calendar(QDate day)
{
    // Main takes a callable for today's date and one asked whenever a save meets a SaveProblem,
    // whose SaveChoice decides what happens; this one records the problem and pops the next queued
    // answer.
    main = std::make_unique<Main>([day] { return day; },
                                  [this](QWidget *, const SaveProblem &problem) {
                                      asked.append(problem);
                                      return answers.isEmpty() ? SaveChoice::KeepEditing
                                                               : answers.takeFirst();
                                  });
    // Form_Load before show: tests read cells and the window position as soon as this returns.
    main->Form_Load();
    main->show();
    return main.get();
}

DayCellWidget *TestMemoFlows::cellOf(int day)
{
    // Searches the 42 cells Text1 to Text42 for the one showing the day number; null when none
    // does.
    for (int n = 1; n <= 42; ++n) {
        auto *cell = main->findChild<DayCellWidget *>(QStringLiteral("Text%1").arg(n));
        if (cell->text() == QString::number(day))
            return cell;
    }
    return nullptr;
}

void TestMemoFlows::emptyCellOpensNothing()
{
    calendar();
    // Text1 shows no day in July 2005, so double-clicking it must open no window and write no
    // file.
    QTest::mouseDClick(main->findChild<DayCellWidget *>(QStringLiteral("Text1")), Qt::LeftButton);
    QVERIFY(!topLevel(QStringLiteral("DailyMemo")));
    QCOMPARE(QDir().entryList(QDir::Files), QStringList());
}

void TestMemoFlows::onlyTheLeftButtonOpensADay()
{
    calendar();
    // Right and middle double-clicks must not open the memo; only the left one does.
    QTest::mouseDClick(cellOf(12), Qt::RightButton);
    QTest::mouseDClick(cellOf(12), Qt::MiddleButton);
    QVERIFY(!topLevel(QStringLiteral("DailyMemo")));
    QTest::mouseDClick(cellOf(12), Qt::LeftButton);
    QVERIFY(topLevel(QStringLiteral("DailyMemo")));
}

void TestMemoFlows::accessibleActionOpensADay()
{
    calendar();
    // The cell must offer an accessible press action, and pressing it opens that day's memo as a
    // double-click would.
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(cellOf(12));
    QVERIFY(cell && cell->actionInterface());
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(topLevel(QStringLiteral("DailyMemo")));
    QCOMPARE(heading(QStringLiteral("DailyMemo")), QStringLiteral(" 2005年 7月 12日の予定"));
}

void TestMemoFlows::firstMemoOfADay()
{
    calendar();
    doubleClick(12);
    QWidget *memo = topLevel(QStringLiteral("DailyMemo"));
    QVERIFY(memo);
    QCOMPARE(memo->windowTitle(), QStringLiteral("Memo"));
    QCOMPARE(heading(QStringLiteral("DailyMemo")), QStringLiteral(" 2005年 7月 12日の予定"));
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->toPlainText(), QString());
    QVERIFY(memo->parent() == nullptr); // not owned by the calendar
    QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
    // Closing an untouched new memo still writes a file: the empty text in quotes, then CRLF.
    QCOMPARE(fileBytes(july12), QByteArray("\"\"\r\n"));
    QVERIFY(asked.isEmpty());
}

void TestMemoFlows::memoRoundTripsInShiftJis()
{
    calendar();
    doubleClick(12);
    // Text holding commas and a line break must be written as one quoted field with CRLF line
    // ends, compared byte for byte with its Shift JIS form.
    memoBox(QStringLiteral("DailyMemo"))->setPlainText(QStringLiteral("買い物, 牛乳\n日の予定,表"));
    QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
    QCOMPARE(fileBytes(july12), QByteArray("\"\x94\x83\x82\xa2\x95\xa8, \x8b\x8d\x93\xfb\r\n"
                                           "\x93\xfa\x82\xcc\x97\x5c\x92\xe8,\x95\x5c\"\r\n"));
    // Opening the day again reads the file back, giving the same text with LF.
    doubleClick(12);
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->toPlainText(),
             QStringLiteral("買い物, 牛乳\n日の予定,表"));
}

// Double-clicking another day saves the day shown first, as closing would.
void TestMemoFlows::switchingDaysKeepsWhatWasTyped()
{
    calendar();
    doubleClick(12);
    QTest::keyClicks(memoBox(QStringLiteral("DailyMemo")), QStringLiteral("kept 12"));
    // Switching to day 13 writes day 12's file at once, with no close.
    doubleClick(13);
    QCOMPARE(fileBytes(july12), QByteArray("\"kept 12\"\r\n"));
    QCOMPARE(heading(QStringLiteral("DailyMemo")), QStringLiteral(" 2005年 7月 13日の予定"));
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->toPlainText(), QString());
    QTest::keyClicks(memoBox(QStringLiteral("DailyMemo")), QStringLiteral("kept 13"));
    doubleClick(13); // the same day again: saved, then read back
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->toPlainText(), QStringLiteral("kept 13"));
    QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
    QCOMPARE(fileBytes(QStringLiteral(" 2005年 7月 13日の予定.dat")),
             QByteArray("\"kept 13\"\r\n"));
    QVERIFY(asked.isEmpty());
}

// When the day shown cannot be saved and the user goes back to editing, the window stays.
void TestMemoFlows::switchingDaysStaysWhenTheUserKeepsEditing()
{
    calendar();
    doubleClick(12);
    // The emoji has no code page 932 form, so the save before switching asks, and with no queued
    // answer the callback says KeepEditing.
    memoBox(QStringLiteral("DailyMemo"))->setPlainText(QStringLiteral("ok 🎉"));
    doubleClick(13);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::Unencodable);
    QCOMPARE(heading(QStringLiteral("DailyMemo")), QStringLiteral(" 2005年 7月 12日の予定"));
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->toPlainText(), QStringLiteral("ok 🎉"));
    // Nothing was written for day 12, and the window still shows day 12.
    QVERIFY(!QFile::exists(july12));
}

void TestMemoFlows::memoFollowsItsHeadingNotTheCalendar()
{
    calendar();
    doubleClick(12);
    memoBox(QStringLiteral("DailyMemo"))->setPlainText(QStringLiteral("x"));
    // Command2 moves the calendar to the next month, August 2005 by its title, while the memo
    // stays open.
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
    QCOMPARE(main->windowTitle(), QStringLiteral(" 2005年 8月"));
    QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
    // The file saved is still July 12's, the day the heading names, not one from the month now
    // shown.
    QCOMPARE(fileBytes(july12), QByteArray("\"x\"\r\n"));
}

void TestMemoFlows::twoDigitMonthAndOneDigitDay()
{
    // 1 December gives a two-digit month, and day 3 a one-digit day.
    calendar(QDate(2005, 12, 1));
    doubleClick(3);
    QCOMPARE(heading(QStringLiteral("DailyMemo")), QStringLiteral(" 2005年 12月 3日の予定"));
    QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
    QVERIFY(QFile::exists(QStringLiteral(" 2005年 12月 3日の予定.dat")));
}

void TestMemoFlows::unsavableMemoAsksAndLosesNothing_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("blocked");           // a directory took the file's place
    QTest::addColumn<QByteArray>("savedAnyway"); // what "save anyway" writes, if offered

    // SaveAnyway on the emoji writes a question mark in its place.
    QTest::newRow("emoji") << QStringLiteral("ok 🎉") << false << QByteArray("\"ok ?\"\r\n");
    // A directory at the file's path makes the write fail, so there are no save-anyway bytes.
    QTest::newRow("directory in the way") << QStringLiteral("ok") << true << QByteArray();
}

void TestMemoFlows::unsavableMemoAsksAndLosesNothing()
{
    QFETCH(QString, memo);
    QFETCH(bool, blocked);
    QFETCH(QByteArray, savedAnyway);

    calendar();
    doubleClick(12);
    memoBox(QStringLiteral("DailyMemo"))->setPlainText(memo);
    // Made after the text is set and before the close, so only the write fails.
    if (blocked)
        QVERIFY(QDir().mkdir(july12));

    // Back to editing: the window stays, with the text.
    QVERIFY(!closeWindow(QStringLiteral("DailyMemo")));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind,
             blocked ? SaveProblem::Kind::CannotWrite : SaveProblem::Kind::Unencodable);
    QCOMPARE(asked[0].fileName, july12);
    // describe turns the problem into its message, which names the file for a failed write and the
    // offending character for an encoding problem.
    QVERIFY(describe(asked[0]).contains(blocked ? july12 : QStringLiteral("🎉")));
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->toPlainText(), memo);

    if (blocked) {
        answers = {SaveChoice::Discard};
        // Discard lets the window close and leaves the directory in place.
        QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
        QVERIFY(QFileInfo(july12).isDir());
    } else {
        answers = {SaveChoice::SaveAnyway};
        QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
        QCOMPARE(fileBytes(july12), savedAnyway);
    }
}

void TestMemoFlows::unreadableMemoIsNotOverwrittenUnasked_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("unreadable"); // 0xA0 is no character in code page 932
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("savedAnyway");

    // Each row gives the stored bytes, the text shown for them with U+FFFD for the undecodable
    // byte, and what two SaveAnyway answers write after '!' is typed; the to-do row also stores a
    // date, replaced by today's on saving.
    QTest::newRow("daily memo") << "DailyMemo" << july12 << QByteArray("\"\xa0\x93\xfa\"\r\n")
                                << "\uFFFD日" << QByteArray("\"?\x93\xfa!\"\r\n");
    QTest::newRow("to-do memo") << "Todo"
                                << "todo.dat" << QByteArray("#2005-07-02#,\"\xa0\x93\xfa\"\r\n")
                                << "\uFFFD日" << QByteArray("#2005-07-14#,\"?\x93\xfa!\"\r\n");
}

void TestMemoFlows::unreadableMemoIsNotOverwrittenUnasked()
{
    QFETCH(QString, window);
    QFETCH(QString, file);
    QFETCH(QByteArray, unreadable);
    QFETCH(QString, shown);
    QFETCH(QByteArray, savedAnyway);

    // The file exists before the calendar is built.
    writeBytes(file, unreadable);
    calendar();
    // Command6 opens the to-do window; the day memo opens by double-clicking day 12.
    auto open = [&] {
        if (window == QStringLiteral("Todo"))
            QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")),
                              Qt::LeftButton);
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
    // The expected text follows what was typed.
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
    // Cleared so indexes 0 and 1 hold this close's two questions.
    asked.clear();
    answers = {SaveChoice::SaveAnyway, SaveChoice::SaveAnyway};
    QVERIFY(closeWindow(window));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].kind, SaveProblem::Kind::Unencodable);
    // The replacement character is written as a question mark, next to the typed '!'.
    QCOMPARE(fileBytes(file), savedAnyway);
}

void TestMemoFlows::realMessageBoxKeepsTheWindowOpen()
{
    main = std::make_unique<Main>([] { return today; }); // asks with a real message box
    main->Form_Load();
    main->show();
    doubleClick(12);
    QTest::keyClicks(memoBox(QStringLiteral("DailyMemo")), QStringLiteral("typed"));
    QVERIFY(QDir().mkdir(july12));
    QString shown;
    // The zero timer fires inside the message box's own event loop once the close blocks on it,
    // reads the text and clicks the button named KeepEditing.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("KeepEditing")),
                          Qt::LeftButton);
    });
    QVERIFY(!closeWindow(QStringLiteral("DailyMemo")));
    QVERIFY(shown.contains(july12));
    QVERIFY(topLevel(QStringLiteral("DailyMemo")));

    QVERIFY(QDir().rmdir(july12)); // the way is free again: the next close just saves
    QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
    QCOMPARE(fileBytes(july12), QByteArray("\"typed\"\r\n"));
}

void TestMemoFlows::typedTextReachesTheDiskOnItsOwn()
{
    calendar();
    doubleClick(12);
    QPlainTextEdit *box = memoBox(QStringLiteral("DailyMemo"));
    QTest::keyClicks(box, QStringLiteral("milk"));
    // Moving the cursor lets the test check that the timed save leaves it where it was.
    box->moveCursor(QTextCursor::Left);
    const int cursor = box->textCursor().position();
    // Waits up to five seconds for the file the timed save writes with no close and no key.
    QVERIFY(QTest::qWaitFor([] { return QFile::exists(july12); }, 5000));
    QCOMPARE(fileBytes(july12), QByteArray("\"milk\"\r\n"));
    QCOMPARE(box->textCursor().position(), cursor); // typing goes on where it was
    QVERIFY(asked.isEmpty());
}

// What cannot be stored as it is, or would overwrite what another program wrote, waits for
// the closing, which asks; a quiet save never opens a dialog.
void TestMemoFlows::quietSaveWaitsWhenItWouldHaveToAsk()
{
    writeBytes(july12, "\"old\"\r\n");
    calendar();
    doubleClick(12);
    // Adds the emoji to the text read from the file, so the memo both differs from the file and
    // cannot be encoded.
    memoBox(QStringLiteral("DailyMemo"))->insertPlainText(QStringLiteral(" 🎉"));
    QTest::qWait(3000); // longer than the quiet save waits
    QVERIFY(asked.isEmpty());
    // The older file is untouched because saving it would have to ask.
    QCOMPARE(fileBytes(july12), QByteArray("\"old\"\r\n"));
    // The close does ask, and with no queued answer the window stays.
    QVERIFY(!closeWindow(QStringLiteral("DailyMemo")));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::Unencodable);
}

void TestMemoFlows::keysSaveAndClose()
{
    calendar();
    doubleClick(12);
    // Shortcuts reach the active window only, as on a desktop.
    QVERIFY(QTest::qWaitForWindowActive(topLevel(QStringLiteral("DailyMemo"))));
    QPlainTextEdit *box = memoBox(QStringLiteral("DailyMemo"));
    QTest::keyClicks(box, QStringLiteral("now"));
    // Ctrl+S saves and keeps the window open.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fileBytes(july12), QByteArray("\"now\"\r\n"));
    QTest::keyClicks(box, QStringLiteral(" and then"));
    // Ctrl+W saves and closes; flushing deferred deletes then removes the window.
    QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!topLevel(QStringLiteral("DailyMemo")));
    QCOMPARE(fileBytes(july12), QByteArray("\"now and then\"\r\n"));

    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(topLevel(QStringLiteral("Todo"))));
    QTest::keyClicks(memoBox(QStringLiteral("Todo")), QStringLiteral("todo"));
    QTest::keyClick(memoBox(QStringLiteral("Todo")), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!topLevel(QStringLiteral("Todo")));
    // The to-do file holds today's date, then the quoted text.
    QCOMPARE(fileBytes(QStringLiteral("todo.dat")), QByteArray("#2005-07-14#,\"todo\"\r\n"));
    QVERIFY(asked.isEmpty());
}

void TestMemoFlows::fileThatCannotBeReadIsShownNotOverwritten()
{
    // A named pipe at the memo's path: a file that exists but is not a regular file.
    QCOMPARE(mkfifo(QFile::encodeName(july12).constData(), 0600), 0);
    calendar();
    doubleClick(12); // would hang here if the FIFO were opened for reading
    QPlainTextEdit *box = memoBox(QStringLiteral("DailyMemo"));
    // Such a file is shown read-only, with a message naming it in place of its content.
    QVERIFY(box->isReadOnly());
    QVERIFY(box->toPlainText().contains(july12));
    QVERIFY(closeWindow(QStringLiteral("DailyMemo")));
    QVERIFY(asked.isEmpty());
    // Closing asks nothing and the pipe is still there, not replaced by a regular file.
    QVERIFY(QFileInfo::exists(july12) && !QFileInfo(july12).isFile());

    doubleClick(13); // the next day opens as usual, editable again
    QVERIFY(!memoBox(QStringLiteral("DailyMemo"))->isReadOnly());
}

void TestMemoFlows::longRunsWithoutABreakWrapAnywhere_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("anywhere");

    // clang-format off
    QTest::newRow("words")                  << QStringLiteral("milk eggs ").repeated(200) << false;
    QTest::newRow("Japanese without blanks") << QStringLiteral("予定").repeated(1000)      << false;
    // Two thousand letters with no break opportunity expect WrapAnywhere; text with blanks, and
    // Japanese text, keep word-boundary wrapping.
    QTest::newRow("a pasted blob")          << QString(2000, u'x')                        << true;
    // clang-format on
}

// Word wrapping a long run without a break opportunity takes time that grows with the square
// of its length: a megabyte froze the window for minutes.
void TestMemoFlows::longRunsWithoutABreakWrapAnywhere()
{
    QFETCH(QString, memo);
    QFETCH(bool, anywhere);
    const QTextOption::WrapMode expected =
        anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;

    // Written through DailyMemoFile before the calendar is built, so the mode is chosen as the
    // memo is read.
    DailyMemoFile(2005, 7, 12).save(memo);
    calendar();
    doubleClick(12);
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->wordWrapMode(), expected);

    // The same when it is pasted, or typed, into an empty memo.
    doubleClick(13);
    QApplication::clipboard()->setText(memo);
    memoBox(QStringLiteral("DailyMemo"))->paste();
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->toPlainText(), memo);
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->wordWrapMode(), expected);
    doubleClick(14);
    memoBox(QStringLiteral("DailyMemo"))->insertPlainText(memo);
    QCOMPARE(memoBox(QStringLiteral("DailyMemo"))->wordWrapMode(), expected);
}

void TestMemoFlows::shutdownSavesOrKeepsEverything()
{
    calendar();
    // Position 20,30 is stored as 300,450, each coordinate times 15.
    main->move(20, 30);
    doubleClick(12);
    QTest::keyClicks(memoBox(QStringLiteral("DailyMemo")), QStringLiteral("saved"));
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    memoBox(QStringLiteral("Todo"))->setPlainText(QStringLiteral("party 🎉"));

    // Saves every open memo without asking and returns report lines; here only one, for the to-do
    // memo sent to a recovery file.
    const QStringList report = main->saveForShutdown(QString());
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(july12), QByteArray("\"saved\"\r\n"));
    // The emoji cannot be stored in code page 932: the memo goes whole to a UTF-8 file instead.
    QVERIFY(!QFile::exists(QStringLiteral("todo.dat")));
    QCOMPARE(fileBytes(QStringLiteral("todo.recovered.txt")), QStringLiteral("party 🎉").toUtf8());
    QCOMPARE(report.size(), 1);
    QVERIFY(report[0].contains(QStringLiteral("todo.recovered.txt")));
    // Shutdown also writes the calendar's position.
    QCOMPARE(fileBytes(QStringLiteral("mossbirchpad.ini")), QByteArray("300,450\r\n"));
}

void TestMemoFlows::savedMemoMarksItsDay_data()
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
void TestMemoFlows::savedMemoMarksItsDay()
{
    QFETCH(QString, memo);
    QFETCH(bool, blocked);
    QFETCH(QString, answer);
    QFETCH(int, saves);
    QFETCH(QString, tip);

    calendar();
    doubleClick(12);
    auto *window = qobject_cast<MemoWindow *>(topLevel(QStringLiteral("DailyMemo")));
    QVERIFY(window);
    // Attached before the text is set, so only the close's saves are counted.
    QSignalSpy saved(window, &MemoWindow::saved);
    memoBox(QStringLiteral("DailyMemo"))->setPlainText(memo);
    if (blocked)
        QVERIFY(QDir().mkdir(july12));
    if (answer == QStringLiteral("discard"))
        answers = {SaveChoice::Discard};
    else if (answer == QStringLiteral("save anyway"))
        answers = {SaveChoice::SaveAnyway};
    // Result unchecked: whether the window closes differs by row.
    closeWindow(QStringLiteral("DailyMemo"));

    QCOMPARE(saved.count(), saves);
    QCOMPARE(cellOf(12)->hasMemoMark(), !tip.isEmpty());
    QCOMPARE(cellOf(12)->toolTip(), tip);
}

void TestMemoFlows::todoFirstUse()
{
    // A today far from 2005 shows that the field's first text, 2005/7/12, does not come from the
    // clock, while the file written on closing carries today's date.
    calendar(QDate(2026, 12, 13));
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    QWidget *todo = topLevel(QStringLiteral("Todo"));
    QVERIFY(todo);
    // The to-do window has an empty title.
    QCOMPARE(todo->windowTitle(), QString());
    QCOMPARE(todo->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(),
             QStringLiteral("2005/7/12"));
    QCOMPARE(memoBox(QStringLiteral("Todo"))->toPlainText(), QString());
    QVERIFY(closeWindow(QStringLiteral("Todo")));
    QCOMPARE(fileBytes(QStringLiteral("todo.dat")), QByteArray("#2026-12-13#,\"\"\r\n"));
}

void TestMemoFlows::todoShowsDateOfLastClosing()
{
    // The stored text holds a comma and a CRLF inside its quotes.
    writeBytes(QStringLiteral("todo.dat"), "#2005-07-02#,\"buy, milk\r\ncall\"\r\n");
    calendar(QDate(2026, 12, 13));
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    auto *date = topLevel(QStringLiteral("Todo"))->findChild<QLineEdit *>(QStringLiteral("Text2"));
    QCOMPARE(date->text(), QStringLiteral("2005/07/02"));
    QCOMPARE(memoBox(QStringLiteral("Todo"))->toPlainText(), QStringLiteral("buy, milk\ncall"));
    date->setText(QStringLiteral("1999/01/01")); // shown only, never stored
    QVERIFY(closeWindow(QStringLiteral("Todo")));
    // Closing writes today's date, not the field's text, and the memo back with CRLF.
    QCOMPARE(fileBytes(QStringLiteral("todo.dat")),
             QByteArray("#2026-12-13#,\"buy, milk\r\ncall\"\r\n"));
}

void TestMemoFlows::todoDateFieldShowsWhatIsStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("date, short format")  << QByteArray("#2005-07-02#,\"\"\r\n") << "2005/07/02";
    QTest::newRow("whole number")        << QByteArray("4710,\"\"\r\n")         << "4710";
    QTest::newRow("fraction, C locale")  << QByteArray("-2.5,\"\"\r\n")         << "-2.5";
    QTest::newRow("text")                << QByteArray("\"soon\",\"\"\r\n")     << "soon";
    QTest::newRow("not a date")          << QByteArray("#2005-13-02#,\"\"\r\n") << "#2005-13-02#";
    QTest::newRow("empty field")         << QByteArray(",\"\"\r\n")             << "";
    // clang-format on
}

void TestMemoFlows::todoDateFieldShowsWhatIsStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    writeBytes(QStringLiteral("todo.dat"), stored);
    calendar();
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    QCOMPARE(
        topLevel(QStringLiteral("Todo"))->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(),
        shown);
}

void TestMemoFlows::todoFileWithOnlyADateKeepsDesignContents()
{
    // A line with only a date shows what a first use shows, and closing writes a full line with
    // today's date.
    writeBytes(QStringLiteral("todo.dat"), "#2005-07-02#\r\n");
    calendar(QDate(2026, 12, 13));
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    QCOMPARE(
        topLevel(QStringLiteral("Todo"))->findChild<QLineEdit *>(QStringLiteral("Text2"))->text(),
        QStringLiteral("2005/7/12"));
    QCOMPARE(memoBox(QStringLiteral("Todo"))->toPlainText(), QString());
    memoBox(QStringLiteral("Todo"))->setPlainText(QStringLiteral("typed"));
    QVERIFY(closeWindow(QStringLiteral("Todo")));
    QCOMPARE(fileBytes(QStringLiteral("todo.dat")), QByteArray("#2026-12-13#,\"typed\"\r\n"));
}

void TestMemoFlows::todoShownAgainKeepsEdits()
{
    calendar();
    auto *m = main->findChild<QPushButton *>(QStringLiteral("Command6"));
    QTest::mouseClick(m, Qt::LeftButton);
    QWidget *first = topLevel(QStringLiteral("Todo"));
    memoBox(QStringLiteral("Todo"))->setPlainText(QStringLiteral("unsaved"));
    // The file changes on disk while the window is open.
    writeBytes(QStringLiteral("todo.dat"), "#2005-07-02#,\"from disk\"\r\n");
    // A second click shows the same window, and its text is not reloaded from the file.
    QTest::mouseClick(m, Qt::LeftButton);
    QCOMPARE(topLevel(QStringLiteral("Todo")), first);
    QCOMPARE(memoBox(QStringLiteral("Todo"))->toPlainText(), QStringLiteral("unsaved"));
}

void TestMemoFlows::todoSaveIsSignalled()
{
    calendar();
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    auto *todo = qobject_cast<MemoWindow *>(topLevel(QStringLiteral("Todo")));
    QVERIFY(todo);
    QSignalSpy saved(todo, &MemoWindow::saved);
    // Closing an unedited new to-do memo still writes once and emits saved.
    QVERIFY(closeWindow(QStringLiteral("Todo")));
    QCOMPARE(saved.count(), 1);
    QVERIFY(QFile::exists(QStringLiteral("todo.dat")));
}

void TestMemoFlows::positionRestoredAndSaved()
{
    calendar();
    QCOMPARE(main->pos(), QPoint(0, 0)); // no file yet
    main->move(314, 224);
    main->close();
    // Stored as pixels times 15: 314*15 = 4710 and 224*15 = 3360.
    QCOMPARE(fileBytes(QStringLiteral("mossbirchpad.ini")), QByteArray("4710,3360\r\n"));

    calendar();
    QCOMPARE(main->pos(), QPoint(314, 224));
    writeBytes(QStringLiteral("mossbirchpad.ini"), "0,0\r\n");
    main->close(); // rewritten although the window did not move
    QCOMPARE(fileBytes(QStringLiteral("mossbirchpad.ini")), QByteArray("4710,3360\r\n"));
}

// 60 px to the left of the screen, enough of the title bar still shows to take hold of it.
void TestMemoFlows::negativeLeftIsRestored()
{
    // -900,30 divided by 15 gives -60,2; 35 of the 95 px width stay on the screen, so the position
    // is kept and written back unchanged.
    writeBytes(QStringLiteral("mossbirchpad.ini"), "-900,30\r\n");
    calendar();
    QCOMPARE(main->pos(), QPoint(-60, 2));
    main->close();
    QCOMPARE(fileBytes(QStringLiteral("mossbirchpad.ini")), QByteArray("-900,30\r\n"));
}

void TestMemoFlows::positionOffEveryScreenComesBack()
{
    // 300000/15 = 20000 and 30000/15 = 2000 put the window past the right and bottom of any screen
    // smaller than that.
    writeBytes(QStringLiteral("mossbirchpad.ini"), "300000,30000\r\n");
    calendar();
    // The nearest place where the whole window shows: the bottom right corner, for a window
    // whose frame is taken to be a 20 px title bar, before it is known.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is 95 px wide and 84 px tall inside, plus the assumed 20 px title bar.
    QCOMPARE(main->pos(), QPoint(screen.right() + 1 - 95, screen.bottom() + 1 - (84 + 20)));
}

void TestMemoFlows::storedPositionRescued_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<int>("shown"); // pixels of the window's title bar left on the screen
    QTest::addColumn<bool>("rescued");

    // clang-format off
    QTest::newRow("1 px sliver at the bottom right")   << "bottom right" << 1  << true;
    QTest::newRow("19 px of title bar at the right")   << "right"        << 19 << true;
    QTest::newRow("20 px of title bar at the right")   << "right"        << 20 << false;
    QTest::newRow("19 px of title bar at the left")    << "left"         << 19 << true;
    QTest::newRow("20 px of title bar at the left")    << "left"         << 20 << false;
    QTest::newRow("title bar 1 px above the screen")   << "top"          << 19 << true;
    QTest::newRow("title bar at the top")              << "top"          << 20 << false;
    QTest::newRow("title bar at the bottom")           << "bottom"       << 20 << false;
    QTest::newRow("title bar 1 px below the screen")   << "bottom"       << 19 << true;
    // clang-format on
}

// The stored position is kept while the user can take hold of the window, else it comes back
// the least way onto the screen, and that is what closing stores.
void TestMemoFlows::storedPositionRescued()
{
    QFETCH(QString, edge);
    QFETCH(int, shown);
    QFETCH(bool, rescued);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's frame before it is first shown: a title bar of 20 px assumed.
    const QSize size(95, 84 + 20);
    // Starts 100 px in from the top left; each row moves one or both coordinates to its edge.
    QPoint stored(screen.left() + 100, screen.top() + 100);
    if (edge.contains(QStringLiteral("right")))
        stored.setX(screen.right() + 1 - shown);
    if (edge == QStringLiteral("left"))
        stored.setX(screen.left() - size.width() + shown);
    if (edge == QStringLiteral("top"))
        stored.setY(screen.top() - (20 - shown));
    if (edge.contains(QStringLiteral("bottom")))
        stored.setY(screen.bottom() + 1 - shown);
    // Written as pixels times 15, the form the position file uses.
    writeBytes(QStringLiteral("mossbirchpad.ini"),
               QStringLiteral("%1,%2\r\n").arg(stored.x() * 15).arg(stored.y() * 15).toLatin1());

    calendar();
    // Rescue moves each axis the least distance that puts the whole frame on the screen;
    // std::clamp needs the screen at least as large as the window.
    const QPoint expected =
        rescued ? QPoint(std::clamp(stored.x(), screen.left(), screen.right() + 1 - size.width()),
                         std::clamp(stored.y(), screen.top(), screen.bottom() + 1 - size.height()))
                : stored;
    QCOMPARE(main->pos(), expected);
    main->close();
    QCOMPARE(fileBytes(QStringLiteral("mossbirchpad.ini")),
             QStringLiteral("%1,%2\r\n").arg(expected.x() * 15).arg(expected.y() * 15).toLatin1());
}

void TestMemoFlows::memoWindowsOpenOnScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("designed"); // client area
    // Designed client rectangles, in logical pixels.
    QTest::newRow("day memo") << "DailyMemo" << QRect(224, 189, 408, 269);
    QTest::newRow("to-do memo") << "Todo" << QRect(671, 30, 347, 275);
}

// At its designed place when that is wholly on the screen (title bar included), else the least
// way onto it: at a device pixel ratio of 2 the screen is half as wide in logical pixels.
void TestMemoFlows::memoWindowsOpenOnScreen()
{
    QFETCH(QString, window);
    QFETCH(QRect, designed);

    calendar();
    if (window == QStringLiteral("Todo"))
        QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")),
                          Qt::LeftButton);
    else
        doubleClick(12);
    QWidget *w = topLevel(window);
    QVERIFY(w);
    QCOMPARE(w->size(), designed.size());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame's top is taken as 20 px above the client area.
    const QRect outer = w->geometry().adjusted(0, -20, 0, 0);
    // When the design fits with its title bar, the window must sit exactly there.
    if (screen.contains(designed.adjusted(0, -20, 0, 0))) {
        QCOMPARE(w->geometry(), designed);
        return;
    }
    // On the screen along each axis; one larger than the screen starts at its edge.
    const auto onScreen = [](int start, int size, int screenStart, int screenSize) {
        return size > screenSize ? start == screenStart
                                 : start >= screenStart && start + size <= screenStart + screenSize;
    };
    // Message shown when either axis check fails.
    const QString where = QStringLiteral("%1,%2 %3x%4 on %5x%6")
                              .arg(outer.x())
                              .arg(outer.y())
                              .arg(outer.width())
                              .arg(outer.height())
                              .arg(screen.width())
                              .arg(screen.height());
    QVERIFY2(onScreen(outer.x(), outer.width(), screen.x(), screen.width()), qPrintable(where));
    QVERIFY2(onScreen(outer.y(), outer.height(), screen.y(), screen.height()), qPrintable(where));
}

// The program ends with its last window, and a memo window still open counts as one.
void TestMemoFlows::memoOutlivesTheCalendar()
{
    calendar();
    QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")), Qt::LeftButton);
    memoBox(QStringLiteral("Todo"))->setPlainText(QStringLiteral("still here"));
    bool todoOpenAfterCalendar = false;
    // Closes the calendar from inside the event loop; 50 ms later the to-do window must still be
    // open, and closing it, the last window, should end exec with 0.
    QTimer::singleShot(0, main.get(), &QWidget::close);
    QTimer::singleShot(50, this, [&] {
        todoOpenAfterCalendar = topLevel(QStringLiteral("Todo")) != nullptr;
        closeWindow(QStringLiteral("Todo"));
    });
    // Guard: exit code 1 if the loop has not ended after five seconds.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(todoOpenAfterCalendar);
    // Closing the last window saved the to-do memo with today's date.
    QCOMPARE(fileBytes(QStringLiteral("todo.dat")), QByteArray("#2005-07-14#,\"still here\"\r\n"));
}

void TestMemoFlows::labelsShowTheirWholeText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QDate>("day"); // the one shown, whose date the day memo's heading names
    QTest::newRow("calendar") << "Main" << QDate(2005, 7, 12);
    QTest::newRow("day memo") << "DailyMemo" << QDate(2005, 7, 12);
    // 28 December gives the longest heading, with a two-digit month and day.
    QTest::newRow("day memo, longest heading") << "DailyMemo" << QDate(2005, 12, 28);
    QTest::newRow("to-do memo") << "Todo" << QDate(2005, 7, 12);
}

// The substitute fonts are wider and taller than the design's in places: every label must
// still show all of its text, inside its own rectangle and under no other control.
void TestMemoFlows::labelsShowTheirWholeText()
{
    QFETCH(QString, window);
    QFETCH(QDate, day);

    calendar(day);
    if (window == QStringLiteral("Todo"))
        QTest::mouseClick(main->findChild<QPushButton *>(QStringLiteral("Command6")),
                          Qt::LeftButton);
    else if (window == QStringLiteral("DailyMemo"))
        doubleClick(day.day());
    QWidget *w = topLevel(window);
    QVERIFY(w);
    const QList<QLabel *> labels = w->findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    for (const QLabel *label : labels) {
        if (!label->isVisible())
            continue; // draws nothing, so nothing of it can be cut
        const QString what = label->objectName() + QStringLiteral(" \"") + label->text() + u'"';
        // Its advance and its glyphs' height (a line's height adds leading that draws nothing).
        const QFontMetrics fm = label->fontMetrics();
        // Width by advance and height by tight glyph box, both compared with the area inside the
        // label's frame and margins.
        QVERIFY2(fm.horizontalAdvance(label->text()) <= label->contentsRect().width() &&
                     fm.tightBoundingRect(label->text()).height() <= label->contentsRect().height(),
                 qPrintable(what + QStringLiteral(" is larger than its label")));
        // The pixels the text really covers, wherever they fall.
        const QRect ink = inkOf(label);
        // Every visible label must draw some ink; empty label text would fail here.
        QVERIFY(!ink.isEmpty());
        // The label's geometry and the ink are both in the parent's coordinates.
        QVERIFY2(label->geometry().contains(ink),
                 qPrintable(what + QStringLiteral(" is clipped by its own edges")));
        // Siblings made after it lie on top.
        const QObjectList siblings = label->parentWidget()->children();
        // Non-widget children are dropped by the cast, and hidden siblings cover nothing.
        for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            const auto *other = qobject_cast<const QWidget *>(siblings[i]);
            if (other && other->isVisible())
                QVERIFY2(
                    !other->geometry().intersects(ink),
                    qPrintable(what + QStringLiteral(" is covered by ") + other->objectName()));
        }
    }
}

// QTEST_MAIN supplies main(), creating the QApplication the tests use; the moc include follows
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMemoFlows)
#include "tst_memo_flows.moc"
