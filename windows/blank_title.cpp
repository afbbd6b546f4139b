#include "blank_title.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace mbp {

namespace {

#if QT_CONFIG(xcb)
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}
#endif

void blankTitleBar(QWidget *window)
{
#if QT_CONFIG(xcb)
    // The QWindow's id, not the widget's: Qt may make the native window anew when showing it
    // and tells only the QWindow.
    QWindow *native = window->windowHandle();
    if (!window->windowTitle().isEmpty() || !native || !native->handle())
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t name = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(native->winId()), name,
                        utf8, 8, 1, " ");
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

class TitleKeeper : public QObject {
public:
    explicit TitleKeeper(QWidget *window) : QObject(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::WinIdChange:       // the native window was made, with Qt's title
        case QEvent::WindowTitleChange: // Qt has just written the title again
            blankTitleBar(window);
            break;
        case QEvent::Show:
            // Showing may make the native window anew after this event: look again after.
            QMetaObject::invokeMethod(
                this, [window] { blankTitleBar(window); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void keepTitleBarBlank(QWidget *window)
{
    window->installEventFilter(new TitleKeeper(window));
    blankTitleBar(window);
}

} // namespace mbp
