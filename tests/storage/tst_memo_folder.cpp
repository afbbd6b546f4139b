#include "daily_memo_file.h"
#include "memo_folder.h"
#include "memo_overview.h"
#include "window_position_file.h"

#include "file_bytes.h"
#include "require.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace mbp;
using namespace Qt::StringLiterals;

class TestMemoFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void memoNames_data();
    void memoNames();
    void listingTellsRegularFiles();
    void folderMadeAgainIsUsedAgain();
    void changesAreToldOnceTheFolderIsQuiet();
    void watchMayWaitUntilFollowed();

private:
    std::optional<ScratchFolder> scratch;
};

void TestMemoFolder::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoFolder::cleanup()
{
    scratch.reset();
}

void TestMemoFolder::memoNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("memo");    // the day whose memo it is
    QTest::addColumn<QDate>("version"); // the day whose memo it may be a version of

    const QDate none;
    const QDate july12(2005, 7, 12);
    // clang-format off
    QTest::newRow("July 12th 2005")  << " 2005年 7月 12日の予定.dat"           << july12            << none;
    QTest::newRow("December 1st")    << " 2005年 12月 1日の予定.dat"           << QDate(2005, 12, 1) << none;
    QTest::newRow("year 100")        << " 100年 1月 1日の予定.dat"             << QDate(100, 1, 1)   << none;
    QTest::newRow("leap day")        << " 2024年 2月 29日の予定.dat"           << QDate(2024, 2, 29) << none;
    QTest::newRow("no such day")     << " 2023年 2月 29日の予定.dat"           << none              << none;
    QTest::newRow("leading zeros")   << " 2005年 07月 12日の予定.dat"          << none              << none;
    QTest::newRow("no blanks")       << "2005年7月12日の予定.dat"              << none              << none;
    QTest::newRow("month 13")        << " 2005年 13月 1日の予定.dat"           << none              << none;
    QTest::newRow("conflict copy")   << " 2005年 7月 12日の予定.conflict.dat"  << none              << july12;
    QTest::newRow("recovery file")   << " 2005年 7月 12日の予定.recovered.txt" << none              << july12;
    QTest::newRow("to-do file")      << "todo.dat"                            << none              << none;
    QTest::newRow("position file")   << "mossbirchpad.ini"                    << none              << none;
    // clang-format on
}

// The one place that tells a day's memo, and its versions, by the file's name.
void TestMemoFolder::memoNames()
{
    QFETCH(QString, name);
    QFETCH(QDate, memo);
    QFETCH(QDate, version);
    QCOMPARE(MemoFolder::dayOfMemoName(name).value_or(QDate()), memo);
    const QByteArray bytes = QFile::encodeName(name);
    QCOMPARE(MemoFolder::dayOfVersionName(bytes).value_or(QDate()), version);
    if (memo.isValid())
        QCOMPARE(MemoFolder::dayMemoName(memo.year(), memo.month(), memo.day()), name);
}

// A memo or a version is a regular file, or a link to one; whatever else stands by such a name
// is nobody's memo.
void TestMemoFolder::listingTellsRegularFiles()
{
    MBP_REQUIRE(writeBytes(u"file"_s, "x"));
    QVERIFY(QDir().mkdir(u"folder"_s));
    QCOMPARE(::mkfifo("fifo", 0600), 0);
    QVERIFY(QFile::link(u"file"_s, u"link to file"_s));
    QVERIFY(QFile::link(u"folder"_s, u"link to folder"_s));
    QVERIFY(QFile::link(u"nowhere"_s, u"dangling link"_s));

    const MemoFolder folder(u"."_s);
    QCOMPARE(folder.path(), QDir::currentPath());
    QMap<QString, bool> regular;
    QVERIFY(folder.list([&](const FolderEntry &entry) {
        regular.insert(QFile::decodeName(entry.name().toByteArray()), entry.isRegularFile());
    }));
    const QMap<QString, bool> expected = {
        {u"file"_s, true},          {u"folder"_s, false},         {u"fifo"_s, false},
        {u"link to file"_s, true},  {u"link to folder"_s, false}, {u"dangling link"_s, false}};
    QCOMPARE(regular, expected);
    QVERIFY(!MemoFolder(u"missing"_s).list([](const FolderEntry &) {}));
}

