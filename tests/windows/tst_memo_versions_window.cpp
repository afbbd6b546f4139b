#include "memo_folder_here.h"
#include "calendar_window.h"
#include "daily_memo.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "version_viewer.h"

#include "calendar_driver.h"
#include "file_bytes.h"
#include "scratch_folder.h"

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

namespace {

const QDate today(2005, 7, 14);
// 12 July 2005, a Tuesday: July begins on a Friday, so the 12th is cell 16.
const int cell12 = 16;
const QString july12 = MemoFolder::dayMemoName(2005, 7, 12);
const QString stem12 = july12.chopped(4);
const QByteArray storedMine = "\"mine\"\r\n";

// The viewer's lines for a version with text against the memo "mine".
QString againstMine(const QString &text)
{
    return u"- mine\n+ "_s + text.split(u'\n').join(u"\n+ "_s);
}

int pixelsOfColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

class TestMemoVersionsWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyKindIsShown_data();
    void everyKindIsShown();
    void dayCellMarksVersions();
    void versionArrivingIsMarkedWithoutAction();
    void versionArrivingKeepsTheViewersChoice();
    void versionsComeWithTheStartsSecondHalf();
    void takingAVersionIn_data();
    void takingAVersionIn();
    void diffIsMarkedBeyondColour();
    void diffFollowsTheMemo();
    void takeInIsOneUndoStep();
    void ownConflictCopyIsMergedThreeWay();
    void versionsCloseWhenAnotherDayIsShown();
    void removedVersionGoesToTheTrash();
    void versionGoneIsToldAndTheListRefreshed();
    void unreadableVersionCanBeTrashed();
    void readOnlyMemoShowsItsVersions_data();
    void readOnlyMemoShowsItsVersions();
    void todoShowsItsVersions();

private:
    DayCellWidget *cell(int n) { return m_main->findChildren<DayCellWidget *>().at(n - 1); }
    void openDay12();
    QTemporaryDir m_trashHome;
    std::optional<ScratchFolder> m_scratch;
    std::unique_ptr<Main> m_main;
};

void TestMemoVersionsWindow::initTestCase()
{
    QVERIFY(m_trashHome.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_trashHome.path()));
}

void TestMemoVersionsWindow::init()
{
    m_scratch.emplace();
    QVERIFY(m_scratch->isReady());
}

void TestMemoVersionsWindow::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != m_main.get() && w->isVisible())
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_main.reset();
    m_scratch.reset();
}

// Starts the calendar on July 2005 and double-clicks the 12th.
void TestMemoVersionsWindow::openDay12()
{
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());
    m_main->Form_Load();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_main->Text_dblclick(cell12);
    QVERIFY(topLevel(u"DailyMemo"_s));
}

void TestMemoVersionsWindow::everyKindIsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("own conflict copy")  << stem12 + u".conflict.dat"_s << QByteArray("\"\x97\x5C\x92\xE8\"\r\n") << u"予定"_s;
    QTest::newRow("second own copy")    << stem12 + u".conflict-2.dat"_s << QByteArray("\"two\"\r\n") << u"two"_s;
    QTest::newRow("recovery file")      << stem12 + u".recovered.txt"_s << u"〜 kept"_s.toUtf8() << u"〜 kept"_s;
    QTest::newRow("Syncthing")          << stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s << QByteArray("\"a\r\nb\"\r\n") << u"a\nb"_s;
    QTest::newRow("Nextcloud")          << stem12 + u" (conflicted copy 2005-07-12 093000).dat"_s << QByteArray("\"nc\"\r\n") << u"nc"_s;
    QTest::newRow("Dropbox")            << stem12 + u" (Hanako's conflicted copy 2005-07-12).dat"_s << QByteArray("\"db\"\r\n") << u"db"_s;
    QTest::newRow("Dropbox, numbered")  << stem12 + u" (1).dat"_s << QByteArray("\"one\"\r\n") << u"one"_s;
    QTest::newRow("Syncthing's copy of a recovery file") << stem12 + u".recovered.sync-conflict-20050712-075537-CXVABG7.txt"_s << u"〜 kept"_s.toUtf8() << u"〜 kept"_s;
    QTest::newRow("Syncthing's copy of a conflict copy") << stem12 + u".conflict.sync-conflict-20050712-075537-CXVABG7.dat"_s << QByteArray("\"\x97\x5C\x92\xE8\"\r\n") << u"予定"_s;
    // clang-format on
}

