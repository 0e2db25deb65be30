/*
 * Backs Clock and ClockTimer with Qt: durations come from a monotonic elapsed timer, wall time
 * from the system, and callbacks from a QTimer. Starting a timer stores its callback and arms the
 * QTimer, whose timeout runs it on the event loop.
 */
#include "core/utils/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class SystemTimer final : public ClockTimer
{
public:
    SystemTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_timer.isSingleShot()) {
                // The callback may restart or destroy this timer: move it out first.
                auto callback = std::move(m_callback);
                // Cleared before the call, not after, so a callback set by a restart inside it
                // survives.
                m_callback = nullptr;
                if (callback)
                    callback();
                return;
            }
            // A repeating callback stays; a copy runs so a stop or restart inside it is safe.
            auto callback = m_callback;
            if (callback)
                callback();
        });
    }

    void start(qint64 ms, std::function<void()> callback) override { arm(ms, std::move(callback), true); }

    void startRepeating(qint64 ms, std::function<void()> callback) override
    {
        arm(ms, std::move(callback), false);
    }

    void stop() override
    {
        m_timer.stop();
        // Releases the stored callback and what it captured.
        m_callback = nullptr;
    }

    bool isActive() const override { return m_timer.isActive(); }

private:
    void arm(qint64 ms, std::function<void()> callback, bool once)
    {
        m_callback = std::move(callback);
        m_timer.setSingleShot(once);
        // QTimer takes an int: a negative delay becomes 0 and one past about 24.8 days is cut to
        // that.
        m_timer.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }

    QTimer m_timer;
    std::function<void()> m_callback;
};

class SystemClock final : public Clock
{
public:
    // Readings count from this clock's construction, so those of two clocks cannot be compared.
    SystemClock() { m_elapsed.start(); }
    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<ClockTimer> timer() override { return std::make_unique<SystemTimer>(); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

std::unique_ptr<Clock> Clock::makeSystem()
{
    return std::make_unique<SystemClock>();
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}
