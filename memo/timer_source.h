#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace mbp {

// A single-shot timer: it calls what it was made with once its interval has passed since the
// last start, unless it was stopped or started again meanwhile.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start() = 0; // starts again when it runs
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Where the memo's timers come from. Everything that waits is handed one, so tests can move
// time on by hand instead of waiting for it.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> makeTimer(std::chrono::milliseconds interval,
                                             std::function<void()> fired) = 0;
};

// The event loop's own timers.
class EventLoopTimers final : public TimerSource {
public:
    std::unique_ptr<Timer> makeTimer(std::chrono::milliseconds interval,
                                     std::function<void()> fired) override;
};

} // namespace mbp
