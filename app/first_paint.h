#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace mbp {

// Runs done once the widget's first paint has reached the screen: what is not needed to show
// the window waits until it is shown. The paint of a window and the flush to the screen happen
// in one go, so a call queued from the paint event runs after both.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QObject *widget, std::function<void()> done)
        : QObject(widget), m_done(std::move(done))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, m_done);
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

// Runs done once, when the shown widget's window is first exposed, just before its first paint:
// the window is mapped by then, so nothing done here holds up its appearing, and whatever done
// changes is in the first paint, never seen to arrive later.
class WhenFirstExposed : public QObject {
public:
    WhenFirstExposed(QWidget *widget, std::function<void()> done)
        : QObject(widget), m_done(std::move(done))
    {
        QWindow *window = widget->windowHandle();
        if (window && window->isExposed()) {
            m_done(); // exposed while being shown: its paint is still to come
            return;
        }
        if (window)
            window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            m_done(); // the paint follows the expose event, in the same call
        }
        return false;
    }

private:
    std::function<void()> m_done;
};

} // namespace mbp
