#include "memo_folder_here.h"
#include "daily_memo_file.h"
#include "memo_overview.h"

#include "day_memo_reading.h"
#include "file_bytes.h"
#include "require.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mbp;

// Every listing of a directory begins here: the test program's own opendir counts them on the
// way to the C library's.
static int directoriesOpened = 0;
extern "C" DIR *opendir(const char *name)
{
    ++directoriesOpened;
    using Open = DIR *(*)(const char *);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "opendir"));
    return real(name);
}

namespace {

// Ten years of daily memos, each day's first line naming its date, up to the last day of 2026.
const QDate FirstMemo(2017, 1, 1);
const QDate LastMemo(2026, 12, 31);

QString memoLineOf(QDate day)
{
    return day.toString(u"'memo of' yyyy-MM-dd"_s);
}

void writeTenYearsOfMemos()
{
    for (QDate day = FirstMemo; day <= LastMemo; day = day.addDays(1)) {
        const QByteArray memo = '"' + memoLineOf(day).toLatin1() + "\r\nmore\"\r\n";
        MBP_REQUIRE(writeBytes(MemoFolder::dayMemoName(day.year(), day.month(), day.day()), memo));
    }
}

// What the folder of writeTenYearsOfMemos holds for month m of year y.
QMap<int, QString> tenYearsLinesOf(int y, int m)
{
    QMap<int, QString> lines;
    for (QDate day(y, m, 1); day.month() == m; day = day.addDays(1))
        if (day >= FirstMemo && day <= LastMemo)
            lines.insert(day.day(), memoLineOf(day));
    return lines;
}

// Bytes the heap holds for the program right now.
qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// A day memo's name without ".dat", which its versions' names begin with.
QString stemOfDay(int y, int m, int d)
{
    QString name = memoOf(y, m, d);
    name.chop(4);
    return name;
}

} // namespace

class TestMemoOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void overviewSeesEveryChange_data();
    void overviewSeesEveryChange();
    void unchangedDirectoryIsNotReadAgain();
    void monthFoundByNameAmongThousandsOfFiles_data();
    void monthFoundByNameAmongThousandsOfFiles();
    void versionsOfEveryMonthFromOneListing();
    void keepsNothingOfTheFoldersMemos();

private:
    std::optional<ScratchFolder> scratch;
};

// The memo files live in the working directory, as in the program.
void TestMemoOverview::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoOverview::cleanup()
{
    scratch.reset();
}

void TestMemoOverview::overviewSeesEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("day13"); // first line of the 13th afterwards; empty: none
    QTest::addColumn<QString>("day14");

    // clang-format off
    QTest::newRow("nothing")                << "nothing"         << "aaaa" << "";
    QTest::newRow("rewritten in place")     << "rewrite"         << "bbbb" << "";
    QTest::newRow("emptied in place")       << "truncate"        << ""     << "";
    QTest::newRow("another day created")    << "create"          << "aaaa" << "new";
    QTest::newRow("removed")                << "remove"          << ""     << "";
    QTest::newRow("renamed away")           << "rename away"     << ""     << "";
    QTest::newRow("renamed into place")     << "rename in"       << "aaaa" << "moved";
    QTest::newRow("moved in from elsewhere") << "move in"        << "aaaa" << "moved";
    QTest::newRow("replaced by a FIFO")     << "fifo"            << ""     << "";
    QTest::newRow("saved by the program")   << "save"            << "saved" << "";
    // The calendar's folder is taken when it starts; the working directory plays no part.
    QTest::newRow("other working directory") << "chdir"          << "aaaa"      << "";
    // clang-format on
}

