/*
 * Checks two placement functions on made-up lists of available screen geometries. rescuedPosition
 * moves a frame only as far as needed to leave its title bar reachable. fullyOnScreen moves a
 * frame so that all of it lies on one screen. Each row gives a frame, the screens and the expected
 * top-left corner. With no screens, both functions leave the frame where it is.
 */
#include "screen_fit.h"

#include <QTest>

using namespace mbp;

// Where windows go, on made-up arrangements of screens (available geometries).
class TestScreenFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rescuedPosition_data();
    void rescuedPosition();
    void fullyOnScreen_data();
    void fullyOnScreen();
};

namespace {

const QRect hd(0, 0, 1280, 1024);
const QRect wideRight(1280, 0, 1920, 1080);    // taller, to the right of hd
const QRect left(-1280, 0, 1280, 1024);        // to the left of the origin
const QSize calendar(95, 84 + TitleBarHeight); // the calendar's frame before it is known

// Places a frame of the given size, by default the calendar's, at (x, y).
QRect at(int x, int y, QSize size = calendar)
{
    return QRect(QPoint(x, y), size);
}

} // namespace

void TestScreenFit::rescuedPosition_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("position");

    using Screens = QList<QRect>;
    // clang-format off
    QTest::newRow("on the screen")                 << at(100, 100)     << Screens{hd} << QPoint(100, 100);
    // Only 1 px lies on hd, so the frame goes to the bottom-right corner: 1185 is 1280 minus the
    // width of 95, and 920 puts its bottom on 1024.
    QTest::newRow("stored 19185,15345: 1 px")      << at(1279, 1023)   << Screens{hd} << QPoint(1185, 920);
    QTest::newRow("9 x 10 px sliver")              << at(1271, 1014)   << Screens{hd} << QPoint(1185, 920);
    // 1280 - 1261 leaves 19 px of title bar on screen, too few, so only x moves, to 1185; at 1260
    // the 20 px are enough and nothing moves.
    QTest::newRow("19 px of title bar, right")     << at(1261, 100)    << Screens{hd} << QPoint(1185, 100);
    QTest::newRow("20 px of title bar, right")     << at(1260, 100)    << Screens{hd} << QPoint(1260, 100);
    // On the left, -76 + 95 leaves 19 px, which moves the frame to x 0; -75 leaves 20 px and it
    // stays.
    QTest::newRow("19 px of title bar, left")      << at(-76, 100)     << Screens{hd} << QPoint(0, 100);
    QTest::newRow("20 px of title bar, left")      << at(-75, 100)     << Screens{hd} << QPoint(-75, 100);
    // The title bar may not start above the screen, even by 1 px, so y is pulled to 0.
    QTest::newRow("title bar 1 px above")          << at(100, -1)      << Screens{hd} << QPoint(100, 0);
    // At 1004 the full 20 px of title bar height show above 1024 and the frame stays; at 1005 it
    // is lifted to 920.
    QTest::newRow("title bar at the bottom")       << at(100, 1004)    << Screens{hd} << QPoint(100, 1004);
    QTest::newRow("title bar 1 px below")          << at(100, 1005)    << Screens{hd} << QPoint(100, 920);
    QTest::newRow("far off every screen")          << at(20000, 2000)  << Screens{hd} << QPoint(1185, 920);
    QTest::newRow("over the seam of two screens")  << at(1270, 100)    << Screens{hd, wideRight} << QPoint(1270, 100);
    // x 1500 lies only over wideRight, which reaches down to 1080, so at 1040 the title bar still
    // shows.
    QTest::newRow("below the shorter screen")      << at(1500, 1040)   << Screens{hd, wideRight} << QPoint(1500, 1040);
    // This spot lies under hd and left of wideRight, on neither screen, so the frame rises back
    // onto hd.
    QTest::newRow("in the corner under hd")        << at(100, 1030)    << Screens{hd, wideRight} << QPoint(100, 920);
    // 10 px lie on hd and 85 on the second screen, so the frame goes onto the second one, at x
    // 1280.
    QTest::newRow("onto the screen it covers most") << at(1270, 1010)  << Screens{hd, QRect(1280, 0, 1280, 1024)} << QPoint(1280, 920);
    // The frame ends 625 px left of the left screen, which starts at -1280, so x is clamped to
    // -1280 and y is kept.
    QTest::newRow("onto the nearest screen")       << at(-2000, 50)    << Screens{hd, left} << QPoint(-1280, 50);
    QTest::newRow("monitor gone, left of it")      << at(-1000, 300)   << Screens{hd} << QPoint(0, 300);
    QTest::newRow("no screens")                    << at(-1000, 300)   << Screens{} << QPoint(-1000, 300);
    // clang-format on
}

void TestScreenFit::rescuedPosition()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, position);

    QCOMPARE(mbp::rescuedPosition(frame, screens), position);
    // Where it ends up, the title bar can always be reached.
    if (!screens.isEmpty())
        QVERIFY(titleBarReachable(QRect(position, frame.size()), screens));
}

void TestScreenFit::fullyOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("position");

    using Screens = QList<QRect>;
    const QRect half(0, 0, 640, 512); // 1280 x 1024 at a device pixel ratio of 2
    // Like the calendar's, these sizes add the title bar to the client height.
    const QSize todo(347, 275 + TitleBarHeight);
    const QSize daily(408, 269 + TitleBarHeight);
    // clang-format off
    QTest::newRow("to-do, designed place")      << at(671, 10, todo)   << Screens{hd}   << QPoint(671, 10);
    // The half-size screen is 640 wide, so 640 - 347 gives 293, moving the frame left just enough.
    QTest::newRow("to-do at 2x")                << at(671, 10, todo)   << Screens{half} << QPoint(293, 10);
    // 224 + 408 = 632 still fits within 640, so nothing moves.
    QTest::newRow("day memo at 2x, still fits") << at(224, 169, daily) << Screens{half} << QPoint(224, 169);
    // 408 is wider than the 400 px screen, so the left edge is kept at 0; y 11 brings the frame's
    // bottom to 300.
    QTest::newRow("day memo, screen too small") << at(224, 169, daily) << Screens{QRect(0, 0, 400, 300)} << QPoint(0, 11);
    QTest::newRow("partly above the screen")    << at(100, -5, todo)   << Screens{hd}   << QPoint(100, 0);
    // Of the frame's 347 px, 80 lie on hd and 267 on wideRight, so it moves wholly onto wideRight
    // at 1280.
    QTest::newRow("partly on two screens")      << at(1200, 10, todo)  << Screens{hd, wideRight} << QPoint(1280, 10);
    QTest::newRow("wholly on the second screen") << at(1300, 10, todo) << Screens{hd, wideRight} << QPoint(1300, 10);
    // Here 100 px lie on the left screen and 247 on hd, so the frame moves to hd's edge, x 0.
    QTest::newRow("more on the right screen")   << at(-100, 10, todo)  << Screens{left, hd} << QPoint(0, 10);
    // Here 250 px lie on the left screen and 97 on hd, so its right edge goes to 0; with the list
    // order swapped, the order does not decide.
    QTest::newRow("more on the left screen")    << at(-250, 10, todo)  << Screens{hd, left} << QPoint(-347, 10);
    QTest::newRow("no screens")                 << at(5000, 10, todo)  << Screens{} << QPoint(5000, 10);
    // clang-format on
}

void TestScreenFit::fullyOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, position);

    QCOMPARE(mbp::fullyOnScreen(frame, screens), position);
}

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screen_fit.moc"
