/*
 * Drives the scanner listener with keys at exact times and checks which bursts become a code, what
 * is taken back out of the text field and which keys still reach it. The fixture's helpers move a
 * fake clock before each key and then send it, either as a Qt event to the field or straight to
 * HardwareKeyboard; the listener's callback adds finished codes to `scans`. The listeners here
 * take four characters as the shortest code and 60 ms as the longest gap, and they share that one
 * clock. The last test feeds a ScanReader directly to compare stamps with handling time.
 */
#include "core/scanner/physical_key.h"
#include "core/scanner/scan_reader.h"
#include "core/scanner/scan_text.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/overlay_route.h"
#include "support/fake_clock.h"
#include "support/widget_helpers.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(CleanScan, KeepsOnlyCodeCharacters)
{
    // A leading `]` with a letter and a digit after it is cut off whole: `]E05012345678900` loses
    // `]E0` and keeps 5012345678900. In `]1` no letter follows, so only the bracket goes, as it
    // does in the middle of a code.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("]C1ABC-123"), QStringLiteral("ABC-123")},
        {QStringLiteral("  12#34 "), QStringLiteral("1234")},
        {QStringLiteral("TAVLINO:sale:INV-0001"), QStringLiteral("TAVLINO:sale:INV-0001")},
        {QStringLiteral("]E05012345678900"), QStringLiteral("5012345678900")},
        {QStringLiteral("]Q3]C1X"), QStringLiteral("C1X")},  // one identifier only; the rest is cleaned
        {QStringLiteral("AB]C1"), QStringLiteral("ABC1")},     // not at the start: only the bracket goes
        {QStringLiteral("a+b%c$d/e.f"), QStringLiteral("a+b%c$d/e.f")},
        {QStringLiteral("كود 12"), QStringLiteral("12")},
        {QStringLiteral("]1"), QStringLiteral("1")},
    };
    for (const auto &[raw, clean] : cases)
        EXPECT_EQ(ScanText::cleanScan(raw), clean) << qPrintable(raw);
}

TEST(CleanScan, LayoutFreeCharacters)
{
    using namespace PhysicalKey;
    struct Case
    {
        quint32 usage;
        bool shift;
        std::optional<QChar> expected;
    };
    // Shift changes a letter's case but makes a top-row digit yield nothing, since what Shift+1
    // types depends on the layout. The keypad 5 and the slash ignore it.
    const Case cases[] = {
        {A, false, QChar(u'a')},       {A, true, QChar(u'A')},        {Z, false, QChar(u'z')},
        {Digit1, false, QChar(u'1')},  {Digit0, false, QChar(u'0')},  {Digit1, true, std::nullopt},
        {Numpad5, true, QChar(u'5')},  {Numpad0, false, QChar(u'0')}, {Space, false, QChar(u' ')},
        {Minus, false, QChar(u'-')},   {NumpadSubtract, false, QChar(u'-')},
        {Period, false, QChar(u'.')},  {NumpadDecimal, false, QChar(u'.')},
        {Slash, true, QChar(u'/')},    {F1, false, std::nullopt},     {Semicolon, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScanText::layoutFreeChar(c.usage, c.shift), c.expected) << std::hex << c.usage << c.shift;
}

class Scanner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window();
        auto *layout = new QVBoxLayout(window.get());
        field = new QLineEdit;
        layout->addWidget(field);
        field->setFocus();
        QApplication::processEvents();
        listener = new HardwareScannerListener(window.get(), [this](const QString &code) { scans << code; }, 4, 60ms,
                                               &clock);
    }
    void TearDown() override
    {
        // Destroyed here and not with the members: `scans` is declared later and so would go
        // first, while the listeners' callbacks still refer to it.
        window.reset();
        TestUi::settle();
    }

    // One key as a keyboard sends it, `after` ms after the previous one.
    void type(const QString &text, qint64 after)
    {
        for (const QChar c : text) {
            // The wait comes before every key, the first included. Typing one character at 200 and
            // the rest at 8 therefore starts a new code and keeps it together.
            clock.advance(after);
            // Digits and Latin letters have the character code of the digit or capital as their Qt
            // key; the rest, such as `-` or `]`, go out with their text alone. No modifier is sent
            // even for capitals, so `ABC` is collected as `abc`.
            const Qt::Key key = c.isDigit()   ? Qt::Key(c.unicode())
                                : c.isLetter() ? Qt::Key(c.toUpper().unicode())
                                               : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, field, key, QString(c), Qt::NoModifier);
        }
    }
    void enter(qint64 after)
    {
        clock.advance(after);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Goes past the field: nothing is typed, so a test that needs text there sets it by hand. The
    // answer is true for an Enter that completed a code.
    bool dispatch(quint32 usage, const QString &text, qint64 after)
    {
        clock.advance(after);
        KeyEventInfo e;
        e.usage = usage;
        e.text = text;
        return HardwareKeyboard::instance().dispatch(e);
    }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    HardwareScannerListener *listener = nullptr;
    QStringList scans;
};

