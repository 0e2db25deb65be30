/*
 * Follows a key from its physical code to the action bound to it. The first tests turn evdev
 * codes, Windows scan codes and Qt keys into usages that do not depend on the layout, and the next
 * match a usage and its modifiers against a KeyCombo. The Bindings fixture then sends key events
 * to a window and counts the runs of bound actions while dialogs, menus, sections and sheets open
 * or close. The last tests cover moving the focus to a page's search field and how often a key
 * reaches a global handler.
 */
#include "core/scanner/physical_key.h"
#include "core/scanner/physical_key.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/hardware_keyboard.h"
#include "core/widgets/key_bindings.h"
#include "core/widgets/layers.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace PhysicalKey;

TEST(PhysicalKeys, EvdevCodesNamePositions)
{
    // The digit row is shifted by one and ends with zero: code 2 is Digit1 and code 11 is Digit0.
    // Codes without a key in the table, such as 200 and 0, give None.
    const std::pair<quint32, quint32> cases[] = {
        {30, A}, {37, K}, {44, Z}, {2, Digit1}, {11, Digit0}, {28, Enter}, {96, NumpadEnter}, {15, Tab},
        {59, F1}, {68, F10}, {87, F11}, {88, F12}, {105, ArrowLeft}, {79, Numpad1}, {82, Numpad0},
        {12, Minus}, {52, Period}, {53, Slash}, {57, Space}, {29, ControlLeft}, {200, None}, {0, None},
    };
    for (const auto &[code, usage] : cases)
        EXPECT_EQ(fromEvdev(code), usage) << code;
}

TEST(PhysicalKeys, WindowsScanCodesUseTheExtendedBit)
{
    // The bit 0x100 separates keys that share a low byte: 0x1C is Enter but 0x11C is NumpadEnter,
    // and 0x4B is Numpad4 but 0x14B is ArrowLeft. The form with the E0 prefix counts as extended
    // too, so 0xE01C is also NumpadEnter.
    const std::pair<quint32, quint32> cases[] = {
        {0x1E, A}, {0x25, K}, {0x02, Digit1}, {0x1C, Enter}, {0x11C, NumpadEnter}, {0xE01C, NumpadEnter},
        {0x4B, Numpad4}, {0x14B, ArrowLeft}, {0x3B, F1}, {0x57, F11}, {0x58, F12}, {0x135, NumpadDivide},
        {0x35, Slash}, {0x11D, ControlRight}, {0x7F, None},
    };
    for (const auto &[code, usage] : cases)
        EXPECT_EQ(fromWindowsScanCode(code), usage) << std::hex << code;
}

TEST(PhysicalKeys, QtKeysStandInWhenThereIsNoScanCode)
{
    EXPECT_EQ(fromQtKey(Qt::Key_K, Qt::ControlModifier), K);
    EXPECT_EQ(fromQtKey(Qt::Key_1, Qt::NoModifier), Digit1);
    // Qt reports Key_1 for both digits, so only the keypad modifier tells Numpad1 from Digit1.
    EXPECT_EQ(fromQtKey(Qt::Key_1, Qt::KeypadModifier), Numpad1);
    // With Shift held, Qt names the typed character, so the exclamation mark has to be led back to
    // the digit key it shares on a US layout.
    EXPECT_EQ(fromQtKey(Qt::Key_Exclam, Qt::ShiftModifier), Digit1);
    EXPECT_EQ(fromQtKey(Qt::Key_Return, Qt::NoModifier), Enter);
    EXPECT_EQ(fromQtKey(Qt::Key_Enter, Qt::KeypadModifier), NumpadEnter);
    EXPECT_EQ(fromQtKey(Qt::Key_F2, Qt::NoModifier), F2);
    EXPECT_EQ(fromQtKey(Qt::Key_Left, Qt::AltModifier), ArrowLeft);
    EXPECT_EQ(fromQtKey(0x0634, Qt::NoModifier), None);  // an Arabic letter names no key
}

