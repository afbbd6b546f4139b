#include "first_paint.h"

#include <QTest>
#include <QWidget>

using namespace mbp;

// Today's memo notice waits for the calendar's first paint: nothing may run before the window
// is on the screen, and nothing runs twice when the window paints again.
class TestFirstPaint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnceAfterTheFirstPaint();
};

void TestFirstPaint::runsOnceAfterTheFirstPaint()
{
    QWidget window;
    window.resize(95, 84);
    int runs = 0;
    bool paintedBeforeTheRun = false;
    int paints = 0;
    struct PaintCounter : QObject {
        int *count;
        explicit PaintCounter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    window.installEventFilter(&counter);
    new AfterFirstPaint(&window, [&] {
        ++runs;
        paintedBeforeTheRun = paints > 0;
    });

    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(runs, 0); // not shown, not painted: nothing runs

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(runs, 1);
    QVERIFY(paintedBeforeTheRun);

    window.repaint();
    window.update();
    QTest::qWait(50);
    QVERIFY(paints > 1);
    QCOMPARE(runs, 1);
}

QTEST_MAIN(TestFirstPaint)
#include "tst_first_paint.moc"
