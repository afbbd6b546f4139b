#include "calendar_window.h"
#include "daily_memo.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "version_viewer.h"

#include "file_bytes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

const QDate today(2005, 7, 14);
// 12 July 2005, a Tuesday: July begins on a Friday, so the 12th is cell 16.
const int cell12 = 16;
const QString july12 = DailyMemoFile::fileNameFor(2005, 7, 12);
const QString stem12 = july12.chopped(4);
const QByteArray storedMine = "\"mine\"\r\n";

QWidget *topLevel(const QString &name)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

template <typename T> T *in(const QString &window, const QString &name)
{
    QWidget *w = topLevel(window);
    return w ? w->findChild<T *>(name) : nullptr;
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
    void versionsComeWithTheStartsSecondHalf();
    void takingAVersionIn_data();
    void takingAVersionIn();
    void versionsCloseWhenAnotherDayIsShown();
    void removedVersionGoesToTheTrash();
    void todoShowsItsVersions();

private:
    DayCellWidget *cell(int n) { return m_main->findChildren<DayCellWidget *>().at(n - 1); }
    void openDay12();
    QString m_startDir;
    QTemporaryDir m_trashHome;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Main> m_main;
};

void TestMemoVersionsWindow::initTestCase()
{
    m_startDir = QDir::currentPath();
    QVERIFY(m_trashHome.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_trashHome.path()));
}

void TestMemoVersionsWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestMemoVersionsWindow::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != m_main.get() && w->isVisible())
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_main.reset();
    QDir::setCurrent(m_startDir);
    m_dir.reset();
}

// Starts the calendar on July 2005 and double-clicks the 12th.
void TestMemoVersionsWindow::openDay12()
{
    m_main = std::make_unique<Main>([] { return today; });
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
    auto *line = in<QLabel>(u"DailyMemo"_s, u"versionCount"_s);
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), u"別の版があります（1 件）"_s);
    QTest::mouseClick(in<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QVERIFY(topLevel(u"VersionViewer"_s));
    auto *shown = in<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s);
    QCOMPARE(shown->toPlainText(), text);
    QVERIFY(shown->isReadOnly());
    const QString about = in<QLabel>(u"VersionViewer"_s, u"versionFile"_s)->text();
    QVERIFY2(about.contains(name), qPrintable(about));
    QVERIFY2(about.contains(QFileInfo(name).lastModified().toString(u"yyyy/MM/dd HH:mm:ss"_s)),
             qPrintable(about));
    // The memo itself is untouched by looking.
    QCOMPARE(in<QPlainTextEdit>(u"DailyMemo"_s, u"Text1"_s)->toPlainText(), u"mine"_s);
}

void TestMemoVersionsWindow::dayCellMarksVersions()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"a\"\r\n");
    writeBytes(stem12 + u".recovered.txt"_s, "b");
    m_main = std::make_unique<Main>([] { return today; });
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
    m_main = std::make_unique<Main>([] { return today; });
    m_main->Form_Load();
    QCOMPARE(cell(cell12)->versionCount(), 0);
    QVERIFY(QDir().mkdir(u".stversions"_s));
    writeBytes(u".syncthing.incoming.tmp"_s, "\"theirs\"\r\n");
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s,
                          stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s));
    QTRY_COMPARE(cell(cell12)->versionCount(), 1);
    // An open memo window of the day tells of the next one as it arrives.
    m_main->Text_dblclick(cell12);
    auto *line = in<QLabel>(u"DailyMemo"_s, u"versionCount"_s);
    QCOMPARE(line->text(), u"別の版があります（1 件）"_s);
    writeBytes(u".syncthing.incoming.tmp"_s, "\"more\"\r\n");
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s, stem12 + u".conflict.dat"_s));
    QTRY_COMPARE(line->text(), u"別の版があります（2 件）"_s);
    writeBytes(u".syncthing.incoming.tmp"_s, storedMine);
    QVERIFY(QFile::rename(u".syncthing.incoming.tmp"_s, july12));
    QTRY_VERIFY(cell(cell12)->hasMemoMark());
}