void TestMemoVersionsWindow::everyKindIsShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    writeBytes(july12, storedMine);
    writeBytes(name, bytes);
    openDay12();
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
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());
    m_main->Form_Load();
    QCOMPARE(cell(cell12)->versionCount(), 2);
    QCOMPARE(cell(cell12)->toolTip(), u"mine\n別の版 2 件"_s);
    QVERIFY(cell(cell12)->hasMemoMark());
    QCOMPARE(cell(cell12 + 1)->versionCount(), 0);
    QCOMPARE(cell(cell12 + 1)->toolTip(), QString());

    // Drawn in a colour of its own, apart from the memo's underline in the day's colour.
    const QColor mark = DayCellWidget::versionMarkColour();
    QVERIFY(pixelsOfColour(cell(cell12)->grab().toImage(), mark) > 0);
    QCOMPARE(pixelsOfColour(cell(cell12 + 1)->grab().toImage(), mark), 0);
}

// A copy a sync engine renames into the folder gets its mark with nobody touching the calendar.
void TestMemoVersionsWindow::versionArrivingIsMarkedWithoutAction()
{
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());
    m_main->Form_Load();
    QCOMPARE(cell(cell12)->versionCount(), 0);
    QVERIFY(QDir().mkdir(u".stversions"_s));
    writeBytes(u".syncthing.incoming.tmp"_s, "\"theirs\"\r\n");
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s,
                          stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s));
    QTRY_COMPARE(cell(cell12)->versionCount(), 1);
    // An open memo window of the day tells of the next one as it arrives.
    m_main->Text_dblclick(cell12);
    auto *line = inside<QLabel>(u"DailyMemo"_s, u"versionCount"_s);
    QCOMPARE(line->text(), u"別の版があります（1 件）"_s);
    writeBytes(u".syncthing.incoming.tmp"_s, "\"more\"\r\n");
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s, stem12 + u".conflict.dat"_s));
    QTRY_COMPARE(line->text(), u"別の版があります（2 件）"_s);
    writeBytes(u".syncthing.incoming.tmp"_s, storedMine);
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s, july12));
    QTRY_VERIFY(cell(cell12)->hasMemoMark());
}

// The viewer lists what the memo window counts; a version that arrives while it is open joins
// the list, and the version the user was looking at stays shown.
void TestMemoVersionsWindow::versionArrivingKeepsTheViewersChoice()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"first\"\r\n");
    writeBytes(stem12 + u".conflict-2.dat"_s, "\"second\"\r\n");
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *list = inside<QListWidget>(u"VersionViewer"_s, u"versions"_s);
    QCOMPARE(list->count(), 2);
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
    QCOMPARE(about->text().section(u'\n', 0, 0), chosen);
    QCOMPARE(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(), chosenText);
}

// The program maps the window before it lists the folder for versions: the first half of the
// start draws the month's memos, the second adds the versions' marks and follows the folder;
// a month shown afterwards has both at once.
void TestMemoVersionsWindow::versionsComeWithTheStartsSecondHalf()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"a\"\r\n");
    const QString august3 = MemoFolder::dayMemoName(2005, 8, 3);
    writeBytes(august3, "\"august\"\r\n");
    writeBytes(august3.chopped(4) + u".recovered.txt"_s, "b");
    m_main = std::make_unique<Main>([] { return today; }, hereFolder());

    m_main->loadBeforeShow();
    QVERIFY(cell(cell12)->hasMemoMark());
    QCOMPARE(cell(cell12)->toolTip(), u"mine"_s);
    QCOMPARE(cell(cell12)->versionCount(), 0);

    m_main->loadWhenExposed();
    QCOMPARE(cell(cell12)->versionCount(), 1);
    QCOMPARE(cell(cell12)->toolTip(), u"mine\n別の版 1 件"_s);
    writeBytes(u".incoming.tmp"_s, "\"theirs\"\r\n");
    QVERIFY(QFile::rename(u".incoming.tmp"_s, stem12 + u".conflict-2.dat"_s));
    QTRY_COMPARE(cell(cell12)->versionCount(), 2);

    m_main->Command2_Click();
    const int august3Cell = 3; // August 2005 begins on a Monday, in the first cell
    QVERIFY(cell(august3Cell)->hasMemoMark());
    QCOMPARE(cell(august3Cell)->versionCount(), 1);
    QCOMPARE(cell(august3Cell)->toolTip(), u"august\n別の版 1 件"_s);
}

