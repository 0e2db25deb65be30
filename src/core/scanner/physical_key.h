#pragma once

#include <QString>
#include <QtGlobal>

class QKeyEvent;

// Keys by position, as USB HID usages (page 7): the same key gives the same usage under an
// Arabic and an English layout, so shortcuts and scanners do not depend on the layout.
namespace PhysicalKey {

enum Usage : quint32 {
    None = 0,
    A = 0x70004, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit1 = 0x7001E, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Enter = 0x70028,
    Escape = 0x70029,
    Backspace = 0x7002A,
    Tab = 0x7002B,
    Space = 0x7002C,
    Minus = 0x7002D,
    Equal = 0x7002E,
    BracketLeft = 0x7002F,
    BracketRight = 0x70030,
    Backslash = 0x70031,
    Semicolon = 0x70033,
    Quote = 0x70034,
    Backquote = 0x70035,
    Comma = 0x70036,
    Period = 0x70037,
    Slash = 0x70038,
    CapsLock = 0x70039,
    F1 = 0x7003A, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PrintScreen = 0x70046,
    ScrollLock = 0x70047,
    Pause = 0x70048,
    Insert = 0x70049,
    Home = 0x7004A,
    PageUp = 0x7004B,
    Delete = 0x7004C,
    End = 0x7004D,
    PageDown = 0x7004E,
    ArrowRight = 0x7004F,
    ArrowLeft = 0x70050,
    ArrowDown = 0x70051,
    ArrowUp = 0x70052,
    NumLock = 0x70053,
    NumpadDivide = 0x70054,
    NumpadMultiply = 0x70055,
    NumpadSubtract = 0x70056,
    NumpadAdd = 0x70057,
    NumpadEnter = 0x70058,
    Numpad1 = 0x70059, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9, Numpad0,
    NumpadDecimal = 0x70063,
    IntlBackslash = 0x70064,
    ContextMenu = 0x70065,
    ControlLeft = 0x700E0,
    ShiftLeft = 0x700E1,
    AltLeft = 0x700E2,
    MetaLeft = 0x700E3,
    ControlRight = 0x700E4,
    ShiftRight = 0x700E5,
    AltRight = 0x700E6,
    MetaRight = 0x700E7,
};

// How the platform reports the native scan code of a key event.
enum class ScanCodes {
    none,     // no scan codes (offscreen, synthetic): only the Qt key is known
    evdev,    // X11 and Wayland: the keycode is the Linux evdev code plus 8
    windows,  // scan code set 1, extended keys with bit 8 (0x100) set
};

// The scan-code family of the running platform plugin.
ScanCodes platformScanCodes();

quint32 fromEvdev(quint32 code);
quint32 fromWindowsScanCode(quint32 code);
// For events without a scan code: the key Qt names, read on a US layout; the keypad flag
// picks the keypad keys.
quint32 fromQtKey(int key, Qt::KeyboardModifiers modifiers);

// The usage of an event: from its scan code when it has one, else from its Qt key.
quint32 of(const QKeyEvent &event, ScanCodes codes);
quint32 of(const QKeyEvent &event);

} // namespace PhysicalKey

// One key event as the keyboard handlers see it: its physical key, what it typed and the
// modifiers held at the time.
struct KeyEventInfo
{
    enum class Type { down, repeat, up };

    Type type = Type::down;
    quint32 usage = 0;                       // PhysicalKey usage
    QString text;                            // the character(s) the layout produced
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // When the window system saw the key, in its own milliseconds; 0 when it did not say.
    // Keys that wait in the queue while the program is busy keep the time they were pressed.
    qint64 stampMs = 0;

    bool isDown() const { return type == Type::down; }
    bool ctrl() const { return modifiers & Qt::ControlModifier; }
    bool alt() const { return modifiers & Qt::AltModifier; }
    bool shift() const { return modifiers & Qt::ShiftModifier; }

    static KeyEventInfo from(const QKeyEvent &event);
};
