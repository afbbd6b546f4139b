#include "calendar_window.h"
#include "month_grid.h"

#include <QTest>

using namespace mbp;

// How long one month takes to draw: the grid alone, and the grid copied into the window.
class BenchDraw : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grid_data();
    void grid();
    void window_data() { grid_data(); }
    void window();
};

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

void BenchDraw::window()
{
    QFETCH(int, m);
    Main w([] { return QDate(2009, 9, 1); });
    w.Form_Load();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Alternate two months so every cell really changes on each draw.
    int i = 0;
    QBENCHMARK
    {
        w.calender(2009, (i++ % 2) ? m : m - 1);
        QCoreApplication::processEvents(); // includes the repaint
    }
}

QTEST_MAIN(BenchDraw)
#include "bench_draw.moc"
