#include "calendar_window.h"
#include "daily_memo_file.h"
#include "memo_overview.h"
#include "month_grid.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace mbp;

// How long one month takes to draw: the grid alone, and the grid copied into the window, in an
// empty working directory, in one that holds a year of day memos, and in one that holds the
// same year and 50 other versions (conflict copies and the like) of the memos of the summer.
class BenchDraw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { QDir::setCurrent(startDir); }
    void grid_data();
    void grid();
    void window_data();
    void window();
    void memoLines_data();
    void memoLines();

private:
    QString startDir;
    QTemporaryDir emptyDir;
    QTemporaryDir yearDir;
    QTemporaryDir versionsDir;
    QString folder(int kind) const
    {
        return kind == 0 ? emptyDir.path() : kind == 1 ? yearDir.path() : versionsDir.path();
    }
};

void BenchDraw::initTestCase()
{
    startDir = QDir::currentPath();
    QVERIFY(emptyDir.isValid() && yearDir.isValid() && versionsDir.isValid());
    // 366 days from 1 January 2009, each with a memo of a few lines as people write them.
    const QString memo = QStringLiteral("10時 歯医者\n買い物: 牛乳、卵、パン\n田中さんに電話する");
    for (const QString &dir : {yearDir.path(), versionsDir.path()}) {
        QVERIFY(QDir::setCurrent(dir));
        for (QDate day(2009, 1, 1); day <= QDate(2010, 1, 1); day = day.addDays(1)) {
            DailyMemoFile file(day.year(), day.month(), day.day(), MemoFolder(dir));
            QVERIFY(!file.save(memo));
        }
    }
    // 50 other versions, of each kind, on the days from 20 July: the months drawn below.
    const QStringList tails = {
        QStringLiteral(".conflict.dat"),
        QStringLiteral(".recovered.txt"),
        QStringLiteral(".sync-conflict-20090801-101530-ABCDEF7.dat"),
        QStringLiteral(" (conflicted copy 2009-08-01 101530).dat"),
        QStringLiteral(" (Hanako's conflicted copy 2009-08-01).dat"),
    };
    for (int i = 0; i < 50; ++i) {
        const QDate day = QDate(2009, 7, 20).addDays(i);
        const QString stem = MemoFolder::dayMemoName(day.year(), day.month(), day.day()).chopped(4);
        QFile copy(versionsDir.filePath(stem + tails.at(i % tails.size())));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("\"\x97\x5C\x92\xE8\"\r\n");
    }
    QCOMPARE(QDir(yearDir.path()).entryList(QDir::Files).size(), 366);
    QCOMPARE(QDir(versionsDir.path()).entryList(QDir::Files).size(), 416);
}

void BenchDraw::grid_data()
{
    QTest::addColumn<int>("m");
    QTest::newRow("August, no holiday") << 8;
    QTest::newRow("September, four marks") << 9;
}

void BenchDraw::grid()
{
    QFETCH(int, m);
    MonthGrid g;
    QBENCHMARK
    {
        g = calender(2009, m, QDate(2009, 9, 1));
    }
    QCOMPARE(g.cell(QDate(2009, m, 1).dayOfWeek()).text, QStringLiteral("1"));
}

void BenchDraw::window_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("folderKind");
    QTest::newRow("August, empty directory") << 8 << 0;
    QTest::newRow("August, 366 memos") << 8 << 1;
    QTest::newRow("August, 366 memos, 50 versions") << 8 << 2;
    QTest::newRow("September, empty directory") << 9 << 0;
    QTest::newRow("September, 366 memos") << 9 << 1;
    QTest::newRow("September, 366 memos, 50 versions") << 9 << 2;
}

void BenchDraw::window()
{
    QFETCH(int, m);
    QFETCH(int, folderKind);
    QVERIFY(QDir::setCurrent(folder(folderKind)));
    MemoFolder memos(folder(folderKind));
    Main w([] { return QDate(2009, 9, 1); }, memos);
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Alternate two months so every cell really changes on each draw, as when the user goes
    // back and forth; each month has been drawn once before, as at start-up and on the first
    // visit. What a first look at the memos costs is memoLines' part.
    w.calender(2009, m - 1);
    w.calender(2009, m);
    int i = 0;
    QBENCHMARK
    {
        w.calender(2009, (i++ % 2) ? m : m - 1);
        QCoreApplication::processEvents(); // includes the repaint
    }
}

void BenchDraw::memoLines_data()
{
    QTest::addColumn<int>("folderKind");
    QTest::addColumn<bool>("kept");
    QTest::newRow("listed and read, empty directory") << 0 << false;
    QTest::newRow("listed and read, 366 memos") << 1 << false;
    QTest::newRow("listed and read, 366 memos, 50 versions") << 2 << false;
    QTest::newRow("kept, 366 memos") << 1 << true;
    QTest::newRow("kept, 366 memos, 50 versions") << 2 << true;
}

// What the window adds to a draw for the memos and their versions: one listing, a month of
// memo heads and the month's versions on every call, or what the window's overview keeps while
// the directory does not change.
void BenchDraw::memoLines()
{
    QFETCH(int, folderKind);
    QFETCH(bool, kept);
    QVERIFY(QDir::setCurrent(folder(folderKind)));
    MemoFolder memos(folder(folderKind));
    MemoOverview overview(memos);
    if (kept) {
        for (int m : {7, 8}) {
            overview.firstLines(2009, m);
            overview.versionCounts(2009, m);
        }
    }
    int i = 0;
    qsizetype found = 0;
    qsizetype versionDays = 0;
    QBENCHMARK
    {
        const int m = (i++ % 2) ? 8 : 7;
        found = kept ? overview.firstLines(2009, m).size() : memoFirstLines(2009, m, memos).size();
        versionDays = kept ? overview.versionCounts(2009, m).size() : memoVersionCounts(2009, m, memos).size();
    }
    QCOMPARE(found, folderKind == 0 ? 0 : 31);
    // 50 days from 20 July: 12 of them in July, 31 in August.
    QCOMPARE(versionDays, folderKind == 2 ? ((i - 1) % 2 ? 31 : 12) : 0);
}

QTEST_MAIN(BenchDraw)
#include "bench_draw.moc"
