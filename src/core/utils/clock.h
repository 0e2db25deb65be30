#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// A one-shot timer that a Clock hands out; restarting replaces the pending callback.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    virtual void start(qint64 ms, std::function<void()> callback) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Time and timers as something a test can replace, so a 60 ms gap or a 6 s life is checked
// in microseconds. The system clock is monotonic and its timers run on the event loop.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    virtual std::unique_ptr<ClockTimer> timer() = 0;

    static Clock &system();
};