TEST_F(Scanner, PeopleTypingNeverMakeACode)
{
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    // At 120 ms, twice the allowed gap, each key starts over, so Enter finds one character
    // collected and not thirteen.
    type(QStringLiteral("5012345678900"), 120);
    enter(120);
    clock.advance(1000);
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_EQ(returned.count(), 1) << "their Enter reaches the field";
    EXPECT_EQ(field->text(), QStringLiteral("5012345678900"));
}

TEST_F(Scanner, ThirteenDigitsAndEnter)
{
    type(QStringLiteral("qty "), 200);
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    QSignalSpy edited(field, &QLineEdit::textEdited);
    type(QStringLiteral("5"), 200);
    // These twelve join the 5 typed after a 200 ms pause, while `qty ` stays out of the code and
    // in the field.
    type(QStringLiteral("012345678900"), 8);
    // Forgets the edits made by typing, so the count below holds only the removal.
    edited.clear();
    enter(8);
    EXPECT_EQ(scans, QStringList{QStringLiteral("5012345678900")});
    EXPECT_EQ(returned.count(), 0) << "the Enter that fired the code is consumed";
    EXPECT_EQ(field->text(), QStringLiteral("qty "));
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(edited.count(), 1) << "removal is an edit like the user's";
    clock.advance(1000);
    EXPECT_EQ(scans.size(), 1);
}

TEST_F(Scanner, BurstWithoutEnterFiresOneAndAHalfGapsLater)
{
    type(QStringLiteral("ABC-123"), 10);
    // One and a half times 60 ms is 90: at 89 nothing has happened, and one more millisecond
    // delivers the code.
    clock.advance(89);
    EXPECT_TRUE(scans.isEmpty());
    clock.advance(1);
    EXPECT_EQ(scans, QStringList{QStringLiteral("abc-123")}) << "letters come from the keys, Shift not held";
    EXPECT_EQ(field->text(), QString());
}

TEST_F(Scanner, AGapLongerThanSixtyMillisecondsStartsANewCode)
{
    // Four nines are long enough for a code, but the next key comes at 61 ms, past the gap and
    // before the 90 ms at which they would be delivered, so they are dropped. The slow 1234 then
    // leaves a single character each time.
    type(QStringLiteral("9999"), 10);
    type(QStringLiteral("1234"), 61);  // each key now too late for the one before
    clock.advance(200);
    EXPECT_TRUE(scans.isEmpty());
    type(QStringLiteral("1234"), 60);  // exactly the gap still counts as the same burst
    clock.advance(200);
    EXPECT_EQ(scans, QStringList{QStringLiteral("1234")});
}

TEST_F(Scanner, SymbologyIdentifierIsRemoved)
{
    // What is collected is `]c1abcd`, so the identifier is recognised in small letters too, and
    // the four characters left still give a code.
    type(QStringLiteral("]C1ABCD"), 5);
    enter(5);
    EXPECT_EQ(scans, QStringList{QStringLiteral("abcd")});
}

TEST_F(Scanner, ShortBurstIsDroppedAndItsEnterReachesTheField)
{
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    type(QStringLiteral("123"), 5);
    enter(5);
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_EQ(returned.count(), 1);
    EXPECT_EQ(field->text(), QStringLiteral("123"));
}

// The Enter that closes a scan is the scan's: its release does not reach the field either (a
// field that saw it would draw its cursor again for nothing), while a person's Enter, and
// every other key's release, is the field's as before.
TEST_F(Scanner, TheReleaseOfTheKeyThatClosedAScanGoesWithItsPress)
{
    struct Releases final : QObject
    {
        QList<int> keys;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyRelease)
                keys << static_cast<QKeyEvent *>(event)->key();
            return false;
        }
    } releases;
    field->installEventFilter(&releases);
    const struct
    {
        const char *name;
        QString code;
        // Releases expected before that of the final 7: the scan's Return is missing, the short
        // burst's is there.
        QList<int> seen;
    } cases[] = {{"a scan", QStringLiteral("4444"), {Qt::Key_4, Qt::Key_4, Qt::Key_4, Qt::Key_4}},
                 {"a burst too short for a code", QStringLiteral("44"), {Qt::Key_4, Qt::Key_4, Qt::Key_Return}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        releases.keys.clear();
        field->clear();
        type(c.code.left(1), 200);
        type(c.code.mid(1), 5);
        enter(5);
        type(QStringLiteral("7"), 200);
        EXPECT_EQ(releases.keys, c.seen + QList<int>{Qt::Key_7});
    }
}