// A sync tool or a restore removes the folder and makes it again while the calendar runs: the
// path taken at start names the new folder, whatever the working directory still points at,
// and the new folder is the one watched.
void TestMemoFolder::folderMadeAgainIsUsedAgain()
{
    const QString path = scratch->filePath(u"calendar"_s);
    QVERIFY(QDir().mkdir(path));
    QVERIFY(QDir::setCurrent(path));
    MemoFolder folder(u"."_s); // as the program takes its working directory at start
    QCOMPARE(folder.path(), path);
    const QString memo13 = MemoFolder::dayMemoName(2026, 12, 13);
    MBP_REQUIRE(writeBytes(folder.filePath(memo13), "\"aaaa\"\r\n"));
    MemoOverview overview(folder);
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{{13, u"aaaa"_s}}));

    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(QDir().mkdir(path));
    MBP_REQUIRE(writeBytes(path + u'/' + MemoFolder::dayMemoName(2026, 12, 14), "\"again\"\r\n"));
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{{14, u"again"_s}}));

    // Every owner of a file writes into the folder now at the path.
    const WindowPositionFile position(folder);
    const QString error = position.save(4710, 3360);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(fileBytes(path + u"/mossbirchpad.ini"_s), QByteArray("4710,3360\r\n"));
    DailyMemoFile day(2026, 12, 15, folder);
    day.load();
    QVERIFY(!day.save(u"later"_s));
    QCOMPARE(fileBytes(path + u'/' + MemoFolder::dayMemoName(2026, 12, 15)),
             QByteArray("\"later\"\r\n"));
    // And what changes there is seen.
    QCOMPARE(overview.firstLines(2026, 12),
             (QMap<int, QString>{{14, u"again"_s}, {15, u"later"_s}}));
}

// A sync engine writes, removes and renames a few files for each one it brings: the calendar
// hears of it once, when the folder has been quiet for a moment, and again for the next change.
void TestMemoFolder::changesAreToldOnceTheFolderIsQuiet()
{
    MemoFolder folder(scratch->path());
    QSignalSpy changed(&folder, &MemoFolder::changed);
    folder.followChanges();
    MBP_REQUIRE(writeBytes(u".syncthing.a.tmp"_s, "\"a\"\r\n"));
    QVERIFY(QFile::rename(u".syncthing.a.tmp"_s, MemoFolder::dayMemoName(2026, 12, 13)));
    MBP_REQUIRE(writeBytes(u"b"_s, "b"));
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);
    const quint64 seen = folder.changeCount();
    QCOMPARE(folder.changeCount(), seen); // nothing happened since

    QVERIFY(QFile::remove(u"b"_s));
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 2);
    QVERIFY(folder.changeCount() != seen);
}

// The calendar's start has no time for the watch: until it follows the folder, nothing seen
// there is kept, and from then on what is seen holds until something changes.
void TestMemoFolder::watchMayWaitUntilFollowed()
{
    MemoFolder folder(scratch->path(), MemoFolder::Watch::WhenFollowed);
    const quint64 first = folder.changeCount();
    QVERIFY(folder.changeCount() != first);
    folder.followChanges();
    const quint64 followed = folder.changeCount();
    QCOMPARE(folder.changeCount(), followed);
    MBP_REQUIRE(writeBytes(u"a"_s, "a"));
    QVERIFY(folder.changeCount() != followed);
}

QTEST_GUILESS_MAIN(TestMemoFolder)
#include "tst_memo_folder.moc"
