/*
 * Chooses where a window frame may stand on a set of screen rectangles: fullyOnScreen leaves a
 * frame lying wholly on one screen and otherwise clamps it, axis by axis, into the screen it
 * overlaps most or lies nearest. rescuedPosition moves a stored frame only when its title bar
 * cannot be grabbed, and openOnScreen applies fullyOnScreen to the live screens.
 */
#include "screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace mbp {

namespace {

// Squared distance between two rectangles that do not meet; 0 when they do.
qint64 gap(const QRect &a, const QRect &b)
{
    // QRect::right() is left() + width() - 1, so rectangles that only touch give 1, and x spans
    // 0..9 and 20..29 give dx 11.
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

qint64 area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// The screen frame overlaps most, or the nearest one; the first of equals.
const QRect &nearestScreen(const QRect &frame, const QList<QRect> &screens)
{
    const QRect *best = &screens.front();
    // Starting below any overlap lets the first screen win the first round; front() needs screens
    // to hold at least one rectangle.
    qint64 bestOverlap = -1;
    qint64 bestGap = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        const qint64 overlap = area(frame & screen);
        const qint64 distance = overlap > 0 ? 0 : gap(frame, screen);
        // Strict comparisons keep the first of equals, and distance decides only while every
        // screen so far misses the frame.
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestGap)) {
            best = &screen;
            bestOverlap = overlap;
            bestGap = distance;
        }
    }
    return *best;
}

// The position along one axis closest to pos at which size fits into [start, start + extent).
int clampInto(int pos, int size, int start, int extent)
{
    if (size >= extent)
        return start;
    // For example, pos 900, size 300, start 0 and extent 1000 give clamp(900, 0, 700) = 700.
    return std::clamp(pos, start, start + extent - size);
}

} // namespace

QPoint fullyOnScreen(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    for (const QRect &screen : screens)
        if (screen.contains(frame))
            return frame.topLeft();
    const QRect &screen = nearestScreen(frame, screens);
    return QPoint(clampInto(frame.x(), frame.width(), screen.x(), screen.width()),
                  clampInto(frame.y(), frame.height(), screen.y(), screen.height()));
}

bool titleBarReachable(const QRect &frame, const QList<QRect> &screens)
{
    const QRect titleBar(frame.x(), frame.y(), frame.width(),
                         std::min(TitleBarHeight, frame.height()));
    // A bar 400 wide with only 10 pixels on any screen fails the 20-pixel grip, and so does one
    // whose top rows lie off every screen.
    return std::any_of(screens.begin(), screens.end(), [&](const QRect &screen) {
        const QRect shown = titleBar & screen;
        return shown.width() >= std::min(TitleBarGrip, titleBar.width()) &&
               shown.height() == titleBar.height();
    });
}

QPoint rescuedPosition(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty() || titleBarReachable(frame, screens))
        return frame.topLeft();
    return fullyOnScreen(frame, screens);
}

QList<QRect> availableScreenRects()
{
    QList<QRect> rects;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        rects.append(primary->availableGeometry());
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        if (screen != QGuiApplication::primaryScreen())
            rects.append(screen->availableGeometry());
    return rects;
}

void openOnScreen(QWidget *window)
{
    // geometry() excludes the frame, so a title bar is assumed above it; the shift found for that
    // outer rectangle is then applied to geometry().
    const QRect outer = window->geometry().adjusted(0, -TitleBarHeight, 0, 0);
    const QPoint to = fullyOnScreen(outer, availableScreenRects());
    if (to != outer.topLeft())
        window->setGeometry(window->geometry().translated(to - outer.topLeft()));
}

} // namespace mbp
