#include "first_paint.h"

#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace mbp;

// Today's memo notice waits for the calendar's first paint: nothing may run before the window
// is on the screen, and nothing runs twice when the window paints again.
class TestFirstPaint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOnceAfterTheFirstPaint();
    void runsOnceWhenExposedBeforeThePaint();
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

// The versions' corner marks are drawn when the window is exposed: in its very first paint,
// never after it.
void TestFirstPaint::runsOnceWhenExposedBeforeThePaint()
{
    QWidget window;
    window.resize(95, 84);
    int runs = 0;
    bool paintedBeforeTheRun = true;
    QString firstPaintSaw;
    int paints = 0;
    struct PaintWatch : QObject {
        QWidget *window;
        int *count;
        QString *first;
        PaintWatch(QWidget *w, int *c, QString *f) : window(w), count(c), first(f) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && ++*count == 1)
                *first = window->windowIconText();
            return false;
        }
    } watch(&window, &paints, &firstPaintSaw);
    window.installEventFilter(&watch);

    window.show();
    new WhenFirstExposed(&window, [&] {
        ++runs;
        paintedBeforeTheRun = paints > 0;
        window.setWindowIconText(u"changed when exposed"_s);
    });
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(paints > 0);
    QCOMPARE(runs, 1);
    QVERIFY(!paintedBeforeTheRun);
    QCOMPARE(firstPaintSaw, u"changed when exposed"_s);

    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QCOMPARE(runs, 1);
}

QTEST_MAIN(TestFirstPaint)
#include "tst_first_paint.moc"
