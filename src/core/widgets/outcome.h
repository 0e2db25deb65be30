#pragma once

#include <any>
#include <coroutine>
#include <optional>

// What a dialog, sheet or awaited page hands back: a value when closed with one, none when
// dismissed. Shared between what closes and whoever awaits it, so the answer outlives the
// closing widgets.
class OverlayOutcome
{
public:
    bool isDone() const { return m_done; }
    const std::optional<std::any> &value() const { return m_value; }
    void complete(std::optional<std::any> value);

private:
    friend struct OverlayAwaiter;
    bool m_done = false;
    std::optional<std::any> m_value;
    std::coroutine_handle<> m_waiter;
};

// `OverlayAwaiter waiting{outcome.get()}; co_await waiting;` gives the value (none when
// dismissed); the caller keeps the outcome alive. The awaiter owns nothing and is made before
// the await on purpose: GCC 12 may destroy an awaiter temporary twice, which would drop a shared
// reference too many (scripts/check_layers.py refuses the temporary form). The waiter resumes from
// the event loop, never inside the click or key handler that closed the route.
struct OverlayAwaiter
{
    OverlayOutcome *outcome;
    bool await_ready() const noexcept { return outcome->m_done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->m_waiter = handle; }
    std::optional<std::any> await_resume() const { return outcome->m_value; }
};
