#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>

namespace TestSupport {

// `co_await nextEmission(sender, &Sender::signal)` waits for the signal's next emission and
// takes none of its arguments. qCoro(sender, signal) copies them, and Qt hands a private
// signal's tag (QTimer::timeout, QObject::objectNameChanged) over as a null pointer, which
// binding to a reference makes undefined. The awaiter owns nothing (GCC 12 may destroy a
// `co_await` temporary twice); the connection handle frees itself on the emission.
template<typename Sender, typename Signal>
struct NextEmission
{
    Sender *sender;
    Signal signal;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        auto *connection = new QMetaObject::Connection;
        *connection = QObject::connect(sender, signal, sender, [connection, handle] {
            QObject::disconnect(*connection);
            delete connection;
            handle.resume();
        });
    }
    void await_resume() const noexcept {}
};

template<typename Sender, typename Signal>
NextEmission<Sender, Signal> nextEmission(Sender *sender, Signal signal)
{
    return {sender, signal};
}

} // namespace TestSupport