TEST(PhysicalKeys, ScanCodeWinsOverTheLayout)
{
    // The A key under an Arabic layout types Sheen; X11 reports keycode 38 (evdev 30).
    const QKeyEvent sheen(QEvent::KeyPress, 0x0634, Qt::NoModifier, 38, 0, 0, QStringLiteral("ش"));
    // X11 keycodes lie 8 above evdev codes: 38 - 8 = 30, which is A. The letter in the event plays
    // no part.
    EXPECT_EQ(PhysicalKey::of(sheen, ScanCodes::evdev), A);
    // A native scan code of 0 means there is none, so here the Qt key decides.
    const QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, 0, 0, 0);
    EXPECT_EQ(PhysicalKey::of(synthetic, ScanCodes::evdev), K);
}

// The other fields keep their defaults, so the combos are tested on usage and modifiers alone.
KeyEventInfo press(quint32 usage, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    KeyEventInfo e;
    e.usage = usage;
    e.modifiers = modifiers;
    return e;
}

TEST(KeyCombos, ModifiersMustMatchExactly)
{
    // Modifiers not named here stay false, and Ctrl, Shift and Alt must then be absent from the
    // press, not merely ignored.
    const KeyCombo ctrlK(K, {.ctrl = true});
    const KeyCombo ctrl1(Digit1, {.ctrl = true});
    const KeyCombo altLeft(ArrowLeft, {.alt = true});
    EXPECT_TRUE(ctrlK.matches(press(K, Qt::ControlModifier)));
    EXPECT_TRUE(ctrlK.matches(press(K, Qt::ControlModifier | Qt::MetaModifier))) << "the Windows key is not looked at";
    EXPECT_FALSE(ctrlK.matches(press(K, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_FALSE(ctrlK.matches(press(K)));
    EXPECT_FALSE(ctrlK.matches(press(L, Qt::ControlModifier)));
    // Windows reports AltGr as Ctrl+Alt, so a match here would let a character typed with AltGr
    // fire the shortcut.
    EXPECT_FALSE(ctrl1.matches(press(Digit1, Qt::ControlModifier | Qt::AltModifier)));
    EXPECT_FALSE(ctrl1.matches(press(Numpad1, Qt::ControlModifier))) << "the keypad digit is another key";
    EXPECT_TRUE(altLeft.matches(press(ArrowLeft, Qt::AltModifier)));
    EXPECT_FALSE(altLeft.matches(press(ArrowLeft, Qt::AltModifier | Qt::ControlModifier)));
}

// Gives each test a window with a text field and an empty page below it. The focus starts in the
// field, so a binding placed on the page has to run although the focus is elsewhere.
class Bindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window();
        auto *layout = new QVBoxLayout(window.get());
        field = new QLineEdit;
        layout->addWidget(field);
        page = new QWidget;
        layout->addWidget(page);
        field->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The bindings capture counters that were local to the test body and are gone by now, so
        // no key may be sent between the end of the test and this reset.
        window.reset();
        TestUi::settle();
    }

    // A key press as the window system delivers it: to the window, then the focused widget.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), k, modifiers);
    }

    MotionClock clock;
    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    QWidget *page = nullptr;
};

TEST_F(Bindings, RunOnKeyDownFromATextFieldAndEatTheKey)
{
    int runs = 0;
    // The object is not deleted here: it goes with the widget it is given, as GoneWithTheirWidget
    // checks.
    new KeyBindings(page, {{KeyCombo(F2), [&] { ++runs; }}, {KeyCombo(K, {.ctrl = true}), [&] { ++runs; }}});
    QTest::keyClicks(field, QStringLiteral("ab"));
    key(Qt::Key_F2);
    EXPECT_EQ(runs, 1);
    // The extra Shift keeps this from matching Ctrl+K, so the count stays at 1.
    key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(runs, 1);
    // Ctrl+K would clear the rest of the line in the field; the binding takes it instead.
    field->setCursorPosition(0);
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
}

