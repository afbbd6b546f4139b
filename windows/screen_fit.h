#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace mbp {

// Where windows may lie on the screens, worked out on plain rectangles (the screens' available
// geometries, logical pixels) so that any arrangement of monitors can be tried.

// The top of a frame that the user takes hold of to move the window.
constexpr int TitleBarHeight = 20;
// How much of the title bar must show for the user to take hold of it.
constexpr int TitleBarGrip = 20;

// Where frame lies wholly on a screen: where it is when it already does; else moved the least
// way onto the screen it overlaps most, or the nearest one when it overlaps none. A frame
// larger than that screen keeps its top left corner on it. Without screens, where it is.
QPoint fullyOnScreen(const QRect &frame, const QList<QRect> &screens);

// Whether at least TitleBarGrip pixels of the title bar (the top TitleBarHeight pixels of
// frame), in its whole height, lie on one screen.
bool titleBarReachable(const QRect &frame, const QList<QRect> &screens);

// Where the calendar opens at a stored frame: there while its title bar can be reached, else
// wholly on the nearest screen.
QPoint rescuedPosition(const QRect &frame, const QList<QRect> &screens);

// The available geometry of every screen, the primary first.
QList<QRect> availableScreenRects();

// Moves a memo window that is about to open at its designed geometry onto a screen, when the
// design does not lie wholly on one. Its frame is not known before it is shown, so a title bar
// above the client area is assumed.
void openOnScreen(QWidget *window);

} // namespace mbp
