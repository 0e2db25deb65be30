#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// An X server of the benchmark's own (Xvfb) and a client of it that types and clicks as a
// person or a scanner does (XTest) and hears what a window draws (Damage): how a benchmark sees
// a program the way its user does, from outside, with nothing in the program to help it.
namespace XScreen {

// Nanoseconds on the monotonic clock.
std::int64_t nowNs();

class Screen
{
public:
    // Starts Xvfb and connects; throws std::runtime_error saying why when it cannot (no Xvfb,
    // or a server without the XTest or Damage extension).
    Screen();
    ~Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    // ":N", for a program's DISPLAY.
    const QString &name() const { return m_name; }
    qint64 serverPid() const { return m_serverPid; }

    // The mapped top-level window of process `pid` (its _NET_WM_PID), once it has one; 0 after
    // `timeoutMs` without.
    unsigned long windowOf(qint64 pid, int timeoutMs);
    // Gives `window` the keyboard, as a window manager would on a click.
    void focus(unsigned long window);
    // Where the window's top-left corner is on the screen.
    QPoint origin(unsigned long window);

    void click(QPoint at);
    // The pointer out of every window, so that no hover changes what is drawn.
    void parkPointer();
    // A key by its X name ("Return", "F12", "minus", "a"), pressed and released.
    void key(const char *name);
    // Text as a person types it, `gapMs` between keys.
    void type(const QString &text, int gapMs);
    // A scanner's burst: `code` one key every `gapMs` on the clock, then `last` as long again
    // after the final character; `beforeLast` runs just before it. The time the last key went
    // to the server is returned.
    std::int64_t burst(const QString &code, int gapMs, const char *last, const std::function<void()> &beforeLast = {});

    // From now on, what `window` draws is heard (once per window).
    void watch(unsigned long window);
    // Forgets what was drawn so far.
    void drain();
    // The time something was drawn inside `area` (screen coordinates) of the watched window,
    // waiting at most until `deadlineNs`; none when nothing was.
    std::optional<std::int64_t> drawnIn(const QRect &area, std::int64_t deadlineNs);
    // The same, with the first drawing inside `also` on the way, if any, going to `alsoAt`.
    std::optional<std::int64_t> drawnIn(const QRect &area, std::int64_t deadlineNs, const QRect &also,
                                        std::optional<std::int64_t> &alsoAt);
    // Waits until the watched window has drawn nothing for `quietMs`, at most `timeoutMs`.
    bool quiet(int quietMs, int timeoutMs);

    // The whole screen as a PNG file, for a run that went wrong.
    void shot(const QString &path);

private:
    struct X;
    X *m_x = nullptr;
    QString m_name;
    qint64 m_serverPid = 0;
};

} // namespace XScreen
