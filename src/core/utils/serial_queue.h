#pragma once

#include <QObject>

#include <coroutine>
#include <deque>
#include <utility>

// Lets asynchronous operations run one at a time, in the order they asked. An operation that
// is made of several awaited steps (read, then write, then clean up) would otherwise interleave
// with the next one and could undo it:
//
//     const SerialQueue::Turn turn = co_await m_queue.turn();
//     ... awaited steps ...
//     // the next waiter starts when `turn` goes out of scope, on the next event-loop pass
class SerialQueue
{
public:
    SerialQueue() = default;
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    class Turn
    {
    public:
        explicit Turn(SerialQueue *queue) : m_queue(queue) {}
        Turn(Turn &&other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn()
        {
            if (m_queue)
                m_queue->release();
        }

    private:
        SerialQueue *m_queue;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(SerialQueue *queue) : m_queue(queue) {}
        bool await_ready() const noexcept
        {
            if (m_queue->m_busy)
                return false;
            m_queue->m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { m_queue->m_waiters.push_back(waiter); }
        Turn await_resume() const noexcept { return Turn(m_queue); }

    private:
        SerialQueue *m_queue;
    };

    // Completes when every earlier turn has ended; holds the queue until the Turn is dropped.
    Awaiter turn() { return Awaiter(this); }


private:
    void release()
    {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        // Stays busy: the turn passes straight to the next waiter. It is resumed from the
        // event loop, not from inside the finishing operation's clean-up.
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QMetaObject::invokeMethod(&m_context, [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
    // Queued resumptions die with the queue.
    QObject m_context;
};