void TestMemoVersionsWindow::takingAVersionIn_data()
{
    QTest::addColumn<QByteArray>("before"); // the memo file
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("memo");
    const QByteArray mineEndingInALineBreak = "\"mine\r\n\"\r\n";
    // clang-format off
    QTest::newRow("taken in")                     << storedMine << u"takeInVersion"_s      << false << u"mine\ntheirs\nmore"_s;
    QTest::newRow("taken in after a line break: no blank line")
                                       << mineEndingInALineBreak << u"takeInVersion"_s      << false << u"mine\ntheirs\nmore\n"_s;
    QTest::newRow("replaced, asked and allowed")  << storedMine << u"replaceWithVersion"_s << true  << u"theirs\nmore"_s;
    QTest::newRow("replaced, asked and refused")  << storedMine << u"replaceWithVersion"_s << false << u"mine"_s;
    // clang-format on
}

void TestMemoVersionsWindow::takingAVersionIn()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, button);
    QFETCH(bool, answer);
    QFETCH(QString, memo);
    writeBytes(july12, before);
    writeBytes(stem12 + u".conflict.dat"_s, "\"theirs\r\nmore\"\r\n");
    DailyMemo window(hereFolder(), askWithMessageBox, [&](QWidget *) { return answer; });
    window.show();
    QVERIFY(window.loadDay(2005, 7, 12));
    QTest::mouseClick(window.findChild<QPushButton *>(u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, button), Qt::LeftButton);
    auto *box = window.findChild<QPlainTextEdit *>(u"Text1"_s);
    QCOMPARE(box->toPlainText(), memo);
    // Taken in as if typed: stored a moment later, and the version stays where it was.
    const QByteArray stored = "\"" + memo.toUtf8().replace("\n", "\r\n") + "\"\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(july12), stored, 5000);
    QCOMPARE(fileBytes(stem12 + u".conflict.dat"_s), QByteArray("\"theirs\r\nmore\"\r\n"));
}

// A line only in the version or only in the memo is told by a sign at its start and in the
// description a screen reader speaks, not by its colour alone.
void TestMemoVersionsWindow::diffIsMarkedBeyondColour()
{
    writeBytes(july12, "\"a\r\nb\r\nc\"\r\n");
    writeBytes(stem12 + u".conflict.dat"_s, "\"a\r\nX\r\nc\r\nd\"\r\n");
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *shown = inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s);
    QCOMPARE(shown->toPlainText(), u"  a\n- b\n+ X\n  c\n+ d"_s);
    QVERIFY2(shown->accessibleDescription().contains(
                 u"この版だけの行「+」2 行、メモだけの行「-」1 行"_s),
             qPrintable(shown->accessibleDescription()));
    QCOMPARE(shown->extraSelections().size(), 3);
}

void TestMemoVersionsWindow::diffFollowsTheMemo()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"mine\r\nmore\"\r\n");
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *shown = inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s);
    QCOMPARE(shown->toPlainText(), u"  mine\n+ more"_s);
    inside<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s)->appendPlainText(u"more"_s);
    QTRY_COMPARE(shown->toPlainText(), u"  mine\n  more"_s);
    QVERIFY(shown->accessibleDescription().startsWith(u"メモと同じ内容です。"_s));
}

