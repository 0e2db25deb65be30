/*
 * Turns evdev codes, Windows scan codes and Qt key names into one set of layout-independent key
 * usages. KeyEventInfo::from copies a Qt event and asks PhysicalKey::of for its usage; that tries
 * the scan code in the way the running platform reports it, then falls back to the Qt key. Both
 * scan-code paths end in the same evdev table, because the Windows codes are first translated to
 * evdev numbers. A change to a table entry therefore affects Linux and Windows alike.
 */
#include "core/scanner/physical_key.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>

namespace PhysicalKey {

namespace {

// Linux evdev key codes 0..127 to HID usages (low 16 bits; 0 = no key).
constexpr std::array<quint16, 128> kEvdev = [] {
    // Filled at compile time. Entries not set below stay 0, which fromEvdev reports as None.
    std::array<quint16, 128> t{};
    t[1] = 0x29;  // Esc
    // Both numberings run upwards here: t[2] is 0x1E and t[10] is 0x26. The 0 key follows 9 in
    // both, at t[11].
    for (int i = 0; i < 9; ++i)
        t[size_t(2 + i)] = quint16(0x1E + i);  // 1..9
    t[11] = 0x27;  // 0
    t[12] = 0x2D; t[13] = 0x2E; t[14] = 0x2A; t[15] = 0x2B;
    // Usages number the letters alphabetically while evdev numbers them along the keyboard rows,
    // so each letter row needs its own list.
    const quint16 qRow[] = {0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13};  // Q..P
    for (int i = 0; i < 10; ++i)
        t[size_t(16 + i)] = qRow[i];
    t[26] = 0x2F; t[27] = 0x30; t[28] = 0x28; t[29] = 0xE0;
    const quint16 aRow[] = {0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F};  // A..L
    for (int i = 0; i < 9; ++i)
        t[size_t(30 + i)] = aRow[i];
    t[39] = 0x33; t[40] = 0x34; t[41] = 0x35; t[42] = 0xE1; t[43] = 0x31;
    const quint16 zRow[] = {0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10};  // Z..M
    for (int i = 0; i < 7; ++i)
        t[size_t(44 + i)] = zRow[i];
    t[51] = 0x36; t[52] = 0x37; t[53] = 0x38; t[54] = 0xE5; t[55] = 0x55; t[56] = 0xE2;
    t[57] = 0x2C; t[58] = 0x39;
    // Only ten function keys are consecutive in evdev; F11 and F12 sit apart at 87 and 88.
    for (int i = 0; i < 10; ++i)
        t[size_t(59 + i)] = quint16(0x3A + i);  // F1..F10
    t[69] = 0x53; t[70] = 0x47;
    // Evdev counts the keypad from the top row down and usages count from 1 up, so the rows are
    // written out one by one.
    t[71] = 0x5F; t[72] = 0x60; t[73] = 0x61; t[74] = 0x56;  // KP 7 8 9 -
    t[75] = 0x5C; t[76] = 0x5D; t[77] = 0x5E; t[78] = 0x57;  // KP 4 5 6 +
    t[79] = 0x59; t[80] = 0x5A; t[81] = 0x5B; t[82] = 0x62; t[83] = 0x63;  // KP 1 2 3 0 .
    t[86] = 0x64; t[87] = 0x44; t[88] = 0x45;  // 102nd, F11, F12
    // Entries 96 to 111, and 125 to 127 below, are also the targets of the extended codes in
    // fromWindowsScanCode. Moving one breaks that switch.
    t[96] = 0x58; t[97] = 0xE4; t[98] = 0x54; t[99] = 0x46; t[100] = 0xE6;
    t[102] = 0x4A; t[103] = 0x52; t[104] = 0x4B; t[105] = 0x50; t[106] = 0x4F;
    t[107] = 0x4D; t[108] = 0x51; t[109] = 0x4E; t[110] = 0x49; t[111] = 0x4C;
    t[119] = 0x48; t[125] = 0xE3; t[126] = 0xE7; t[127] = 0x65;
    return t;
}();

} // namespace

ScanCodes platformScanCodes()
{
    const QString name = QGuiApplication::platformName();
    // The prefix test also accepts variants of the Wayland plugin name, such as wayland-egl.
    if (name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland")))
        return ScanCodes::evdev;
    if (name == QLatin1String("windows"))
        return ScanCodes::windows;
    return ScanCodes::none;
}

quint32 fromEvdev(quint32 code)
{
    // The bounds test has to come first, since it guards the table access beside it.
    if (code >= kEvdev.size() || kEvdev[code] == 0)
        return None;
    // The table holds the low 16 bits, and this adds the keyboard page: code 30 holds 0x04 and
    // gives 0x70004, which is A.
    return 0x70000u | kEvdev[code];
}

quint32 fromWindowsScanCode(quint32 code)
{
    // Some sources spell the extended prefix as 0xE0 in the high byte.
    if ((code & 0xFF00) == 0xE000)
        code = 0x100 | (code & 0xFF);
    // Set 1 and evdev agree on every key without the extended prefix.
    if (code < 0x100)
        return code <= 0x58 ? fromEvdev(code) : None;
    // Extended codes share no numbers with evdev, so each one names its table entry. For example
    // 0xE01C has become 0x11C, goes to entry 96 and gives 0x70058, keypad Enter.
    switch (code) {
    case 0x11C: return fromEvdev(96);   // keypad Enter
    case 0x11D: return fromEvdev(97);   // right Ctrl
    case 0x135: return fromEvdev(98);   // keypad /
    case 0x137: return fromEvdev(99);   // Print Screen
    case 0x138: return fromEvdev(100);  // right Alt
    // The navigation keys differ from the keypad only by the prefix: 0x147 is Home through entry
    // 102, while plain 0x47 is keypad 7 through entry 71.
    case 0x147: return fromEvdev(102);
    case 0x148: return fromEvdev(103);
    case 0x149: return fromEvdev(104);
    case 0x14B: return fromEvdev(105);
    case 0x14D: return fromEvdev(106);
    case 0x14F: return fromEvdev(107);
    case 0x150: return fromEvdev(108);
    case 0x151: return fromEvdev(109);
    case 0x152: return fromEvdev(110);
    case 0x153: return fromEvdev(111);
    case 0x15B: return fromEvdev(125);
    case 0x15C: return fromEvdev(126);
    case 0x15D: return fromEvdev(127);
    default: return None;
    }
}

quint32 fromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return A + quint32(key - Qt::Key_A);
    // The digits 1 to 9 are consecutive in Qt and in both usage runs, so one offset serves: Key_5
    // with the keypad flag gives Numpad1 + 4, Numpad5. Zero needs its own case because Qt places
    // it before 1 and usages place it after 9.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return (keypad ? Numpad1 : Digit1) + quint32(key - Qt::Key_1);
    if (key == Qt::Key_0)
        return keypad ? Numpad0 : Digit0;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return F1 + quint32(key - Qt::Key_F1);
    switch (key) {
    // Shifted symbols of the US digit row.
    case Qt::Key_Exclam: return Digit1;
    case Qt::Key_At: return Digit2;
    case Qt::Key_NumberSign: return Digit3;
    case Qt::Key_Dollar: return Digit4;
    case Qt::Key_Percent: return Digit5;
    case Qt::Key_AsciiCircum: return Digit6;
    case Qt::Key_Ampersand: return Digit7;
    case Qt::Key_Asterisk: return keypad ? NumpadMultiply : Digit8;
    case Qt::Key_ParenLeft: return Digit9;
    case Qt::Key_ParenRight: return Digit0;
    // Qt calls the main key Return and the keypad one Enter.
    case Qt::Key_Return: return Enter;
    case Qt::Key_Enter: return NumpadEnter;
    case Qt::Key_Escape: return Escape;
    case Qt::Key_Backspace: return Backspace;
    // Shift+Tab arrives from Qt as Key_Backtab, though the same key was pressed.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Tab;
    case Qt::Key_Space: return Space;
    case Qt::Key_Minus: return keypad ? NumpadSubtract : Minus;
    case Qt::Key_Underscore: return Minus;
    // Away from the keypad, a plus is the shifted equals key of the US layout.
    case Qt::Key_Plus: return keypad ? NumpadAdd : Equal;
    case Qt::Key_Equal: return Equal;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return BracketLeft;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return BracketRight;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return Backslash;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return Semicolon;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return Quote;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return Backquote;
    case Qt::Key_Comma:
    case Qt::Key_Less: return Comma;
    case Qt::Key_Period: return keypad ? NumpadDecimal : Period;
    case Qt::Key_Greater: return Period;
    case Qt::Key_Slash: return keypad ? NumpadDivide : Slash;
    case Qt::Key_Question: return Slash;
    case Qt::Key_CapsLock: return CapsLock;
    case Qt::Key_Print: return PrintScreen;
    case Qt::Key_ScrollLock: return ScrollLock;
    case Qt::Key_Pause: return Pause;
    case Qt::Key_Insert: return Insert;
    case Qt::Key_Home: return Home;
    case Qt::Key_PageUp: return PageUp;
    case Qt::Key_Delete: return Delete;
    case Qt::Key_End: return End;
    case Qt::Key_PageDown: return PageDown;
    case Qt::Key_Right: return ArrowRight;
    case Qt::Key_Left: return ArrowLeft;
    case Qt::Key_Down: return ArrowDown;
    case Qt::Key_Up: return ArrowUp;
    case Qt::Key_NumLock: return NumLock;
    case Qt::Key_Menu: return ContextMenu;
    // These Qt keys do not say which side was pressed, so the left usage stands for both.
    case Qt::Key_Control: return ControlLeft;
    case Qt::Key_Shift: return ShiftLeft;
    case Qt::Key_Alt: return AltLeft;
    case Qt::Key_AltGr: return AltRight;
    case Qt::Key_Meta: return MetaLeft;
    default: return None;
    }
}

quint32 of(const QKeyEvent &event, ScanCodes codes)
{
    // A scan code of 0 means the event has none. For evdev the offset of 8 is taken off, so 38
    // becomes 30, the A key; the test for at least 8 keeps the unsigned subtraction from wrapping
    // round.
    const quint32 scan = event.nativeScanCode();
    quint32 usage = None;
    if (scan != 0 && codes == ScanCodes::evdev && scan >= 8)
        usage = fromEvdev(scan - 8);
    else if (scan != 0 && codes == ScanCodes::windows)
        usage = fromWindowsScanCode(scan);
    // Keycodes outside the table (a tool that remaps a spare keycode to type a character)
    // still name their key.
    return usage != None ? usage : fromQtKey(event.key(), event.modifiers());
}

quint32 of(const QKeyEvent &event)
{
    // Looked up on the first call and kept for the process. The platform name is empty before a
    // QGuiApplication exists, so an earlier first call would fix the answer at none.
    static const ScanCodes codes = platformScanCodes();
    return of(event, codes);
}

} // namespace PhysicalKey

KeyEventInfo KeyEventInfo::from(const QKeyEvent &event)
{
    KeyEventInfo info;
    // Release is tested first, so a release generated by auto-repeat counts as up, and repeat is
    // left for presses.
    if (event.type() == QEvent::KeyRelease)
        info.type = Type::up;
    else
        info.type = event.isAutoRepeat() ? Type::repeat : Type::down;
    info.usage = PhysicalKey::of(event);
    info.text = event.text();
    info.modifiers = event.modifiers();
    info.stampMs = qint64(event.timestamp());
    return info;
}
