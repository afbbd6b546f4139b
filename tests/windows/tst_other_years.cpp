/*
 * Tests the button on the day memo window that lists and opens 12 July of other years. Each test
 * makes a scratch folder ready, writes memo files into it with writeBytes, then builds a DailyMemo
 * on hereFolder() and loads 12 July 2005. The tests check where the button sits, what its menu
 * lists, that choosing an entry first saves the shown memo, that the keyboard reaches the menu,
 * and that the button is hidden when no other year has a memo.
 */
#include "memo_folder_here.h"
#include "daily_memo.h"
#include "daily_memo_file.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// Only the year varies, so every file a test writes with this helper is a 12 July memo.
QString memoOf(int y)
{
    return MemoFolder::dayMemoName(y, 7, 12);
}

// Reads the action texts in menu order; it dereferences menu(), so the button must already have a
// menu.
QStringList entriesOf(QToolButton *button)
{
    QStringList texts;
    for (const QAction *a : button->menu()->actions())
        texts.append(a->text());
    return texts;
}

} // namespace

class TestOtherYears : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameDayOfOtherYearsIsListedAndOpened();
    void keysOpenAnotherYear();
    void dayWithoutOtherYearsShowsNoButton();
};

// The memo window lists 12 July of the other years that have a memo, newest first, by year and
// first line; choosing one shows that year's memo there, after the shown one is saved.
void TestOtherYears::sameDayOfOtherYearsIsListedAndOpened()
{
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    writeBytes(memoOf(2005), "\"this year\"\r\n");
    writeBytes(memoOf(2003), "\"old first\r\nmore\"\r\n");
    writeBytes(memoOf(2007), "\"future\"\r\n");
    // 13 July is another day, so this file must never appear among the entries.
    writeBytes(MemoFolder::dayMemoName(2004, 7, 13), "\"another day\"\r\n");
    DailyMemo window(hereFolder());
    window.show();
    // With 2005 shown, the list holds 2007 and 2003: a later year counts as much as an earlier
    // one.
    QVERIFY(window.loadDay(2005, 7, 12));
    auto *button = window.findChild<QToolButton *>(u"otherYears"_s);
    QVERIFY(button->isVisible());
    // The button must lie wholly inside the window and overlap neither the text box nor the title
    // label.
    QVERIFY(window.rect().contains(button->geometry()));
    QVERIFY(
        !button->geometry().intersects(window.findChild<QPlainTextEdit *>(u"Text1"_s)->geometry()));
    QVERIFY(!button->geometry().intersects(window.findChild<QLabel *>(u"Label1"_s)->geometry()));
    QVERIFY2(button->accessibleName().contains(u"2 件"_s), qPrintable(button->accessibleName()));
    // Each entry is the year, a full-width space and only the memo's first line, so "old
    // first\r\nmore" shows as "old first".
    QCOMPARE(entriesOf(button), (QStringList{u"2007年　future"_s, u"2003年　old first"_s}));

    auto *box = window.findChild<QPlainTextEdit *>(u"Text1"_s);
    // An unsaved edit means the switch must write 2005 before it loads 2003.
    box->appendPlainText(u"typed"_s);
    // Entry 1 is 2003, the second one in newest-first order.
    button->menu()->actions().at(1)->trigger();
    QCOMPARE(window.findChild<QLabel *>(u"Label1"_s)->text(), DailyMemoFile::title(2003, 7, 12));
    QCOMPARE(box->toPlainText(), u"old first\nmore"_s);
    QCOMPARE(fileBytes(memoOf(2005)), QByteArray("\"this year\r\ntyped\"\r\n"));
    // 2003 is now shown, so 2005 takes its place in the list, still titled by its unchanged first
    // line.
    QCOMPARE(entriesOf(button), (QStringList{u"2007年　future"_s, u"2005年　this year"_s}));
}

void TestOtherYears::keysOpenAnotherYear()
{
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    writeBytes(memoOf(2003), "\"old\"\r\n");
    writeBytes(memoOf(2007), "\"future\"\r\n");
    DailyMemo window(hereFolder());
    window.show();
    QVERIFY(window.loadDay(2005, 7, 12));
    // Key clicks reach only the active window, so Alt+Y is sent only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The menu runs a loop of its own: the keys that choose in it come once it shows.
    bool chose = false;
    // Ticking every 20 ms, the timer acts on the first tick that finds a QMenu popup, then stops
    // so the keys go only once.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            chooser.stop();
            // Two Down presses and Return land on the second entry, 2003, which the label check
            // below expects.
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
            chose = true;
        }
    });
    chooser.start(20);
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    // Both checks poll, since the menu and its choice are handled only as the event loop runs.
    QTRY_VERIFY(chose);
    QTRY_COMPARE(window.findChild<QLabel *>(u"Label1"_s)->text(),
                 DailyMemoFile::title(2003, 7, 12));
    QCOMPARE(window.findChild<QPlainTextEdit *>(u"Text1"_s)->toPlainText(), u"old"_s);
}

void TestOtherYears::dayWithoutOtherYearsShowsNoButton()
{
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    writeBytes(memoOf(2005), "\"only this year\"\r\n");
    // A memo on another day of another year is not another year of 12 July, so the button stays
    // hidden.
    writeBytes(MemoFolder::dayMemoName(2004, 7, 13), "\"another day\"\r\n");
    DailyMemo window(hereFolder());
    window.show();
    QVERIFY(window.loadDay(2005, 7, 12));
    // findChild still finds the button: it exists even when there is nothing to list.
    QVERIFY(!window.findChild<QToolButton *>(u"otherYears"_s)->isVisible());
}

QTEST_MAIN(TestOtherYears)
#include "tst_other_years.moc"