// Alt+A brings in only what the memo lacks, at its place, and Ctrl+Z in the memo takes it back.
void TestMemoVersionsWindow::takeInIsOneUndoStep()
{
    writeBytes(july12, "\"one\r\ntwo\r\n\"\r\n");
    writeBytes(stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s,
               "\"one\r\nnew\r\ntwo\r\nlast\"\r\n");
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *viewer = topLevel(u"VersionViewer"_s);
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(viewer, Qt::Key_A, Qt::AltModifier);
    auto *box = inside<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s);
    // A button's key presses it as a click would, a moment later.
    QTRY_COMPARE(box->toPlainText(), u"one\nnew\ntwo\nlast\n"_s);
    QCOMPARE(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(),
             u"  one\n  new\n  two\n  last"_s);
    // A second take-in finds nothing left to bring.
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s), Qt::LeftButton);
    QCOMPARE(box->toPlainText(), u"one\nnew\ntwo\nlast\n"_s);
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(july12),
                              QByteArray("\"one\r\nnew\r\ntwo\r\nlast\r\n\"\r\n"), 5000);
    auto *dayMemo = topLevel(u"DailyMemo"_s);
    dayMemo->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dayMemo));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), u"one\ntwo\n"_s);
}

// When the window saved over a memo changed elsewhere, it knows what both grew from: taking
// the kept copy in then marks the line both changed rather than setting the two side by side.
void TestMemoVersionsWindow::ownConflictCopyIsMergedThreeWay()
{
    writeBytes(july12, "\"a\r\nb\r\nc\"\r\n");
    DailyMemo window(hereFolder(), [](QWidget *, const SaveProblem &) { return SaveChoice::SaveAnyway; });
    window.show();
    QVERIFY(window.loadDay(2005, 7, 12));
    auto *box = window.findChild<QPlainTextEdit *>(u"Text1"_s);
    box->setPlainText(u"a\nmine\nc\nadded here"_s);
    writeBytes(july12, "\"a\r\ntheirs\r\nc\r\nadded there\"\r\n");
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fileBytes(july12), QByteArray("\"a\r\nmine\r\nc\r\nadded here\"\r\n"));
    QTest::mouseClick(window.findChild<QPushButton *>(u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s), Qt::LeftButton);
    QCOMPARE(box->toPlainText(),
             u"a\n▼ 食い違い：このメモ\nmine\n▼ 食い違い：取り込んだ版\ntheirs\n"
             u"▲ 食い違いここまで\nc\nadded here\nadded there"_s);
    auto *outcome = inside<QLabel>(u"VersionViewer"_s, u"versionOutcome"_s);
    QVERIFY(outcome->isVisible());
    QVERIFY2(outcome->text().startsWith(u"1 か所"_s), qPrintable(outcome->text()));
}

// The versions shown belong to one day: another day in the memo window closes them, so that
// nothing of one day is taken into another's memo.
void TestMemoVersionsWindow::versionsCloseWhenAnotherDayIsShown()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"theirs\"\r\n");
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QVERIFY(topLevel(u"VersionViewer"_s));
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    int viewers = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewers += w->objectName() == u"VersionViewer"_s && w->isVisible();
    QCOMPARE(viewers, 1);
    m_main->Text_dblclick(cell12 + 1);
    QVERIFY(!topLevel(u"VersionViewer"_s));
    QVERIFY(!inside<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
}

