/*
 * Tests how other versions of a day's memo or the to-do memo are found, counted and shown. These
 * include conflict copies, numbered copies, recovery files and copies of those copies. Each test
 * writes files into the session's folder, sometimes renaming a temporary file in while the app
 * runs, then drives Main through Form_Load, Text_dblclick, Command2_Click or Command6_Click. It
 * then checks the day cell's count, tooltip and mark, the memo window's version line, and the
 * VersionViewer's list, text and buttons. The private VersionsWindowSession base is set up once
 * for the run, begun before each test and ended after it. Later arrivals are awaited with QTRY_
 * checks, which poll while processing events.
 */
#include "memo_folder_here.h"
#include "calendar_window.h"
#include "daily_memo.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "version_viewer.h"

#include "calendar_driver.h"
#include "file_bytes.h"
#include "scratch_folder.h"
#include "versions_window_session.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mbp;

using namespace versions_window;

class TestMemoVersionsWindow : public QObject, private VersionsWindowSession {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests; if the trash setup fails, QVERIFY fails here before any test
    // runs.
    void initTestCase() { QVERIFY(setUpTrash()); }
    // Runs before every test function and every data row, so each row starts from a fresh session.
    void init() { QVERIFY(beginSession()); }
    // QtTest calls this even after a failed check, so a failing test leaves no session behind.
    void cleanup() { endSession(); }

    void everyKindIsShown_data();
    void everyKindIsShown();
    void dayCellMarksVersions();
    void versionArrivingIsMarkedWithoutAction();
    void versionArrivingKeepsTheViewersChoice();
    void versionsComeWithTheStartsSecondHalf();
    void versionsCloseWhenAnotherDayIsShown();
    void readOnlyMemoShowsItsVersions_data();
    void readOnlyMemoShowsItsVersions();
    void todoShowsItsVersions();
};

// Each row is one run with a single extra file beside the memo, so the count line always reads 1.
// The .dat rows hold quoted, CRLF-ended text, while the .txt rows hold raw UTF-8; the third column
// is what the viewer must decode from either.
void TestMemoVersionsWindow::everyKindIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("own conflict copy")  << stem12 + u".conflict.dat"_s << QByteArray("\"\x97\x5C\x92\xE8\"\r\n") << u"予定"_s;
    QTest::newRow("second own copy")    << stem12 + u".conflict-2.dat"_s << QByteArray("\"two\"\r\n") << u"two"_s;
    QTest::newRow("recovery file")      << stem12 + u".recovered.txt"_s << u"〜 kept"_s.toUtf8() << u"〜 kept"_s;
    // The CRLF inside the quotes must come out as a single newline, "a\nb".
    QTest::newRow("Syncthing")          << stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s << QByteArray("\"a\r\nb\"\r\n") << u"a\nb"_s;
    QTest::newRow("Nextcloud")          << stem12 + u" (conflicted copy 2005-07-12 093000).dat"_s << QByteArray("\"nc\"\r\n") << u"nc"_s;
    QTest::newRow("Dropbox")            << stem12 + u" (Hanako's conflicted copy 2005-07-12).dat"_s << QByteArray("\"db\"\r\n") << u"db"_s;
    QTest::newRow("Dropbox, numbered")  << stem12 + u" (1).dat"_s << QByteArray("\"one\"\r\n") << u"one"_s;
    // A second suffix wrapped around the first kind still names one version of the same memo.
    QTest::newRow("Syncthing's copy of a recovery file") << stem12 + u".recovered.sync-conflict-20050712-075537-CXVABG7.txt"_s << u"〜 kept"_s.toUtf8() << u"〜 kept"_s;
    QTest::newRow("Syncthing's copy of a conflict copy") << stem12 + u".conflict.sync-conflict-20050712-075537-CXVABG7.dat"_s << QByteArray("\"\x97\x5C\x92\xE8\"\r\n") << u"予定"_s;
    // clang-format on
}

void TestMemoVersionsWindow::everyKindIsShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The memo itself is written first so the version is shown against its text.
    writeBytes(july12, storedMine);
    writeBytes(name, bytes);
    MBP_REQUIRE(openDay12());
    auto *line = inside<QLabel>(u"DailyMemo"_s, u"versionCount"_s);
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), u"別の版があります（1 件）"_s);
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QVERIFY(topLevel(u"VersionViewer"_s));
    auto *shown = inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s);
    QCOMPARE(shown->toPlainText(), againstMine(text));
    QVERIFY(shown->isReadOnly());
    const QString about = inside<QLabel>(u"VersionViewer"_s, u"versionFile"_s)->text();
    QVERIFY2(about.contains(name), qPrintable(about));
    // QFileInfo resolves the relative name against the current directory, so this check holds only
    // while the session works in the memo folder.
    QVERIFY2(about.contains(QFileInfo(name).lastModified().toString(u"yyyy/MM/dd HH:mm:ss"_s)),
             qPrintable(about));
    // The memo itself is untouched by looking.
    QCOMPARE(inside<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s)->toPlainText(), u"mine"_s);
}