TEST_F(Bindings, HoldingAKeyRunsItOnce)
{
    int runs = 0;
    new KeyBindings(page, {{KeyCombo(F2), [&] { ++runs; }}});
    QKeyEvent first(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // The last argument marks the press as an auto-repeat, which is what a held key produces; five
    // of these must add nothing to the one run.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &first);
    for (int i = 0; i < 5; ++i)
        QApplication::sendEvent(window->windowHandle(), &repeat);
    QApplication::sendEvent(window->windowHandle(), &release);
    EXPECT_EQ(runs, 1);
}

TEST_F(Bindings, RestUnderADialogAndWakeWhenItCloses)
{
    int runs = 0;
    new KeyBindings(page, {{KeyCombo(F2), [&] { ++runs; }}});
    auto pending = showAppDialog<bool>(window.get(), [](OverlayRoute &) { return new QLineEdit; });
    clock.advance(200);
    key(Qt::Key_F2);
    EXPECT_EQ(runs, 0);
    // The bindings wake as soon as the dialog is dismissed: the clock is not advanced before the
    // next key.
    Layers::openOn(window.get()).last()->dismiss();
    key(Qt::Key_F2);
    EXPECT_EQ(runs, 1);
}

TEST_F(Bindings, RestWhileAPopupMenuIsOpen)
{
    int runs = 0;
    new KeyBindings(page, {{KeyCombo(F2), [&] { ++runs; }}});
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("Print"));
    menu.popup(window->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    // An open popup takes the keyboard, so the key is sent to the menu and not to the window as
    // key() would do.
    QTest::keyClick(&menu, Qt::Key_F2);
    EXPECT_EQ(runs, 0);
    menu.close();
    key(Qt::Key_F2);
    EXPECT_EQ(runs, 1);
}

TEST_F(Bindings, BindingsInsideTheDialogAreLive)
{
    int runs = 0;
    auto pending = showAppDialog<bool>(window.get(), [&](OverlayRoute &) {
        auto *content = new QLineEdit;
        // This binding hangs on the dialog's own content, so it belongs to the layer on top and is
        // not covered as the page's bindings are.
        new KeyBindings(content, {{KeyCombo(F4), [&] { ++runs; }}});
        return content;
    });
    clock.advance(200);
    key(Qt::Key_F4);
    EXPECT_EQ(runs, 1);
}

TEST_F(Bindings, RestInAHiddenOrSwitchedOffSection)
{
    auto *stack = new QStackedWidget(page);
    auto *sale = new QWidget;
    auto *invoices = new QWidget;
    stack->addWidget(sale);
    stack->addWidget(invoices);
    stack->show();
    int runs = 0;
    new KeyBindings(sale, {{KeyCombo(F11), [&] { ++runs; }}});
    // The stack hides the page that is not current, so sale still exists with its binding but is
    // not visible.
    stack->setCurrentWidget(invoices);
    key(Qt::Key_F11);
    EXPECT_EQ(runs, 0);
    stack->setCurrentWidget(sale);
    key(Qt::Key_F11);
    EXPECT_EQ(runs, 1);
    // sale is the current and visible page again, so only being switched off can hold the key back
    // here.
    Layers::setActive(sale, false);
    key(Qt::Key_F11);
    EXPECT_EQ(runs, 1);
}

TEST_F(Bindings, ShellBindingsStayLiveUnderASectionSheet)
{
    auto *section = new QWidget(page);
    section->resize(300, 300);
    section->show();
    // The sheet opened from salePage is to land on this section and not on the whole window, which
    // leaves the binding on the window uncovered.
    Layers::markNavigator(section);
    auto *salePage = new QWidget(section);
    int shell = 0, sale = 0;
    new KeyBindings(window.get(), {{KeyCombo(K, {.ctrl = true}), [&] { ++shell; }}});
    new KeyBindings(salePage, {{KeyCombo(F2), [&] { ++sale; }}});
    window->resize(600, 600);  // phone-sized: the sheet covers the section only
    auto sheet = showAdaptiveSheet<bool>(salePage, [](OverlayRoute &) { return new QLabel(QStringLiteral("Line")); });
    clock.advance(300);
    key(Qt::Key_K, Qt::ControlModifier);
    key(Qt::Key_F2);
    EXPECT_EQ(shell, 1);
    EXPECT_EQ(sale, 0);
}

TEST_F(Bindings, FirstOfTwoEqualCombosWins)
{
    // Names are collected instead of a count, to show which action ran and that the other did not
    // follow it.
    QStringList ran;
    new KeyBindings(page, {{KeyCombo(F9), [&] { ran << QStringLiteral("first"); }},
                           {KeyCombo(F9), [&] { ran << QStringLiteral("second"); }}});
    key(Qt::Key_F9);
    EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
}

TEST_F(Bindings, GoneWithTheirWidget)
{
    int runs = 0;
    auto *part = new QWidget(page);
    new KeyBindings(part, {{KeyCombo(F2), [&] { ++runs; }}});
    delete part;
    key(Qt::Key_F2);
    EXPECT_EQ(runs, 0);
}

TEST_F(Bindings, CtrlKMovesTheFocusToThePageSearch)
{
    auto *search = new QLineEdit(page);
    search->show();
    // PageSearch is reached through static calls, so its fields are shared between tests; the
    // field is taken out again at the end.
    PageSearch::registerField(search);
    new KeyBindings(window.get(), {{KeyCombo(K, {.ctrl = true}), [] { PageSearch::focus(); }}});
    // The focus must start elsewhere, or the check after the key would prove nothing.
    ASSERT_TRUE(field->hasFocus());
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(search->hasFocus());
    PageSearch::unregisterField(search);
}

TEST_F(Bindings, PageSearchPicksTheNewestFieldThatCanTakeFocus)
{
    auto *older = new QLineEdit(page);
    auto *newer = new QLineEdit(page);
    older->show();
    newer->show();
    PageSearch::registerField(older);
    PageSearch::registerField(newer);
    // Both fields qualify, so the order of registration decides and the later one wins.
    EXPECT_TRUE(PageSearch::focus());
    EXPECT_TRUE(newer->hasFocus());

    newer->hide();
    field->setFocus();
    EXPECT_TRUE(PageSearch::focus());
    EXPECT_TRUE(older->hasFocus());

    older->setEnabled(false);
    field->setFocus();
    EXPECT_FALSE(PageSearch::focus());
    EXPECT_TRUE(field->hasFocus()) << "nothing changes when no field qualifies";

    // One field is deleted while still registered and the other is unregistered while alive;
    // neither may be picked afterwards.
    delete older;
    PageSearch::unregisterField(newer);
    EXPECT_FALSE(PageSearch::focus());
}

TEST_F(Bindings, EachKeyReachesTheHandlersOnce)
{
    int downs = 0;
    const int id = HardwareKeyboard::instance().addHandler([&](const KeyEventInfo &e) {
        downs += e.isDown() && (e.usage == F7 || e.usage == A);
        // Returning false leaves the key unclaimed, so it still reaches the widgets; the text
        // typed into the field below depends on that.
        return false;
    });
    // A label ignores keys, so Qt walks the event up through every parent.
    auto *label = new QLabel(page);
    // A QLabel accepts no focus by default, and key() needs a focused widget to deliver to.
    label->setFocusPolicy(Qt::StrongFocus);
    label->show();
    label->setFocus();
    key(Qt::Key_F7);
    EXPECT_EQ(downs, 1);
    // This goes straight to the label, while key() starts at the window; both ways must count
    // once.
    QTest::keyClick(label, Qt::Key_F7);
    EXPECT_EQ(downs, 2);
    QTest::keyClick(label, Qt::Key_F7);
    EXPECT_EQ(downs, 3);
    // A field takes its keys; the next key sent to it may reuse the same event address.
    auto *edit = new QLineEdit(page);
    edit->show();
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_A);
    // Three presses of F7 and two of A make 5. If the second A were taken for the first because of
    // an equal address, the count would stop at 4.
    EXPECT_EQ(downs, 5);
    EXPECT_EQ(edit->text(), QStringLiteral("aa"));
    // The handler writes to a local variable and is registered with a shared instance, so it must
    // be removed before the test returns.
    HardwareKeyboard::instance().removeHandler(id);
}

} // namespace