// The program maps the window before it lists the folder for versions: the first half of the
// start draws the month's memos, the second adds the versions' marks and follows the folder;
// a month shown afterwards has both at once.
void TestMemoVersionsWindow::versionsComeWithTheStartsSecondHalf()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"a\"\r\n");
    const QString august3 = DailyMemoFile::fileNameFor(2005, 8, 3);
    writeBytes(august3, "\"august\"\r\n");
    writeBytes(august3.chopped(4) + u".recovered.txt"_s, "b");
    m_main = std::make_unique<Main>([] { return today; });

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
    QTest::newRow("appended")                     << storedMine << u"appendVersion"_s      << false << u"mine\ntheirs\nmore"_s;
    QTest::newRow("appended after a line break: no blank line")
                                       << mineEndingInALineBreak << u"appendVersion"_s      << false << u"mine\ntheirs\nmore"_s;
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
    DailyMemo window(askWithMessageBox, {}, [&](QWidget *) { return answer; });
    window.show();
    QVERIFY(window.loadDay(2005, 7, 12));
    QTest::mouseClick(window.findChild<QPushButton *>(u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(in<QPushButton>(u"VersionViewer"_s, button), Qt::LeftButton);
    auto *box = window.findChild<QPlainTextEdit *>(u"Text1"_s);
    QCOMPARE(box->toPlainText(), memo);
    // Taken in as if typed: stored a moment later, and the version stays where it was.
    const QByteArray stored = "\"" + memo.toUtf8().replace("\n", "\r\n") + "\"\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(july12), stored, 5000);
    QCOMPARE(fileBytes(stem12 + u".conflict.dat"_s), QByteArray("\"theirs\r\nmore\"\r\n"));
}

// The versions shown belong to one day: another day in the memo window closes them, so that
// nothing of one day is taken into another's memo.
void TestMemoVersionsWindow::versionsCloseWhenAnotherDayIsShown()
{
    writeBytes(july12, storedMine);
    writeBytes(stem12 + u".conflict.dat"_s, "\"theirs\"\r\n");
    openDay12();
    QTest::mouseClick(in<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QVERIFY(topLevel(u"VersionViewer"_s));
    QTest::mouseClick(in<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    int viewers = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewers += w->objectName() == u"VersionViewer"_s && w->isVisible();
    QCOMPARE(viewers, 1);
    m_main->Text_dblclick(cell12 + 1);
    QVERIFY(!topLevel(u"VersionViewer"_s));
    QVERIFY(!in<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
}

void TestMemoVersionsWindow::removedVersionGoesToTheTrash()
{
    const QString copy = stem12 + u".conflict.dat"_s;
    writeBytes(july12, storedMine);
    writeBytes(copy, "\"theirs\"\r\n");
    openDay12();
    QTest::mouseClick(in<QPushButton>(u"DailyMemo"_s, u"showVersions"_s), Qt::LeftButton);
    QTest::mouseClick(in<QPushButton>(u"VersionViewer"_s, u"trashVersion"_s), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(fileBytes(m_trashHome.filePath(u"Trash/files/"_s + copy)), QByteArray("\"theirs\"\r\n"));
    QCOMPARE(in<QListWidget>(u"VersionViewer"_s, u"versions"_s)->count(), 0);
    QVERIFY(!in<QWidget>(u"DailyMemo"_s, u"versionLine"_s)->isVisible());
    QCOMPARE(fileBytes(july12), storedMine);
    QTRY_COMPARE(cell(cell12)->versionCount(), 0);
}

void TestMemoVersionsWindow::todoShowsItsVersions()
{
    writeBytes(u"todo.dat"_s, "#2005-07-13#,\"mine\"\r\n");
    writeBytes(u"todo.sync-conflict-20050713-100000-ABCDEF7.dat"_s, "#2005-07-13#,\"theirs\"\r\n");
    m_main = std::make_unique<Main>([] { return today; });
    m_main->Form_Load();
    m_main->Command6_Click();
    auto *line = in<QLabel>(u"Todo"_s, u"versionCount"_s);
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), u"別の版があります（1 件）"_s);
    QTest::mouseClick(in<QPushButton>(u"Todo"_s, u"showVersions"_s), Qt::LeftButton);
    QCOMPARE(in<QPlainTextEdit>(u"VersionViewer"_s, u"versionText"_s)->toPlainText(), u"theirs"_s);
    QTest::mouseClick(in<QPushButton>(u"VersionViewer"_s, u"appendVersion"_s), Qt::LeftButton);
    QCOMPARE(in<QPlainTextEdit>(u"Todo"_s, u"Text1"_s)->toPlainText(), u"mine\ntheirs"_s);
}

QTEST_MAIN(TestMemoVersionsWindow)
#include "tst_memo_versions_window.moc"
