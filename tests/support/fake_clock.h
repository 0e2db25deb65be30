#pragma once

#include "core/utils/clock.h"

#include <algorithm>
#include <map>
#include <memory>

// A clock that moves only when told to; its timers fire, in order of their due time, as
// `advance` passes them.
class FakeClock : public Clock
{
public:
    qint64 nowMs() const override { return m_now; }

    std::unique_ptr<ClockTimer> timer() override { return std::make_unique<Timer>(*this); }

    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        while (true) {
            auto due = std::min_element(m_pending.begin(), m_pending.end(),
                                        [](const auto &a, const auto &b) { return a.second.at < b.second.at; });
            if (due == m_pending.end() || due->second.at > until)
                break;
            m_now = due->second.at;
            auto callback = std::move(due->second.callback);
            m_pending.erase(due);
            if (callback)
                callback();
        }
        m_now = until;
    }

private:
    struct Pending
    {
        qint64 at;
        std::function<void()> callback;
    };

    class Timer final : public ClockTimer
    {
    public:
        explicit Timer(FakeClock &clock) : m_clock(clock), m_id(++clock.m_nextId) {}
        ~Timer() override { stop(); }
        void start(qint64 ms, std::function<void()> callback) override
        {
            m_clock.m_pending[m_id] = {m_clock.m_now + ms, std::move(callback)};
        }
        void stop() override { m_clock.m_pending.erase(m_id); }
        bool isActive() const override { return m_clock.m_pending.count(m_id) > 0; }

    private:
        FakeClock &m_clock;
        int m_id;
    };

    qint64 m_now = 1'000'000;
    int m_nextId = 0;
    std::map<int, Pending> m_pending;
};
