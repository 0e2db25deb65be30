#pragma once

#include <QObject>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// Awaits a device (a socket, a Bluetooth link) reaching an outcome. `outcome` is asked at once
// and again whenever a watched signal fires; a signal wired to `fail`, or the deadline, ends the
// wait with false. The coroutine resumes from the event loop, never inside the device's own
// signal, so it may destroy the device at once.
class SignalWait
{
public:
    using Outcome = std::function<std::optional<bool>()>;
    // Connects the device's signals, with `context` as the receiver, to `recheck` or `fail`.
    using Watch = std::function<void(QObject *context, std::function<void()> recheck, std::function<void()> fail)>;

    SignalWait(std::chrono::milliseconds timeout, Outcome outcome, Watch watch);

    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const;

private:
    struct State;
    std::chrono::milliseconds m_timeout;
    Watch m_watch;
    // Shared with the connections, which may still fire after the wait has ended.
    std::shared_ptr<State> m_state;
};
