/*
 * Backs TimerSource with QTimer: each timer made is single-shot, so start begins the wait anew and
 * fired runs once per interval that passes uninterrupted.
 */
#include "timer_source.h"

#include <QTimer>

namespace mbp {

namespace {

class EventLoopTimer final : public Timer {
public:
    EventLoopTimer(std::chrono::milliseconds interval, std::function<void()> fired)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(interval);
        // The connection's context is the timer itself, so the call goes away together with its
        // EventLoopTimer.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(fired));
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Timer> EventLoopTimers::makeTimer(std::chrono::milliseconds interval,
                                                  std::function<void()> fired)
{
    return std::make_unique<EventLoopTimer>(interval, std::move(fired));
}

} // namespace mbp