TEST_F(Scanner, TabAndKeypadEnterFireToo)
{
    type(QStringLiteral("4444"), 5);
    clock.advance(5);
    QTest::keyClick(field, Qt::Key_Tab);
    type(QStringLiteral("5"), 100);
    type(QStringLiteral("555"), 5);
    clock.advance(5);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(scans, (QStringList{QStringLiteral("4444"), QStringLiteral("5555")}));
}

TEST_F(Scanner, ArabicLayoutGivesLatinCodeAndRemovesTheArabicText)
{
    using namespace PhysicalKey;
    // What the A, B, C and 1, 2, 3 keys type under an Arabic layout.
    field->setText(QStringLiteral("بحث شلاؤ١٢٣"));
    const std::pair<quint32, QString> keys[] = {{A, QStringLiteral("ش")}, {B, QStringLiteral("لا")},
                                                {C, QStringLiteral("ؤ")}, {Digit1, QStringLiteral("١")},
                                                {Digit2, QStringLiteral("٢")}, {Digit3, QStringLiteral("٣")}};
    // "لا" is two characters: not one printable character, so the key is not collected.
    for (const auto &[usage, text] : keys)
        dispatch(usage, text, 10);
    // B typed two characters and is left out, so the collected text is شؤ١٢٣ while the field ends
    // in شلاؤ١٢٣. The code still goes out, but the field is not touched.
    EXPECT_TRUE(dispatch(Enter, QStringLiteral("\r"), 10));
    EXPECT_EQ(scans, QStringList{QStringLiteral("ac123")});
    EXPECT_EQ(field->text(), QStringLiteral("بحث شلاؤ١٢٣")) << "the field does not end with what was collected";

    scans.clear();
    field->setText(QStringLiteral("بحث شؤ١٢٣"));
    const std::pair<quint32, QString> clean[] = {{A, QStringLiteral("ش")}, {C, QStringLiteral("ؤ")},
                                                 {Digit1, QStringLiteral("١")}, {Digit2, QStringLiteral("٢")},
                                                 {Digit3, QStringLiteral("٣")}};
    // Only the first key has the extra 100 ms: 110 after the Enter before it, then 10 between
    // keys.
    for (const auto &[usage, text] : clean)
        dispatch(usage, text, 100 * (&text == &clean[0].second) + 10);
    EXPECT_TRUE(dispatch(Enter, QStringLiteral("\r"), 10));
    EXPECT_EQ(scans, QStringList{QStringLiteral("ac123")});
    EXPECT_EQ(field->text(), QStringLiteral("بحث "));
}

TEST_F(Scanner, ArabicIndicDigitsWithoutAKnownKeyBecomeLatin)
{
    for (const QString &digit : {QStringLiteral("٧"), QStringLiteral("٨"), QStringLiteral("٩"), QStringLiteral("٠")})
        dispatch(PhysicalKey::None, digit, 10);
    clock.advance(90);
    EXPECT_EQ(scans, QStringList{QStringLiteral("7890")});
}

TEST_F(Scanner, RestsWhileItsPartIsHidden)
{
    auto *section = new QWidget(window.get());
    auto *other = new HardwareScannerListener(section, [this](const QString &code) { scans << QStringLiteral("section:") + code; },
                                              4, 60ms, &clock);
    Q_UNUSED(other);
    section->hide();
    type(QStringLiteral("12345"), 5);
    enter(5);
    EXPECT_EQ(scans, QStringList{QStringLiteral("12345")}) << "only the shown listener fires";

    // Once shown, the inner listener collects the same keys as the one on the window; the order of
    // the two codes is not checked.
    section->show();
    scans.clear();
    type(QStringLiteral("67890"), 5);
    enter(5);
    EXPECT_EQ(scans.size(), 2) << "nested listeners each get the code";
}

