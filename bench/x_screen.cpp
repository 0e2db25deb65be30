/*
 * Runs a private Xvfb and one Xlib client of it: XTest requests go in as keys and clicks, and
 * Damage events come back as the rectangles a program drew. The calls of Screen share that
 * connection and its event queue, so an event one call reads is gone for the next. To time a
 * drawing, call watch() first, clear old events with drain() or burst(), then wait in drawnIn().
 * Times and deadlines are nanoseconds of the monotonic clock, as nowNs() gives them.
 */
#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <QImage>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace XScreen {

namespace {

// The server's screen gets this size, and parkPointer() and shot() count on it: asking for an
// image past the root window's edge is an X error.
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// Waits for a point in time, not a length: after a signal the same call is simply repeated without
// drifting, and a time already past returns at once.
void sleepUntil(std::int64_t ns)
{
    // 1500000000 ns becomes 1 s and 500000000 ns.
    timespec at{time_t(ns / 1000000000), long(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// Xvfb told to write its display number to a pipe once it listens.
std::pair<pid_t, QString> startXvfb()
{
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("no pipe for Xvfb");
    // The child inherits the pipe's write end under the same number, so that number as text is
    // what -displayfd needs.
    const std::string fd = std::to_string(ends[1]);
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        // A benchmark that is stopped takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The server runs as a shop's does, at the priority of every other program on the same
        // cores: its drawing waits behind the program it shows, and the program behind it.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        // Reached only if execlp failed. _exit skips the exit handlers and buffered output that
        // the child copied from the benchmark.
        _exit(127);
    }
    // Without this the read below would never see the end of the pipe if Xvfb died, and would wait
    // forever.
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    std::string number;
    char c = 0;
    // Blocks until the server listens or its end of the pipe closes; "99\n" becomes display ":99".
    while (read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    // Nothing came before the pipe closed, as when Xvfb is not installed. The child is still
    // waited for, so that no zombie stays.
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is it installed? scripts/setup installs xvfb)");
    }
    return {pid, QStringLiteral(":") + QString::fromStdString(number)};
}

// A window that went away takes its damage watch with it; destroying the watch then fails, and
// Xlib's own handler would end the benchmark for it.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

std::int64_t nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Keeps Xlib's types and macros out of the header.
struct Screen::X
{
    Display *display = nullptr;
    // The server assigns the extension's first event number at run time; a damage notice arrives
    // as this plus XDamageNotify.
    int damageEvent = 0;
    unsigned long watched = 0;
    Damage damage = 0;
    // Where the watched window lay when watch() was called; a window moved later needs a new
    // watch().
    QPoint origin;
};

Screen::Screen()
{
    const auto [pid, name] = startXvfb();
    m_serverPid = pid;
    m_name = name;
    m_x = new X;
    // This handler holds for the whole process, not just for this connection.
    XSetErrorHandler(ignoreError);
    m_x->display = XOpenDisplay(m_name.toLatin1().constData());
    if (!m_x->display)
        throw std::runtime_error("cannot connect to the X server " + m_name.toStdString());
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_x->display, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTest extension");
    if (!XDamageQueryExtension(m_x->display, &m_x->damageEvent, &error))
        throw std::runtime_error("the X server has no Damage extension");
    // The keypad types digits, as a scanner set to keypad keys does (see burst).
    const unsigned int numLock = XkbKeysymToModifiers(m_x->display, XK_Num_Lock);
    // Only the Num Lock bit is touched. With it locked on, keypad keys give digits instead of
    // cursor movements.
    XkbLockModifiers(m_x->display, XkbUseCoreKbd, numLock, numLock);
    XSync(m_x->display, False);
}

// The order matters: the damage watch needs the open connection, and the connection is closed
// before its server is stopped, since Xlib ends the process when a connection breaks under it.
Screen::~Screen()
{
    if (m_x) {
        if (m_x->display) {
            if (m_x->damage)
                XDamageDestroy(m_x->display, m_x->damage);
            XCloseDisplay(m_x->display);
        }
        delete m_x;
    }
    if (m_serverPid > 0) {
        kill(pid_t(m_serverPid), SIGTERM);
        waitpid(pid_t(m_serverPid), nullptr, 0);
    }
}

// Looks through the root's direct children every 50 ms and takes the largest viewable one that
// matches, so small helper windows lose to the main one. A `pid` of -1 accepts any owner, but only
// above 500000 pixels: 1024x768 (786432) passes, 800x600 (480000) does not.
unsigned long Screen::windowOf(qint64 pid, int timeoutMs)
{
    Display *d = m_x->display;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const std::int64_t deadline = nowNs() + std::int64_t(timeoutMs) * 1000000;
    while (nowNs() < deadline) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        unsigned long best = 0;
        long bestArea = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable)
                    continue;
                Atom type = 0;
                int format = 0;
                unsigned long items = 0;
                unsigned long left = 0;
                unsigned char *data = nullptr;
                if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                       &left, &data) == Success
                    && data) {
                    // Xlib hands out 32-bit property items as longs, whatever the size of long.
                    const long owner = items == 1 ? *reinterpret_cast<long *>(data) : 0;
                    XFree(data);
                    const long area = long(attributes.width) * attributes.height;
                    if ((owner == pid || (pid == -1 && area > 500000)) && area > bestArea) {
                        best = children[i];
                        bestArea = area;
                    }
                }
            }
            if (children)
                XFree(children);
        }
        if (best)
            return best;
        sleepUntil(nowNs() + 50000000);
    }
    return 0;
}

