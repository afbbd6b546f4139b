/*
 * Tests the version viewer opened from the day memo of 12 July 2005. It compares the memo with
 * copies lying beside it, ".conflict" and ".sync-conflict-…" files, and can take one in, replace
 * the memo with it, or move it to the trash. VersionsWindowSession supplies the scaffolding: the
 * file names july12 and stem12, storedMine, openDay12, the window finders and a trash home set up
 * once for the run. Each test writes the memo and its copies, opens the day and clicks
 * showVersions. In the diff, "+" marks a line only in the version, "-" a line only in the memo,
 * and two spaces a line in both.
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

class TestVersionViewer : public QObject, private VersionsWindowSession {
    Q_OBJECT

private Q_SLOTS:
    // The trash is set up once for all tests, and the run fails if that cannot be done.
    void initTestCase() { QVERIFY(setUpTrash()); }
    void init() { QVERIFY(beginSession()); }
    void cleanup() { endSession(); }

    void takingAVersionIn_data();
    void takingAVersionIn();
    void diffIsMarkedBeyondColour();
    void diffFollowsTheMemo();
    void takeInIsOneUndoStep();
    void ownConflictCopyIsMergedThreeWay();
    void removedVersionGoesToTheTrash();
    void versionGoneIsToldAndTheListRefreshed();
    void unreadableVersionCanBeTrashed();
};

void TestVersionViewer::takingAVersionIn_data()
{
    QTest::addColumn<QByteArray>("before"); // the memo file
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("memo");
    // Memo text that ends in a line break.
    const QByteArray mineEndingInALineBreak = "\"mine\r\n\"\r\n";
    // clang-format off
    QTest::newRow("taken in")                     << storedMine << u"takeInVersion"_s      << false << u"mine\ntheirs\nmore"_s;
    // When the memo already ends in a break, no blank line is added, and the trailing break ends
    // up after the version's lines.
    QTest::newRow("taken in after a line break: no blank line")
                                       << mineEndingInALineBreak << u"takeInVersion"_s      << false << u"mine\ntheirs\nmore\n"_s;
    // Replacing asks first: a yes swaps in the version, a no leaves "mine".
    QTest::newRow("replaced, asked and allowed")  << storedMine << u"replaceWithVersion"_s << true  << u"theirs\nmore"_s;
    QTest::newRow("replaced, asked and refused")  << storedMine << u"replaceWithVersion"_s << false << u"mine"_s;
    // clang-format on
}

void TestVersionViewer::takingAVersionIn()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QFETCH(QString, memo);
    writeBytes(july12, before);
    writeBytes(stem12 + u".conflict.dat"_s, "\"theirs\r\nmore\"\r\n");
    // The callback ignores the widget and returns the row's answer, so the replace question is
    // answered without a dialog.
    DailyMemo window(hereFolder(), askWithMessageBox, [&](QWidget *) { return answer; });
    window.show();
    QVERIFY(window.loadDay(2005, 7, 12));
    QTest::mouseClick(window.findChild<QPushButton *>(u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, button), Qt::LeftButton);
    auto *box = window.findChild<QPlainTextEdit *>(u"Text1"_s);
    QCOMPARE(box->toPlainText(), memo);
    // Taken in as if typed: stored a moment later, and the version stays where it was.
    const QByteArray stored = "\"" + memo.toUtf8().replace("\n", "\r\n") + "\"\r\n";
    // The save comes after a delay, so the check polls for up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(july12), stored, 5000);
    QCOMPARE(fileBytes(stem12 + u".conflict.dat"_s), QByteArray("\"theirs\r\nmore\"\r\n"));
}

void TestVersionViewer::diffIsMarkedBeyondColour()
{
    writeBytes(july12, "\"a\r\nb\r\nc\"\r\n");
    writeBytes(stem12 + u".conflict.dat"_s, "\"a\r\nX\r\nc\r\nd\"\r\n");
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *shown = inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s);
    // With memo a,b,c and version a,X,c,d, the line b is only in the memo, while X and d are only
    // in the version.
    QCOMPARE(shown->toPlainText(), u"  a\n- b\n+ X\n  c\n+ d"_s);
    // The counts, 2 "+" and 1 "-", are also given in words, so the marks do not rest on colour
    // alone.
    QVERIFY2(shown->accessibleDescription().contains(
                 u"この版だけの行「+」2 行、メモだけの行「-」1 行"_s),
             qPrintable(shown->accessibleDescription()));
    // There is one highlight for each changed line: b, X and d.
    QCOMPARE(shown->extraSelections().size(), 3);
}

void TestVersionViewer::diffFollowsTheMemo()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"mine\r\nmore\"\r\n");
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *shown = inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s);
    QCOMPARE(shown->toPlainText(), u"  mine\n+ more"_s);
    // Typing "more" into the memo turns the version's extra line into a shared one, and the diff
    // redraws as the text changes.
    inside<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s)->appendPlainText(u"more"_s);
    QTRY_COMPARE(shown->toPlainText(), u"  mine\n  more"_s);
    // When no line differs, the description opens with a same-content sentence.
    QVERIFY(shown->accessibleDescription().startsWith(u"メモと同じ内容です。"_s));
}

void TestVersionViewer::takeInIsOneUndoStep()
{
    // The memo ends in a break; the version adds "new" between its lines and "last" after them.
    writeBytes(july12, "\"one\r\ntwo\r\n\"\r\n");
    writeBytes(stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s,
               "\"one\r\nnew\r\ntwo\r\nlast\"\r\n");
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *viewer = topLevel(u"VersionViewer"_s);
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    // Alt+A is the take-in button's key.
    QTest::keyClick(viewer, Qt::Key_A, Qt::AltModifier);
    auto *box = inside<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s);
    // A button's key presses it as a click would, a moment later.
    QTRY_COMPARE(box->toPlainText(), u"one\nnew\ntwo\nlast\n"_s);
    // Once taken in, the viewer shows no differences.
    QCOMPARE(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(),
             u"  one\n  new\n  two\n  last"_s);
    // A second take-in finds nothing left to bring.
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s), Qt::LeftButton);
    QCOMPARE(box->toPlainText(), u"one\nnew\ntwo\nlast\n"_s);
    // The take-in is saved with the memo's trailing break kept inside the quotes.
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(july12),
                              QByteArray("\"one\r\nnew\r\ntwo\r\nlast\r\n\"\r\n"), 5000);
    auto *dayMemo = topLevel(u"DailyMemo"_s);
    // Ctrl+Z must reach the memo window, so that window is made active first.
    dayMemo->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dayMemo));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    // A single undo removes everything the take-in added.
    QCOMPARE(box->toPlainText(), u"one\ntwo\n"_s);
}

void TestVersionViewer::ownConflictCopyIsMergedThreeWay()
{
    writeBytes(july12, "\"a\r\nb\r\nc\"\r\n");
    // Every save problem is answered with SaveAnyway, so Ctrl+S overwrites the file that changed
    // on disk.
    DailyMemo window(hereFolder(), [](QWidget *, const SaveProblem &) { return SaveChoice::SaveAnyway; });
    window.show();
    QVERIFY(window.loadDay(2005, 7, 12));
    auto *box = window.findChild<QPlainTextEdit *>(u"Text1"_s);
    box->setPlainText(u"a\nmine\nc\nadded here"_s);
    writeBytes(july12, "\"a\r\ntheirs\r\nc\r\nadded there\"\r\n");
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // After this save the file holds the window's text; the disk text it replaced is what the
    // viewer offers to take in.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fileBytes(july12), QByteArray("\"a\r\nmine\r\nc\r\nadded here\"\r\n"));
    QTest::mouseClick(window.findChild<QPushButton *>(u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s), Qt::LeftButton);
    QCOMPARE(box->toPlainText(),
             u"a\n▼ 食い違い：このメモ\nmine\n▼ 食い違い：取り込んだ版\ntheirs\n"
             u"▲ 食い違いここまで\nc\nadded here\nadded there"_s);
    auto *outcome = inside<QLabel>(u"VersionViewer"_s, u"versionOutcome"_s);
    QVERIFY(outcome->isVisible());
    // The outcome counts one conflicting place.
    QVERIFY2(outcome->text().startsWith(u"1 か所"_s), qPrintable(outcome->text()));
}

void TestVersionViewer::removedVersionGoesToTheTrash()
{
    const QString copy = stem12 + u".conflict.dat"_s;
    writeBytes(july12, storedMine);
    writeBytes(copy, "\"theirs\"\r\n");
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(copy));
    // The copy moves into Trash/files under the trash home, keeping its name and bytes.
    QCOMPARE(fileBytes(m_trashHome.filePath(u"Trash/files/"_s + copy)), QByteArray("\"theirs\"\r\n"));
    QCOMPARE(inside<QListWidget>(u"VersionViewer"_s, u"versions"_s)->count(), 0);
    // With no versions left, the memo window hides its version line.
    QVERIFY(!inside<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
    QCOMPARE(fileBytes(july12), storedMine);
    // The calendar cell's version count drops to 0 once it refreshes.
    QTRY_COMPARE(cell(cell12)->versionCount(), 0);
}

void TestVersionViewer::versionGoneIsToldAndTheListRefreshed()
{
    const QString copy = stem12 + u".conflict.dat"_s;
    writeBytes(july12, storedMine);
    writeBytes(copy, "\"theirs\"\r\n");
    writeBytes(stem12 + u".conflict-2.dat"_s, "\"more\"\r\n");
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *list = inside<QListWidget>(u"VersionViewer"_s, u"versions"_s);
    QCOMPARE(list->count(), 2);
    // Both copies vanish behind the viewer's back after its list was filled.
    QVERIFY(QFile::remove(copy));
    QVERIFY(QFile::remove(stem12 + u".conflict-2.dat"_s));
    const QDir trashed(m_trashHome.filePath(u"Trash/info"_s));
    // A snapshot of the trash entries shows afterwards that nothing was added.
    const QStringList trashedBefore = trashed.entryList(QDir::Files);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    auto *outcome = inside<QLabel>(u"VersionViewer"_s, u"versionOutcome"_s);
    QVERIFY(outcome->isVisible());
    // The viewer says that the version was already gone, and must not claim that it remains in
    // place.
    QCOMPARE(outcome->text(),
             u"その版はもうありませんでした。ほかで移されたか消されたようです。"_s);
    QVERIFY(!outcome->text().contains(u"そのまま残っています"_s));
    // The list is read again, and both entries are gone.
    QCOMPARE(list->count(), 0);
    QVERIFY(!inside<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
    QCOMPARE(trashed.entryList(QDir::Files), trashedBefore);
}

void TestVersionViewer::unreadableVersionCanBeTrashed()
{
    const QString copy = stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s;
    writeBytes(july12, storedMine);
    // One byte over 4 MiB makes the copy unreadable to the viewer.
    writeBytes(copy, QByteArray(4 * 1024 * 1024 + 1, 'x'));
    MBP_REQUIRE(openDay12());
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QVERIFY(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)
                ->toPlainText()
                .startsWith(u"読めませんでした"_s));
    // An unreadable copy can be neither taken in nor swapped in, but it can still be trashed.
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s)->isEnabled());
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"replaceWithVersion"_s)->isEnabled());
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(copy));
    // The whole file moves to the trash, with its size intact.
    QCOMPARE(QFileInfo(m_trashHome.filePath(u"Trash/files/"_s + copy)).size(), 4 * 1024 * 1024 + 1);
    // The memo itself is left as it was.
    QCOMPARE(inside<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s)->toPlainText(), u"mine"_s);
}

QTEST_MAIN(TestVersionViewer)
#include "tst_version_viewer.moc"