void TestMemoVersionsWindow::removedVersionGoesToTheTrash()
{
    const QString copy = stem12 + u".conflict.dat"_s;
    writeBytes(july12, storedMine);
    writeBytes(copy, "\"theirs\"\r\n");
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(fileBytes(m_trashHome.filePath(u"Trash/files/"_s + copy)), QByteArray("\"theirs\"\r\n"));
    QCOMPARE(inside<QListWidget>(u"VersionViewer"_s, u"versions"_s)->count(), 0);
    QVERIFY(!inside<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
    QCOMPARE(fileBytes(july12), storedMine);
    QTRY_COMPARE(cell(cell12)->versionCount(), 0);
}

// A version another machine's engine removed meanwhile is not reported as kept.
void TestMemoVersionsWindow::versionGoneIsToldAndTheListRefreshed()
{
    const QString copy = stem12 + u".conflict.dat"_s;
    writeBytes(july12, storedMine);
    writeBytes(copy, "\"theirs\"\r\n");
    writeBytes(stem12 + u".conflict-2.dat"_s, "\"more\"\r\n");
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    auto *list = inside<QListWidget>(u"VersionViewer"_s, u"versions"_s);
    QCOMPARE(list->count(), 2);
    QVERIFY(QFile::remove(copy));
    QVERIFY(QFile::remove(stem12 + u".conflict-2.dat"_s));
    const QDir trashed(m_trashHome.filePath(u"Trash/info"_s));
    const QStringList trashedBefore = trashed.entryList(QDir::Files);
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    auto *outcome = inside<QLabel>(u"VersionViewer"_s, u"versionOutcome"_s);
    QVERIFY(outcome->isVisible());
    QCOMPARE(outcome->text(),
             u"その版はもうありませんでした。ほかで移されたか消されたようです。"_s);
    QVERIFY(!outcome->text().contains(u"そのまま残っています"_s));
    QCOMPARE(list->count(), 0);
    QVERIFY(!inside<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
    QCOMPARE(trashed.entryList(QDir::Files), trashedBefore);
}

// A version that cannot be read is named with the reason, cannot be taken in, and can still be
// put away.
void TestMemoVersionsWindow::unreadableVersionCanBeTrashed()
{
    const QString copy = stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s;
    writeBytes(july12, storedMine);
    writeBytes(copy, QByteArray(4 * 1024 * 1024 + 1, 'x'));
    openDay12();
    QTest::mouseClick(inside<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QVERIFY(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)
                ->toPlainText()
                .startsWith(u"読めませんでした"_s));
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s)->isEnabled());
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"replaceWithVersion"_s)->isEnabled());
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(QFileInfo(m_trashHome.filePath(u"Trash/files/"_s + copy)).size(), 4 * 1024 * 1024 + 1);
    QCOMPARE(inside<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s)->toPlainText(), u"mine"_s);
}

void TestMemoVersionsWindow::readOnlyMemoShowsItsVersions_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("day memo") << u"DailyMemo"_s;
    QTest::newRow("to-do memo") << u"Todo"_s;
}

// A memo that may not be written still shows its versions, beside the reason it is read-only,
// and Alt+V opens them; nothing can be taken into it, but a version can go to the trash.
void TestMemoVersionsWindow::readOnlyMemoShowsItsVersions()
{
    QFETCH(QString, window);
    const bool todo = window == u"Todo"_s;
    const QString memo = todo ? u"todo.dat"_s : july12;
    const QString copy = todo ? u"todo.sync-conflict-20050713-100000-ABCDEF7.dat"_s
                              : stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s;
    writeBytes(memo, todo ? "#2005-07-13#,\"mine\"\r\n" : storedMine);
    writeBytes(copy, todo ? "#2005-07-13#,\"theirs\"\r\n" : "\"theirs\"\r\n");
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
    QVERIFY(!reason->geometry().intersects(line->geometry()));
    QVERIFY(memoWindow->rect().contains(line->geometry()));
    QVERIFY(inside<QLabel>(window, u"versionCount"_s)->text().contains(u"1 件"_s));
    const int sharedWidth = reason->width();

    QVERIFY(QTest::qWaitForWindowActive(memoWindow));
    QTest::keyClick(memoWindow, Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(topLevel(u"VersionViewer"_s));
    QCOMPARE(inside<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(),
             againstMine(u"theirs"_s));
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s)->isEnabled());
    QVERIFY(!inside<QPushButton>(u"VersionViewer"_s, u"replaceWithVersion"_s)->isEnabled());
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(copy));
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
    QTest::mouseClick(inside<QPushButton>(u"VersionViewer"_s, u"takeInVersion"_s), Qt::LeftButton);
    QCOMPARE(inside<QPlainTextEdit>(u"Todo"_s, u"Text1"_s)->toPlainText(), u"mine\ntheirs"_s);
}

QTEST_MAIN(TestMemoVersionsWindow)
#include "tst_memo_versions_window.moc"