// The window must already be viewable; otherwise the server refuses, and ignoreError() swallows
// the refusal.
void Screen::focus(unsigned long window)
{
    XSetInputFocus(m_x->display, window, RevertToParent, CurrentTime);
    XSync(m_x->display, False);
}

QPoint Screen::origin(unsigned long window)
{
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(m_x->display, window, DefaultRootWindow(m_x->display), 0, 0, &x, &y, &child);
    return {x, y};
}

// A button event carries no position, so the pointer must be moved first. The sync waits for the
// server, not for the program's answer to the click.
void Screen::click(QPoint at)
{
    Display *d = m_x->display;
    XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

void Screen::parkPointer()
{
    XTestFakeMotionEvent(m_x->display, -1, kWidth - 1, kHeight - 1, CurrentTime);
    XSync(m_x->display, False);
}

// No Shift is pressed: "A" finds the same key as "a" and types "a".
void Screen::key(const char *name)
{
    Display *d = m_x->display;
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
    if (!code)
        throw std::runtime_error(std::string("no key for ") + name);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

void Screen::type(const QString &text, int gapMs)
{
    Display *d = m_x->display;
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    for (const QChar c : text) {
        // For Latin-1 characters the keysym equals the character code, so a cast is enough.
        const KeySym symbol = c == u'@' ? XK_at : c == u'.' ? XK_period : KeySym(c.unicode());
        const KeyCode code = XKeysymToKeycode(d, symbol);
        if (!code)
            throw std::runtime_error("no key for " + QString(c).toStdString());
        // The key's plain symbol differs from the wanted one, so Shift is held: on a US layout "@"
        // lies on the key whose plain symbol is "2".
        const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != symbol;
        if (shifted)
            XTestFakeKeyEvent(d, shift, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(d, shift, False, CurrentTime);
        XSync(d, False);
        // The gap counts from when the server has taken the key, so delays add up here, unlike in
        // burst().
        sleepUntil(nowNs() + std::int64_t(gapMs) * 1000000);
    }
}

std::int64_t Screen::burst(const QString &code, int gapMs, const char *last, const std::function<void()> &beforeLast)
{
    Display *d = m_x->display;
    // XTest stamps a key when the server takes it, and a server busy drawing takes the next
    // keys together: a key pressed again within the same millisecond it was let go reads to the
    // toolkit as a held key repeating, which a scanner's listener must pass over. A digit typed
    // twice in a row therefore comes the second time from the keypad, as some scanners send all
    // their digits.
    std::vector<KeyCode> codes;
    QChar before;
    for (const QChar c : code) {
        // "1112" goes out as 1, keypad 1, 1, 2: after a keypad digit `before` is cleared, so a
        // third equal digit returns to the main row.
        const bool again = c == before && c.isDigit();
        codes.push_back(XKeysymToKeycode(d, again ? KeySym(XK_KP_0 + c.digitValue()) : KeySym(c.unicode())));
        before = again ? QChar() : c;
    }
    const KeyCode final = XKeysymToKeycode(d, XStringToKeysym(last));
    const std::int64_t gap = std::int64_t(gapMs) * 1000000;
    const std::int64_t start = nowNs();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Each key has its own time counted from the start, so a late one does not push back the
        // rest. With 13 characters and a 5 ms gap they go at 0 to 60 ms and the last key at 65 ms.
        sleepUntil(start + std::int64_t(i) * gap);
        XTestFakeKeyEvent(d, codes[i], True, CurrentTime);
        XTestFakeKeyEvent(d, codes[i], False, CurrentTime);
        // A flush sends without waiting for an answer; a sync would tie the rhythm to a busy
        // server.
        XFlush(d);
    }
    sleepUntil(start + std::int64_t(codes.size()) * gap);
    // What the code's own keys drew is not what the last key draws.
    while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
    }
    if (beforeLast)
        beforeLast();
    // Taken after `beforeLast`, so its running time is not measured, and before the key is sent,
    // so the way to the server is.
    const std::int64_t sent = nowNs();
    XTestFakeKeyEvent(d, final, True, CurrentTime);
    XTestFakeKeyEvent(d, final, False, CurrentTime);
    XFlush(d);
    return sent;
}

void Screen::watch(unsigned long window)
{
    if (m_x->damage)
        XDamageDestroy(m_x->display, m_x->damage);
    m_x->watched = window;
    m_x->origin = origin(window);
    // Raw rectangles report each drawing as it happens, with no collected region that would have
    // to be subtracted before further reports.
    m_x->damage = XDamageCreate(m_x->display, window, XDamageReportRawRectangles);
    XSync(m_x->display, False);
}

void Screen::drain()
{
    // The sync first brings in whatever the server has already sent, so the loop empties all of
    // it.
    XSync(m_x->display, False);
    while (XPending(m_x->display)) {
        XEvent event;
        XNextEvent(m_x->display, &event);
    }
}

namespace {

// The next event, waiting at most until `deadlineNs`; false when none came.
bool nextEvent(Display *d, XEvent &event, std::int64_t deadlineNs)
{
    // Xlib's own queue is checked before the socket, because poll does not see events already read
    // from it. Events already queued are therefore returned even after the deadline.
    while (!XPending(d)) {
        const std::int64_t left = deadlineNs - nowNs();
        if (left <= 0)
            return false;
        pollfd wait{ConnectionNumber(d), POLLIN, 0};
        // At least 1 ms, so the last fraction does not spin: 2.7 ms left waits 2 ms, then 1 ms,
        // slightly past the deadline.
        poll(&wait, 1, int(std::max<std::int64_t>(1, left / 1000000)));
    }
    XNextEvent(d, &event);
    return true;
}

} // namespace

std::optional<std::int64_t> Screen::drawnIn(const QRect &area, std::int64_t deadlineNs)
{
    // An empty rectangle intersects nothing, so this is never set.
    std::optional<std::int64_t> unused;
    return drawnIn(area, deadlineNs, QRect(), unused);
}

std::optional<std::int64_t> Screen::drawnIn(const QRect &area, std::int64_t deadlineNs, const QRect &also,
                                            std::optional<std::int64_t> &alsoAt)
{
    XEvent event;
    while (nextEvent(m_x->display, event, deadlineNs)) {
        if (event.type != m_x->damageEvent + XDamageNotify)
            continue;
        const std::int64_t at = nowNs();
        const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
        // Damage is relative to the window: with its origin at (100, 50), a drawing at (10, 20)
        // lies at (110, 70) on the screen.
        const QRect drawn(m_x->origin.x() + damage.area.x, m_x->origin.y() + damage.area.y, damage.area.width,
                          damage.area.height);
        // Checked before `area`, so one drawing that covers both gives both the same time.
        if (!alsoAt && drawn.intersects(also))
            alsoAt = at;
        if (drawn.intersects(area))
            return at;
    }
    return std::nullopt;
}

// The silence counts from the call at the earliest, and each drawing restarts it: with 200 ms
// asked, a drawing at 150 ms moves the earliest return to 350 ms. False means the timeout came
// first.
bool Screen::quiet(int quietMs, int timeoutMs)
{
    const std::int64_t deadline = nowNs() + std::int64_t(timeoutMs) * 1000000;
    std::int64_t last = nowNs();
    XEvent event;
    while (nowNs() < deadline) {
        const std::int64_t until = std::min(deadline, last + std::int64_t(quietMs) * 1000000);
        if (!nextEvent(m_x->display, event, until)) {
            if (nowNs() - last >= std::int64_t(quietMs) * 1000000)
                return true;
            continue;
        }
        if (event.type == m_x->damageEvent + XDamageNotify)
            last = nowNs();
    }
    return false;
}

void Screen::shot(const QString &path)
{
    Display *d = m_x->display;
    XImage *image = XGetImage(d, DefaultRootWindow(d), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image)
        return;
    // This format ignores the top byte, which a 24-bit screen leaves without meaning.
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.setPixel(x, y, QRgb(XGetPixel(image, x, y)));
    XDestroyImage(image);
    picture.save(path);
}

} // namespace XScreen
