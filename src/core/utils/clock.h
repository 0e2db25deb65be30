#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QDateTime;

// A timer that a Clock hands out. Restarting replaces the pending callback; destroying it
// cancels it, so a holder that owns its timers stops them when it dies.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    // Fires once, `ms` from now.
    virtual void start(qint64 ms, std::function<void()> callback) = 0;
    // Fires every `ms` until stopped; the first time `ms` from now.
    virtual void startRepeating(qint64 ms, std::function<void()> callback) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time and timers as something a test can replace, so a 60 ms gap, a 6 s life or a two-minute
// sync period is checked in microseconds. `nowMs` is monotonic (for gaps and durations), `now`
// is the local wall time (for stamps a person or the server reads), and timers run on the
// event loop.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    virtual QDateTime now() const = 0;
    virtual std::unique_ptr<ClockTimer> timer() = 0;

    // A real clock over the system's time and the event loop's timers.
    static std::unique_ptr<Clock> makeSystem();
    // The process's real clock, for widget animations made where no services reach.
    static Clock &system();
};