// What the overview keeps must never hide a change, however soon after the last look it comes.
void TestMemoOverview::overviewSeesEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QString, day13);
    QFETCH(QString, day14);

    const QString file13 = memoOf(2026, 12, 13);
    MBP_REQUIRE(writeBytes(file13, "\"aaaa\"\r\n"));
    MemoOverview overview(hereFolder());
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{{13, u"aaaa"_s}}));

    QTemporaryDir other;
    if (change == u"rewrite"_s || change == u"truncate"_s) {
        QFile file(file13); // the same file, so the directory itself does not change
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (change == u"truncate"_s)
            QVERIFY(file.resize(0));
        else
            QCOMPARE(file.write("\"bbbb\""), 6);
    } else if (change == u"create"_s) {
        MBP_REQUIRE(writeBytes(memoOf(2026, 12, 14), "\"new\"\r\n"));
    } else if (change == u"remove"_s) {
        QVERIFY(QFile::remove(file13));
    } else if (change == u"rename away"_s) {
        QVERIFY(QFile::rename(file13, file13 + u".old"_s));
    } else if (change == u"rename in"_s) {
        MBP_REQUIRE(writeBytes(u"incoming"_s, "\"moved\"\r\n"));
        QVERIFY(QFile::rename(u"incoming"_s, memoOf(2026, 12, 14)));
    } else if (change == u"move in"_s) {
        // Made in another folder, so this one sees nothing but the move's arrival.
        MBP_REQUIRE(writeBytes(other.filePath(u"incoming"_s), "\"moved\"\r\n"));
        QCOMPARE(::rename(QFile::encodeName(other.filePath(u"incoming"_s)).constData(),
                          QFile::encodeName(memoOf(2026, 12, 14)).constData()),
                 0);
    } else if (change == u"fifo"_s) {
        QVERIFY(QFile::remove(file13));
        QCOMPARE(::mkfifo(QFile::encodeName(file13).constData(), 0600), 0);
    } else if (change == u"save"_s) {
        DailyMemoFile memo(2026, 12, 13, hereFolder());
        memo.load();
        QVERIFY(!memo.save(u"saved"_s));
    } else if (change == u"chdir"_s) {
        QVERIFY(QDir::setCurrent(other.path()));
        MBP_REQUIRE(writeBytes(file13, "\"elsewhere\"\r\n"));
    }

    QMap<int, QString> expected;
    if (!day13.isEmpty())
        expected.insert(13, day13);
    if (!day14.isEmpty())
        expected.insert(14, day14);
    QCOMPARE(overview.firstLines(2026, 12), expected);
}

// The point of keeping: a month drawn again while nothing changed reads no memo at all.
void TestMemoOverview::unchangedDirectoryIsNotReadAgain()
{
    const QByteArray memo = "\"memo\r\n" + QByteArray(200, 'x') + "\"\r\n";
    for (int d = 1; d <= 31; ++d)
        MBP_REQUIRE(writeBytes(memoOf(2026, 12, d), memo));
    MemoOverview overview(hereFolder());
    QCOMPARE(overview.firstLines(2026, 12).size(), 31);
    QCOMPARE(overview.firstLines(2026, 11).size(), 0);

    const qint64 before = bytesReadSoFar();
    QCOMPARE(overview.firstLines(2026, 12).size(), 31);
    const qint64 after = bytesReadSoFar();
    // Only /proc/self/io's own few lines, far less than one memo's head.
    QVERIFY2(after - before < 200, qPrintable(u"%1 bytes read"_s.arg(after - before)));
}

void TestMemoOverview::monthFoundByNameAmongThousandsOfFiles_data()
{
    QTest::addColumn<QList<int>>("before"); // months asked for first, as y * 100 + m
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<bool>("kept"); // through a MemoOverview, else memoFirstLines

    // clang-format off
    QTest::newRow("shown month")                  << QList<int>{}               << 2026 << 12 << false;
    QTest::newRow("shown month, kept")            << QList<int>{}               << 2026 << 12 << true;
    QTest::newRow("month navigated to after start") << QList<int>{202612}       << 2021 << 3  << true;
    QTest::newRow("leap February")                << QList<int>{202612, 202403} << 2024 << 2  << true;
    QTest::newRow("first month of the memos")     << QList<int>{202612}         << 2017 << 1  << true;
    QTest::newRow("month before any memo")        << QList<int>{202612}         << 2016 << 12 << true;
    // clang-format on
}

