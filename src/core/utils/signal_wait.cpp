/*
 * Suspends a coroutine until a condition gives an answer, a failure is reported or a timer runs
 * out. await_ready asks the condition first and skips the suspension if it already answers;
 * otherwise await_suspend ties the signals and the timer to one shared State. Whichever comes
 * first goes through finish, which stores the result for await_resume and queues the resumption,
 * and later calls do nothing.
 */
#include "core/utils/signal_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

struct SignalWait::State
{
    Outcome outcome;
    std::coroutine_handle<> handle;
    QPointer<QObject> context;
    bool result = false;
    bool finished = false;

    void finish(bool answer)
    {
        if (finished)
            return;
        finished = true;
        result = answer;
        // The connections go with their receiver, from the event loop: this may run inside one
        // of them. Until then `finished` keeps them from acting.
        if (context)
            context->deleteLater();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [next = handle] { next.resume(); }, Qt::QueuedConnection);
    }
};

SignalWait::SignalWait(std::chrono::milliseconds timeout, Outcome outcome, Watch watch)
    : m_timeout(timeout), m_watch(std::move(watch)), m_state(std::make_shared<State>())
{
    m_state->outcome = std::move(outcome);
}

bool SignalWait::await_ready()
{
    if (const std::optional<bool> now = m_state->outcome()) {
        m_state->result = *now;
        m_state->finished = true;
        return true;
    }
    return false;
}

void SignalWait::await_suspend(std::coroutine_handle<> handle)
{
    const std::shared_ptr<State> state = m_state;
    state->handle = handle;
    auto *context = new QObject;
    state->context = context;
    m_watch(
        context,
        [state] {
            if (state->finished)
                return;
            if (const std::optional<bool> now = state->outcome())
                state->finish(*now);
        },
        [state] { state->finish(false); });
    // The timer is a child of the context, so it goes with the connections. If m_watch has already
    // called back, finish has only scheduled the context's deletion, so it still exists here.
    auto *deadline = new QTimer(context);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, context, [state] { state->finish(false); });
    deadline->start(m_timeout);
}

bool SignalWait::await_resume() const
{
    return m_state->result;
}
