#pragma once

#include "core/utils/clock.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <memory>

// A clock that moves only when told to; its timers fire, in order of their due time (and of
// their arming when due together), as `advance` passes them. Wall time moves with it from a
// fixed morning unless a test sets it.
class FakeClock : public Clock
{
public:
    qint64 nowMs() const override { return m_now; }
    QDateTime now() const override { return m_wallAt.addMSecs(m_now - m_wallSetAtMs); }
    std::unique_ptr<ClockTimer> timer() override { return std::make_unique<Timer>(*this); }

    // Wall time from here on; it may go back, as a device's clock can.
    void setNow(const QDateTime &wall)
    {
        m_wallAt = wall;
        m_wallSetAtMs = m_now;
    }

    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        while (true) {
            auto due = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (due == m_pending.end() || it->second.at < due->second.at
                    || (it->second.at == due->second.at && it->second.armed < due->second.armed))
                    due = it;
            if (due == m_pending.end() || due->second.at > until)
                break;
            m_now = due->second.at;
            std::function<void()> callback;
            if (due->second.every > 0) {
                // Rearmed before it runs, so the callback may stop or restart it.
                callback = due->second.callback;
                due->second.at += due->second.every;
                due->second.armed = ++m_armed;
            } else {
                callback = std::move(due->second.callback);
                m_pending.erase(due);
            }
            if (callback)
                callback();
        }
        m_now = until;
    }

    // Timers waiting to fire, for tests that check a holder let go of its own.
    std::size_t pendingTimers() const { return m_pending.size(); }

private:
    struct Pending
    {
        qint64 at;
        qint64 every; // 0: once
        quint64 armed;
        std::function<void()> callback;
    };

    class Timer final : public ClockTimer
    {
    public:
        explicit Timer(FakeClock &clock) : m_clock(clock), m_id(++clock.m_nextId) {}
        ~Timer() override { stop(); }
        void start(qint64 ms, std::function<void()> callback) override { arm(ms, 0, std::move(callback)); }
        void startRepeating(qint64 ms, std::function<void()> callback) override
        {
            // A zero period would fire forever within one advance.
            arm(ms, std::max<qint64>(1, ms), std::move(callback));
        }
        void stop() override { m_clock.m_pending.erase(m_id); }
        bool isActive() const override { return m_clock.m_pending.count(m_id) > 0; }

    private:
        void arm(qint64 ms, qint64 every, std::function<void()> callback)
        {
            m_clock.m_pending[m_id] = {m_clock.m_now + std::max<qint64>(0, ms), every, ++m_clock.m_armed,
                                       std::move(callback)};
        }

        FakeClock &m_clock;
        int m_id;
    };

    qint64 m_now = 1'000'000;
    qint64 m_wallSetAtMs = 1'000'000;
    QDateTime m_wallAt{QDate(2026, 3, 2), QTime(9, 0)};
    int m_nextId = 0;
    quint64 m_armed = 0;
    std::map<int, Pending> m_pending;
};
