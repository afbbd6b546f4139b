#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>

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

} // namespace mbp