TEST_F(Scanner, RestsUnderADialogOrSheetAndListensInsideIt)
{
    // The till under a line editor or a serials question: a scan belongs to what is in front.
    auto *page = new QWidget(window.get());
    page->show();
    new HardwareScannerListener(page, [this](const QString &code) { scans << QStringLiteral("page:") + code; }, 4, 60ms,
                                &clock);
    OverlayRoute *route = OverlayRoute::open(
        window.get(),
        [&](OverlayRoute &) {
            auto *card = new QWidget;
            new QLineEdit(card);
            new HardwareScannerListener(card, [this](const QString &code) { scans << QStringLiteral("dialog:") + code; },
                                        4, 60ms, &clock);
            return card;
        },
        {});
    TestUi::settle();
    // Three listeners exist now, on the window, the page and the dialog; only the one in front may
    // answer.
    type(QStringLiteral("12345"), 5);
    enter(5);
    EXPECT_EQ(scans, QStringList{QStringLiteral("dialog:12345")});

    route->dismiss();
    // The closing transition runs on real time, which the fake clock does not move, so the test
    // waits well past its length.
    QTest::qWait(OverlayRoute::dialogTransitionMs * 3);
    TestUi::settle();
    scans.clear();
    type(QStringLiteral("23456"), 5);
    enter(5);
    // The window's own listener may answer as well, so the list is searched and not compared
    // whole.
    EXPECT_TRUE(scans.contains(QStringLiteral("page:23456"))) << scans.join(' ').toStdString();

    // A window-system modal dialog (a file chooser, a printer choice) counts as well.
    QDialog modal(window.get());
    modal.setModal(true);
    modal.show();
    TestUi::settle();
    scans.clear();
    type(QStringLiteral("34567"), 5);
    enter(5);
    EXPECT_TRUE(scans.isEmpty()) << scans.join(' ').toStdString();
}

TEST_F(Scanner, CallbackMayCloseTheScreen)
{
    auto *screen = new QWidget(window.get());
    screen->show();
    // Deletes the widget its listener was made for while that listener is still delivering the
    // code, so nothing after the callback may rely on either.
    new HardwareScannerListener(screen, [screen](const QString &) { delete screen; }, 4, 60ms, &clock);
    type(QStringLiteral("12345"), 5);
    enter(5);
    // Gives a timer left behind by the closed screen time to fire, if there were one. The single
    // code comes from the fixture's listener.
    clock.advance(500);
    EXPECT_EQ(scans.size(), 1);
}

// The field a code was taken out of draws again once the scan's answer is drawn, even where
// that answer closes the screen whose listener took the code.
TEST_F(Scanner, TheFieldDrawsAgainAfterTheScan)
{
    type(QStringLiteral("12345"), 5);
    enter(5);
    ASSERT_EQ(scans.size(), 1);
    EXPECT_TRUE(field->text().isEmpty());
    TestUi::settle();
    EXPECT_TRUE(field->updatesEnabled());

    // Paused, so the code is taken by the screen's listener alone and `scans` grows by one.
    listener->setPaused(true);
    auto *screen = new QWidget(window.get());
    screen->show();
    new HardwareScannerListener(screen, [&](const QString &code) {
        scans << code;
        delete screen;
    }, 4, 60ms, &clock);
    field->setFocus();
    type(QStringLiteral("67890"), 5);
    enter(5);
    ASSERT_EQ(scans.size(), 2);
    EXPECT_TRUE(field->text().isEmpty());
    TestUi::settle();
    EXPECT_TRUE(field->updatesEnabled()) << "the field lies outside the closed screen";
}

} // namespace

// Keys a scanner pressed 4 ms apart that waited behind other work (the first digits redrawing
// a list) are handled 70 ms apart: their window-system stamps still make them one code.
TEST(ScanReaderStamps, KeysThatWaitedBehindOtherWorkStayOneCode)
{
    // By handling time the keys are 70 ms apart, over the 60 allowed, so each starts over and
    // Enter closes nothing. By their stamps they are 4 ms apart and the thirteen digits make one
    // code.
    for (const bool useStamps : {false, true}) {
        SCOPED_TRACE(useStamps ? "stamps" : "handling time");
        FakeClock clock;
        QStringList codes;
        ScanReader reader(
            [&codes](const ScanReader::Scan &scan) {
                codes << scan.code;
                return true;
            },
            4, 60ms, clock);
        reader.setUseStamps(useStamps);
        qint64 stamp = 5000;
        const auto press = [&](quint32 usage, const QString &text) {
            clock.advance(70);
            KeyEventInfo key;
            key.usage = usage;
            key.text = text;
            key.stampMs = stamp += 4;
            return reader.feed(key);
        };
        for (const QChar digit : QStringLiteral("5012345678900"))
            press(PhysicalKey::None, QString(digit));
        const bool taken = press(PhysicalKey::Enter, QStringLiteral("\r"));
        EXPECT_EQ(taken, useStamps);
        EXPECT_EQ(codes, useStamps ? QStringList{QStringLiteral("5012345678900")} : QStringList{});
    }
}
