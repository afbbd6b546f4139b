#pragma once

class QWidget;

namespace mbp {

// Keeps the title bar of a window whose title is empty empty. Qt never hands the window system
// an empty title: on X11 it writes the program's name into _NET_WM_NAME instead (WM_NAME keeps
// the empty title), and a window manager that finds an empty name shows "Unnamed Window" or
// the like in its place. So once the window exists, and whenever Qt may have written its title
// again, its _NET_WM_NAME is made a single blank, which title bars show as nothing.
// windowTitle() stays empty. Elsewhere than on X11 it does nothing.
void keepTitleBarBlank(QWidget *window);

} // namespace mbp