void TestMemoVersionsWindow::dayCellMarksVersions()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"a\"\r\n");
    writeBytes(stem12 + u".recovered.txt"_s, "b");
    // A Main with its clock fixed at today, loaded but with no memo window open; counts and
    // tooltips come from the load alone.
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());
    m_main->Form_Load();
    QCOMPARE(cell(cell12)->versionCount(), 2);
    // The tooltip is the memo text, then a line with the number of other versions.
    QCOMPARE(cell(cell12)->toolTip(), u"mine\n別の版 2 件"_s);
    QVERIFY(cell(cell12)->hasMemoMark());
    // The next day has no files, so it has a count of zero and an empty tooltip.
    QCOMPARE(cell(cell12 + 1)->versionCount(), 0);
    QCOMPARE(cell(cell12 + 1)->toolTip(), QString());

    // Drawn in a colour of its own, apart from the memo's underline in the day's colour.
    const QColor mark = DayCellWidget::versionMarkColour();
    // Counting pixels of the mark colour in each grabbed cell shows that only the cell with
    // versions uses that colour.
    QVERIFY(pixelsOfColour(cell(cell12)->grab().toImage(), mark) > 0);
    QCOMPARE(pixelsOfColour(cell(cell12 + 1)->grab().toImage(), mark), 0);
}

void TestMemoVersionsWindow::versionArrivingIsMarkedWithoutAction()
{
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());
    m_main->Form_Load();
    QCOMPARE(cell(cell12)->versionCount(), 0);
    // A subfolder appears beside the memos before the copy arrives; the count below must still be
    // exactly 1.
    QVERIFY(QDir().mkdir(u".stversions"_s));
    // Written under a temporary name and then renamed, so the version file appears complete in one
    // step.
    writeBytes(u".syncthing.incoming.tmp"_s, "\"theirs\"\r\n");
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s,
                          stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s));
    // Polls, processing events, until the folder watcher has counted the arrival, or the default
    // timeout fails the test.
    QTRY_COMPARE(cell(cell12)->versionCount(), 1);
    // An open memo window of the day tells of the next one as it arrives.
    m_main->Text_dblclick(cell12);
    auto *line = inside<QLabel>(u"DailyMemo"_s, u"versionCount"_s);
    QCOMPARE(line->text(), u"別の版があります（1 件）"_s);
    writeBytes(u".syncthing.incoming.tmp"_s, "\"more\"\r\n");
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s, stem12 + u".conflict.dat"_s));
    QTRY_COMPARE(line->text(), u"別の版があります（2 件）"_s);
    // The memo itself arriving by rename must also set the memo mark, with no user action.
    writeBytes(u".syncthing.incoming.tmp"_s, storedMine);
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s, july12));
    QTRY_VERIFY(cell(cell12)->hasMemoMark());
}

void TestMemoVersionsWindow::versionArrivingKeepsTheViewersChoice()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"first\"\r\n");
    writeBytes(stem12 + u".conflict-2.dat"_s, "\"second\"\r\n");
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *list = inside<QListWidget>(u"VersionViewer"_s, u"versions"_s);
    QCOMPARE(list->count(), 2);
    // Chooses the second entry; its label's first line and its text are recorded to compare after
    // the list changes.
    list->setCurrentRow(1);
    auto *about = inside<QLabel>(u"VersionViewer"_s, u"versionFile"_s);
    const QString chosen = about->text().section(u'\n', 0, 0);
    const QString chosenText =
        inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText();
    writeBytes(u".syncthing.incoming.tmp"_s, "\"third\"\r\n");
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s,
                          stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s));
    QTRY_COMPARE(list->count(), 3);
    QCOMPARE(inside<QLabel>(u"DailyMemo"_s, u"versionCount"_s)->text(), u"別の版があります（3 件）"_s);
    // The list grew to three, yet the chosen entry's label and text are unchanged.
    QCOMPARE(about->text().section(u'\n', 0, 0), chosen);
    QCOMPARE(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(), chosenText);
}

void TestMemoVersionsWindow::versionsComeWithTheStartsSecondHalf()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"a\"\r\n");
    // dayMemoName gives the day's file name; chopped(4) drops the four-character extension, so the
    // recovery file shares its stem, as stem12 does for the 12th.
    const QString august3 = MemoFolder::dayMemoName(2005, 8, 3);
    writeBytes(august3, "\"august\"\r\n");
    writeBytes(august3.chopped(4) + u".recovered.txt"_s, "b");
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());

    // The first half of start-up loads memo marks and tooltips but no version counts.
    m_main->loadBeforeShow();
    QVERIFY(cell(cell12)->hasMemoMark());
    QCOMPARE(cell(cell12)->toolTip(), u"mine"_s);
    QCOMPARE(cell(cell12)->versionCount(), 0);

    // Version counts arrive only with the second half, and from then on the watcher updates them.
    m_main->loadWhenExposed();
    QCOMPARE(cell(cell12)->versionCount(), 1);
    QCOMPARE(cell(cell12)->toolTip(), u"mine\n別の版 1 件"_s);
    writeBytes(u".incoming.tmp"_s, "\"theirs\"\r\n");
    QVERIFY(QFile::rename(u".incoming.tmp"_s, stem12 + u".conflict-2.dat"_s));
    QTRY_COMPARE(cell(cell12)->versionCount(), 2);

    // Moves the calendar on to August, whose cells must get counts without a further load step.
    m_main->Command2_Click();
    const int august3Cell = 3; // August 2005 begins on a Monday, in the first cell
    QVERIFY(cell(august3Cell)->hasMemoMark());
    QCOMPARE(cell(august3Cell)->versionCount(), 1);
    QCOMPARE(cell(august3Cell)->toolTip(), u"august\n別の版 1 件"_s);
}

