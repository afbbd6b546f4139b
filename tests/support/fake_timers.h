#pragma once

#include "timer_source.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <optional>

// Timers on a clock that moves only when the test says so: advanceBy() fires, in order, every
// timer that falls due on the way, each at its own moment. No test waits in real time. A timer
// may outlive its source (a window closed after the test's end): it then never fires.
class FakeTimers : public mbp::TimerSource {
public:
    std::unique_ptr<mbp::Timer> makeTimer(std::chrono::milliseconds interval,
                                          std::function<void()> fired) override
    {
        return std::make_unique<FakeTimer>(m_clock, interval.count(), std::move(fired));
    }

    // Milliseconds since the start.
    qint64 now() const { return m_clock->now; }

    void advanceBy(qint64 ms) { advanceTo(m_clock->now + ms); }
    void advanceTo(qint64 until)
    {
        for (;;) {
            FakeTimer *next = nullptr;
            for (FakeTimer *t : m_clock->timers)
                if (t->due && *t->due <= until && (!next || *t->due < *next->due))
                    next = t;
            if (!next)
                break;
            m_clock->now = *next->due;
            next->due.reset();
            next->fired();
        }
        m_clock->now = std::max(m_clock->now, until);
    }

private:
    struct FakeTimer;
    struct Clock {
        qint64 now = 0;
        QList<FakeTimer *> timers;
    };
    struct FakeTimer : mbp::Timer {
        FakeTimer(std::shared_ptr<Clock> clock, qint64 interval, std::function<void()> fired)
            : clock(std::move(clock)), interval(interval), fired(std::move(fired))
        {
            this->clock->timers.append(this);
        }
        ~FakeTimer() override { clock->timers.removeOne(this); }
        void start() override { due = clock->now + interval; }
        void stop() override { due.reset(); }
        bool isActive() const override { return due.has_value(); }

        std::shared_ptr<Clock> clock;
        qint64 interval;
        std::function<void()> fired;
        std::optional<qint64> due;
    };

    std::shared_ptr<Clock> m_clock = std::make_shared<Clock>();
};