// Of the thousands of files in the folder only the month's names are looked up: no listing.
void TestMemoOverview::monthFoundByNameAmongThousandsOfFiles()
{
    QFETCH(QList<int>, before);
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(bool, kept);

    writeTenYearsOfMemos();
    // Other files among them: versions, a temporary, the to-do memo, a month's name cut short.
    MBP_REQUIRE(writeBytes(stemOfDay(y, m, 2) + u".conflict.dat"_s, "\"theirs\"\r\n"));
    MBP_REQUIRE(writeBytes(u"."_s + memoOf(2026, 12, 3) + u".saving-a1B2c3"_s, "\"half\"\r\n"));
    MBP_REQUIRE(writeBytes(u"todo.dat"_s, "#2026-12-13#,\"todo\"\r\n"));
    const QString month = memoOf(y, m, 1);
    MBP_REQUIRE(writeBytes(month.left(month.indexOf(u'月') + 1) + u".dat"_s, "\"not a day\"\r\n"));

    MemoOverview overview(hereFolder());
    for (int month : before)
        QVERIFY(!overview.firstLines(month / 100, month % 100).isEmpty());
    const int listingsBefore = directoriesOpened;
    const QMap<int, QString> lines = kept ? overview.firstLines(y, m) : memoFirstLines(y, m, hereFolder());
    QCOMPARE(lines, tenYearsLinesOf(y, m));
    QCOMPARE(directoriesOpened - listingsBefore, 0);
}

// The versions' names cannot be guessed: one listing finds them for every month, so that going
// to another month lists nothing again until the folder changes.
void TestMemoOverview::versionsOfEveryMonthFromOneListing()
{
    writeTenYearsOfMemos();
    MBP_REQUIRE(writeBytes(stemOfDay(2026, 12, 13) + u".conflict.dat"_s, "\"a\"\r\n"));
    MBP_REQUIRE(writeBytes(stemOfDay(2026, 12, 13) + u".recovered.txt"_s, "b"));
    writeBytes(stemOfDay(2019, 2, 28) + u".sync-conflict-20190228-101530-ABCDEF7.dat"_s,
               "\"c\"\r\n");
    MBP_REQUIRE(writeBytes(stemOfDay(2019, 2, 28) + u".conflict.dat.bak"_s, "\"not a version\"\r\n"));
    QVERIFY(QDir().mkdir(stemOfDay(2019, 2, 27) + u".conflict.dat"_s)); // nobody's version

    MemoOverview overview(hereFolder());
    int listings = directoriesOpened;
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{{13, 2}}));
    QCOMPARE(directoriesOpened - listings, 1);
    listings = directoriesOpened;
    QCOMPARE(overview.versionCounts(2019, 2), (QMap<int, int>{{28, 1}}));
    QCOMPARE(overview.versionCounts(2026, 11), (QMap<int, int>{}));
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{{13, 2}}));
    QCOMPARE(directoriesOpened - listings, 0);
    QCOMPARE(memoVersionCounts(2019, 2, hereFolder()), (QMap<int, int>{{28, 1}}));

    // A version arriving is seen at the next call, through a listing of its own.
    MBP_REQUIRE(writeBytes(stemOfDay(2019, 2, 28) + u".conflict.dat"_s, "\"d\"\r\n"));
    QCOMPARE(overview.versionCounts(2019, 2), (QMap<int, int>{{28, 2}}));
}

// The memory an overview holds grows with the months asked for, never with the folder: after
// a look at a folder of ten years of memos it holds a few kilobytes.
void TestMemoOverview::keepsNothingOfTheFoldersMemos()
{
    writeTenYearsOfMemos();
    {
        MemoOverview warmUp(hereFolder()); // what the first call of all sets up once, for any overview
        warmUp.firstLines(2026, 12);
        warmUp.versionCounts(2026, 12);
    }
    const qint64 before = heapInUse();
    MemoOverview overview(hereFolder());
    QCOMPARE(overview.firstLines(2026, 12).size(), 31);
    QCOMPARE(overview.firstLines(2026, 11).size(), 30);
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{}));
    const qint64 held = heapInUse() - before;
    // The names of the folder's files alone would take some 250 kB.
    QVERIFY2(held < 32 * 1024, qPrintable(u"%1 bytes held"_s.arg(held)));
}

QTEST_GUILESS_MAIN(TestMemoOverview)
#include "tst_memo_overview.moc"