void TestMemoVersionsWindow::versionsCloseWhenAnotherDayIsShown()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"theirs\"\r\n");
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QVERIFY(topLevel(u"VersionViewer"_s));
    // A second click must not open a second viewer; each visible top-level VersionViewer adds one
    // to the count.
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    int viewers = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewers += w->objectName() == u"VersionViewer"_s && w->isVisible();
    QCOMPARE(viewers, 1);
    // Showing another day, one that has no versions, closes the viewer and hides the version line.
    m_main->Text_dblclick(cell12 + 1);
    QVERIFY(!topLevel(u"VersionViewer"_s));
    QVERIFY(!inside<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
}

void TestMemoVersionsWindow::readOnlyMemoShowsItsVersions_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("day memo") << u"DailyMemo"_s;
    QTest::newRow("to-do memo") << u"Todo"_s;
}

void TestMemoVersionsWindow::readOnlyMemoShowsItsVersions()
{
    QFETCH(QString, window);
    const bool todo = window == u"Todo"_s;
    const QString memo = todo ? u"todo.dat"_s : july12;
    const QString copy = todo ? u"todo.sync-conflict-20050713-100000-ABCDEF7.dat"_s
                              : stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s;
    writeBytes(memo, todo ? "#2005-07-13#,\"mine\"\r\n" : storedMine);
    writeBytes(copy, todo ? "#2005-07-13#,\"theirs\"\r\n" : "\"theirs\"\r\n");
    // Mode 0444 makes the memo unwritable, which brings up the read-only reason beside the version
    // line.
    QCOMPARE(::chmod(QFile::encodeName(memo).constData(), 0444), 0);
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());
    m_main->Form_Load();
    m_main->show();
    if (todo)
        m_main->Command6_Click();
    else
        m_main->Text_dblclick(cell12);
    QWidget *memoWindow = topLevel(window);
    QVERIFY(memoWindow);
    auto *reason = inside<QLabel>(window, u"ReadOnlyReason"_s);
    auto *line = inside<QWidget>(window, u"versionLine"_s);
    QVERIFY(reason->isVisible());
    QVERIFY(line->isVisible());
    // The reason and the version line share one place without overlapping, and both lie inside the
    // window.
    QVERIFY(!reason->geometry().intersects(line->geometry()));
    QVERIFY(memoWindow->rect().contains(line->geometry()));
    QVERIFY(inside<QLabel>(window, u"versionCount"_s)->text().contains(u"1 件"_s));
    const int sharedWidth = reason->width();

    // Shortcuts reach only the active window, so Alt+V is sent only after activation.
    QVERIFY(QTest::qWaitForWindowActive(memoWindow));
    QTest::keyClick(memoWindow, Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(topLevel(u"VersionViewer"_s));
    QCOMPARE(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(),
             againstMine(u"theirs"_s));
    // On a read-only memo, both buttons that would change the memo are disabled, but trashing the
    // copy still works.
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s)->isEnabled());
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"replaceWithVersion"_s)->isEnabled());
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(copy));
    // With no versions left, the line hides and the reason widens to take back the whole place.
    QVERIFY(!line->isVisible());
    // Alone again, the reason has its whole place back.
    QVERIFY(reason->width() > sharedWidth);
}

void TestMemoVersionsWindow::todoShowsItsVersions()
{
    writeBytes(u"todo.dat"_s, "#2005-07-13#,\"mine\"\r\n");
    writeBytes(u"todo.sync-conflict-20050713-100000-ABCDEF7.dat"_s, "#2005-07-13#,\"theirs\"\r\n");
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());
    m_main->Form_Load();
    m_main->Command6_Click();
    auto *line = inside<QLabel>(u"Todo"_s, u"versionCount"_s);
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), u"別の版があります（1 件）"_s);
    QTest::mouseClick(inside<QPushButton>(u"Todo"_s, u"showVersions"_s), Qt::LeftButton);
    QCOMPARE(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(),
             againstMine(u"theirs"_s));
    // Taking the version in adds its line below the memo's own, giving "mine\ntheirs".
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s), Qt::LeftButton);
    QCOMPARE(inside<QPlainTextEdit>(u"Todo"_s, u"Text1"_s)->toPlainText(), u"mine\ntheirs"_s);
}

// QTEST_MAIN builds the application and runs every private slot in order; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMemoVersionsWindow)
#include "tst_memo_versions_window.moc"
