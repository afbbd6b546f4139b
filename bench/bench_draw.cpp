#include "calendar_window.h"
#include "daily_memo_file.h"
#include "memo_overview.h"
#include "month_grid.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace mbp;

// How long one month takes to draw: the grid alone, and the grid copied into the window, in an
// empty working directory and in one that holds a year of day memos.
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
};

void BenchDraw::initTestCase()
{
    startDir = QDir::currentPath();
    QVERIFY(emptyDir.isValid() && yearDir.isValid());
    QVERIFY(QDir::setCurrent(yearDir.path()));
    // 366 days from 1 January 2009, each with a memo of a few lines as people write them.
    const QString memo = QStringLiteral("10時 歯医者\n買い物: 牛乳、卵、パン\n田中さんに電話する");
    for (QDate day(2009, 1, 1); day <= QDate(2010, 1, 1); day = day.addDays(1)) {
        DailyMemoFile file(day.year(), day.month(), day.day());
        QVERIFY(!file.save(memo));
    }
    QCOMPARE(QDir().entryList(QDir::Files).size(), 366);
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
    QTest::addColumn<bool>("memos");
    QTest::newRow("August, empty directory") << 8 << false;
    QTest::newRow("August, 366 memos") << 8 << true;
    QTest::newRow("September, empty directory") << 9 << false;
    QTest::newRow("September, 366 memos") << 9 << true;
}

void BenchDraw::window()
{
    QFETCH(int, m);
    QFETCH(bool, memos);
    QVERIFY(QDir::setCurrent(memos ? yearDir.path() : emptyDir.path()));
    Main w([] { return QDate(2009, 9, 1); });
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
    QTest::addColumn<bool>("memos");
    QTest::addColumn<bool>("kept");
    QTest::newRow("listed and read, empty directory") << false << false;
    QTest::newRow("listed and read, 366 memos") << true << false;
    QTest::newRow("kept, 366 memos") << true << true;
}

// What the window adds to a draw for the memos: one listing and a month of memo heads on every
// call, or what the window's overview keeps while the directory does not change.
void BenchDraw::memoLines()
{
    QFETCH(bool, memos);
    QFETCH(bool, kept);
    QVERIFY(QDir::setCurrent(memos ? yearDir.path() : emptyDir.path()));
    MemoOverview overview;
    if (kept) {
        overview.firstLines(2009, 7);
        overview.firstLines(2009, 8);
    }
    int i = 0;
    qsizetype found = 0;
    QBENCHMARK
    {
        const int m = (i++ % 2) ? 8 : 7;
        found = kept ? overview.firstLines(2009, m).size() : memoFirstLines(2009, m).size();
    }
    QCOMPARE(found, memos ? 31 : 0);
}

QTEST_MAIN(BenchDraw)
#include "bench_draw.moc"
