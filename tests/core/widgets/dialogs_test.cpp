/*
 * Covers the confirm, prompt and custom dialogs and the sheet used on narrow windows. Opening one
 * returns a task at once; the test steps the clock past the opening motion, acts on the topmost
 * route found through Layers, then waits for the task's result. A route that starts to close
 * leaves the list of open routes straight away but stays on screen until its motion has run, so
 * tests step the clock again before they expect it gone. Dismissal gives false for a confirm and
 * no value for the others.
 */
#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/layers.h"
#include "core/widgets/surface_card.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

class DialogKit : public ::testing::Test
{
protected:
    void SetUp() override { window = TestUi::window(); }
    // Closes what is still open along with the window, then lets deferred deletions run before the
    // next test.
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    // The last route in the list is the topmost. Gives null when nothing is open there; a route on
    // its way out does not count as open.
    OverlayRoute *top(QWidget *navigator = nullptr) const
    {
        const QList<OverlayRoute *> open = Layers::openOn(navigator ? navigator : window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    // Looks by object name inside the topmost open route of the window, so it gives null once that
    // route starts to close. Keep a pointer taken earlier to reach a widget in a closing dialog.
    template<typename T>
    T *find(const char *name) const
    {
        OverlayRoute *route = top();
        return route ? route->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    MotionClock clock;
    std::unique_ptr<QWidget> window;
};

TEST_F(DialogKit, ConfirmIsFalseOnATapOutside)
{
    auto answer = confirmDialog(window.get(), QStringLiteral("Delete this product?"));
    // Longer than the opening motion of 180 ms, so the card has its final place and size.
    clock.advance(200);
    OverlayRoute *route = top();
    ASSERT_TRUE(route);
    // Makes sure that the point clicked next is outside the card; otherwise the test could pass
    // for the wrong reason.
    ASSERT_FALSE(route->card()->geometry().contains(QPoint(5, 5)));
    QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(QCoro::waitFor(answer));
    // The clock has not moved since the click, so the closing motion is still to run.
    EXPECT_EQ(top(), nullptr) << "a closing route no longer covers the window";
}

TEST_F(DialogKit, ConfirmAnswersByButtonOrEscape)
{
    struct Case
    {
        const char *name;
        std::function<void(OverlayRoute *)> act;
        bool expected;
    };
    const Case cases[] = {
        {"confirm", [this](OverlayRoute *) { QTest::mouseClick(find<QPushButton>("confirm"), Qt::LeftButton); }, true},
        {"cancel", [this](OverlayRoute *) { QTest::mouseClick(find<QPushButton>("cancel"), Qt::LeftButton); }, false},
        {"escape", [](OverlayRoute *route) { QTest::keyClick(route, Qt::Key_Escape); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = confirmDialog(window.get(), QStringLiteral("Sure?"));
        clock.advance(200);
        ASSERT_TRUE(top());
        c.act(top());
        EXPECT_EQ(QCoro::waitFor(answer), c.expected);
        // Lets this dialog finish closing before the next case opens one on the same window.
        clock.advance(200);
    }
}

// Reads the colour from a rendering of the button itself, in the middle column three pixels down,
// a spot meant to miss the rounded corners and the label.
QColor fillOf(QWidget *button)
{
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 2, 3);
}

// Checks three fills: ink for a plain confirm, red for a dangerous one and brand for a prompt. The
// earlier dialogs are dismissed in between so that the button found is the one just opened.
TEST_F(DialogKit, ConfirmButtonColours)
{
    auto plain = confirmDialog(window.get(), QStringLiteral("Sure?"));
    clock.advance(200);
    EXPECT_EQ(fillOf(find<QPushButton>("confirm")), AppColors::ink);
    EXPECT_EQ(find<QLabel>("confirmMessage")->text(), QStringLiteral("Sure?"));
    top()->dismiss();
    clock.advance(200);

    ConfirmOptions danger;
    danger.danger = true;
    danger.confirmLabel = QStringLiteral("Discard");
    auto red = confirmDialog(window.get(), QStringLiteral("Leave now?"), danger);
    clock.advance(200);
    EXPECT_EQ(fillOf(find<QPushButton>("confirm")), AppColors::red);
    EXPECT_EQ(find<QPushButton>("confirm")->text(), QStringLiteral("Discard"));
    top()->dismiss();
    clock.advance(200);

    auto prompt = promptDialog(window.get(), QStringLiteral("Discount"));
    clock.advance(200);
    EXPECT_EQ(fillOf(find<QPushButton>("confirm")), AppColors::brand);
}

TEST_F(DialogKit, DefaultTextsFollowTheLanguage)
{
    // Set before the dialog opens, so that its default texts are taken in Arabic.
    applyLanguage(window.get(), TestUi::standardArabic());
    // The message is a bare question mark, so the title found below can come from nowhere but the
    // defaults.
    auto answer = confirmDialog(window.get(), QStringLiteral("?"));
    clock.advance(200);
    EXPECT_EQ(find<QPushButton>("cancel")->text(), QStringLiteral("إلغاء"));
    EXPECT_EQ(find<QPushButton>("confirm")->text(), QStringLiteral("تأكيد"));
    // The title is looked for by its text among all labels of the route.
    bool titled = false;
    for (QLabel *label : top()->findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("هل أنت متأكد؟");
    EXPECT_TRUE(titled);
    EXPECT_EQ(top()->layoutDirection(), Qt::RightToLeft);
}

TEST_F(DialogKit, OpensWithAZoomAndFadeOver180Ms)
{
    auto pending = showAppDialog<int>(window.get(), [](OverlayRoute &) { return new QLabel(QStringLiteral("Hi")); });
    OverlayRoute *route = top();
    ASSERT_TRUE(route);
    // Read before the clock moves: the card starts fully transparent at 96 % of its size.
    EXPECT_DOUBLE_EQ(route->transition(), 0.0);
    EXPECT_DOUBLE_EQ(route->cardScale(), 0.96);
    EXPECT_DOUBLE_EQ(route->cardOpacity(), 0.0);
    // Half of the 180 ms.
    clock.advance(90);
    // Ease-out: past half-way at half the time.
    EXPECT_GT(route->transition(), 0.5);
    EXPECT_LT(route->transition(), 1.0);
    EXPECT_GT(route->cardScale(), 0.96);
    clock.advance(90);
    EXPECT_DOUBLE_EQ(route->transition(), 1.0);
    EXPECT_DOUBLE_EQ(route->cardScale(), 1.0);
    EXPECT_DOUBLE_EQ(route->cardOpacity(), 1.0);

    // The route deletes itself after closing, so a plain pointer could not be tested afterwards.
    QPointer<OverlayRoute> closing(route);
    route->dismiss();
    clock.advance(90);
    ASSERT_TRUE(closing);
    // Ease-in on the way out: mostly gone at half the time.
    EXPECT_LT(closing->transition(), 0.5);
    EXPECT_GT(closing->transition(), 0.0);
    // Brings the closing time to 190 ms, past the end of the motion; settling then carries out the
    // deletion.
    clock.advance(100);
    TestUi::settle();
    EXPECT_TRUE(closing.isNull());
    // The result can still be read after the route is gone, and a dismissal reads as no value.
    EXPECT_EQ(QCoro::waitFor(pending), std::nullopt);
}

TEST_F(DialogKit, AppDialogGivesWhatItsContentPops)
{
    auto pending = showAppDialog<int>(window.get(), [](OverlayRoute &route) {
        auto *button = new QPushButton(QStringLiteral("Pick"));
        button->setObjectName(QStringLiteral("pick"));
        // Naming the route as context ends the connection with it, so the reference held by the
        // lambda is not used after the route's life.
        QObject::connect(button, &QPushButton::clicked, &route, [&route] { route.pop(42); });
        return button;
    });
    clock.advance(200);
    QTest::mouseClick(find<QPushButton>("pick"), Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(pending), 42);

    // A value of another type reads as none rather than as a wrong value.
    auto mismatched = showAppDialog<int>(window.get(), [](OverlayRoute &route) {
        auto *label = new QLabel;
        // Queued, so the pop runs from the event loop after this builder has returned its label,
        // not while the dialog is still being put together.
        QMetaObject::invokeMethod(label, [&route] { route.pop(QStringLiteral("text")); }, Qt::QueuedConnection);
        return label;
    });
    // Waiting runs the event loop, which delivers the queued pop. No clock step is needed, as the
    // result does not wait for the motion.
    EXPECT_EQ(QCoro::waitFor(mismatched), std::nullopt);
}

// Gives the focus to a field on the page first, so there is something to return to, then tabs
// through the dialog and closes it.
TEST_F(DialogKit, FocusStaysInsideAndReturnsAfterwards)
{
    auto *layout = new QVBoxLayout(window.get());
    auto *pageField = new QLineEdit;
    layout->addWidget(pageField);
    pageField->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(pageField->hasFocus());

    auto answer = promptDialog(window.get(), QStringLiteral("Weight"));
    clock.advance(200);
    auto *field = find<QLineEdit>("promptField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasFocus());
    // Several presses in a row, sent to whichever widget holds the focus, so a tab chain that
    // leads out to the page would show.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(top()->isAncestorOf(QApplication::focusWidget())) << i;
    }
    top()->dismiss();
    // The focus is back at once, before the closing motion has run.
    EXPECT_TRUE(pageField->hasFocus());
    EXPECT_EQ(QCoro::waitFor(answer), std::nullopt);
}

// A dialog belongs to the widget that opened it: it goes with it, whichever way it goes.
TEST_F(DialogKit, ADialogClosesWithWhatOpenedIt)
{
    struct Case
    {
        const char *how;
        // Ends the opener (a button on a page inside `window`); the page is handed in too.
        std::function<void(QWidget *page, QWidget *opener)> end;
    };
    const Case cases[] = {
        {"the opener deleted", [](QWidget *, QWidget *opener) { delete opener; }},
        {"the opener marked closed", [](QWidget *, QWidget *opener) { Layers::markClosed(opener); }},
        {"its page marked closed", [](QWidget *page, QWidget *) { Layers::markClosed(page); }},
        {"its page deleted", [](QWidget *page, QWidget *) { delete page; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Guarded, because the last case deletes the page; the pointer then turns null, and the
        // delete at the end of the loop does nothing.
        QPointer<QWidget> page = new QWidget(window.get());
        auto *opener = new QPushButton(page);
        page->show();
        auto answer = confirmDialog(opener, QStringLiteral("Delete this product?"));
        clock.advance(200);
        ASSERT_TRUE(top());
        // Taken while the dialog is open, since find() no longer sees it once it closes. Guarded,
        // so its deletion can be checked.
        QPointer<QPushButton> confirm = find<QPushButton>("confirm");
        c.end(page, opener);
        // Holds whether the opener was deleted or merely marked closed, and also when that
        // happened to its parent.
        EXPECT_EQ(top(), nullptr);
        ASSERT_TRUE(confirm) << "still on screen for its closing motion";
        confirm->click();
        EXPECT_FALSE(QCoro::waitFor(answer)) << "a press on a closing dialog is not an answer";
        clock.advance(200);
        TestUi::settle();
        EXPECT_FALSE(confirm) << "gone once its motion ran";
        delete page;
    }
}

TEST_F(DialogKit, ADialogOpenedFromADialogGoesWithIt)
{
    auto outer = showAppDialog<int>(window.get(), [](OverlayRoute &) { return new QLabel(QStringLiteral("Outer")); });
    clock.advance(200);
    OverlayRoute *first = top();
    ASSERT_TRUE(first);
    // Opened from the outer card, which makes the outer dialog its owner.
    auto inner = confirmDialog(first->card(), QStringLiteral("Sure?"));
    clock.advance(200);
    ASSERT_NE(top(), first);
    // Dismisses the outer dialog alone; the inner one has to close as a consequence, answering
    // false.
    first->dismiss();
    EXPECT_EQ(top(), nullptr);
    EXPECT_FALSE(QCoro::waitFor(inner));
    EXPECT_EQ(QCoro::waitFor(outer), std::nullopt);
}

// The tasks finish by themselves with the same results as a dismissal, and no route is left open.
TEST_F(DialogKit, NothingOpensFromAClosedWidget)
{
    auto *page = new QWidget(window.get());
    page->show();
    Layers::markClosed(page);
    EXPECT_FALSE(QCoro::waitFor(confirmDialog(page, QStringLiteral("Sure?"))));
    EXPECT_EQ(QCoro::waitFor(promptDialog(page, QStringLiteral("Weight"))), std::nullopt);
    EXPECT_EQ(top(), nullptr);
}

TEST_F(DialogKit, ClosingAllOverlaysOfAWindowLeavesOtherWindowsAlone)
{
    // Phone-sized: the form comes as a sheet over the section.
    window = TestUi::window(TestUi::english(), {600, 800});
    auto *section = new QWidget(window.get());
    section->setGeometry(window->rect());
    // Makes the section a host of its own, so the sheet is listed under it and not under the
    // window.
    Layers::markNavigator(section);
    section->show();
    std::unique_ptr<QWidget> other = TestUi::window();
    auto onWindow = confirmDialog(window.get(), QStringLiteral("Sure?"));
    auto onSection = showAdaptiveSheet<int>(section, [](OverlayRoute &) { return new QLabel(QStringLiteral("Sheet")); });
    auto elsewhere = confirmDialog(other.get(), QStringLiteral("Sure?"));
    clock.advance(300);
    // One confirm on the window and one sheet on the section; the sum is checked so that the
    // emptiness below means something.
    ASSERT_EQ(Layers::openOn(window.get()).size() + Layers::openOn(section).size(), 2);

    // Called for the window, yet it has to reach the section nested inside it as well.
    Layers::closeAllOverlays(window.get());
    EXPECT_TRUE(Layers::openOn(window.get()).isEmpty());
    EXPECT_TRUE(Layers::openOn(section).isEmpty());
    EXPECT_FALSE(QCoro::waitFor(onWindow));
    EXPECT_EQ(QCoro::waitFor(onSection), std::nullopt);
    ASSERT_EQ(Layers::openOn(other.get()).size(), 1);
    // Still open, so it is closed by hand to let its task finish.
    Layers::openOn(other.get()).first()->dismiss();
    EXPECT_FALSE(QCoro::waitFor(elsewhere));
    clock.advance(300);
}

struct ValidationCase
{
    const char *name;
    QString text;
    bool required;
    bool number;
    bool withValidator;
    // The message shown to the user, or no value when the entry is accepted.
    std::optional<QString> expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ValidationCase &c, std::ostream *os)
{
    *os << c.name;
}

// Needs no window, because the rules are called directly and no dialog opens.
class PromptValidation : public ::testing::TestWithParam<ValidationCase>
{
};

// The checks run in order: required, number, then the caller's validator. The first one to fail
// supplies the message.
TEST_P(PromptValidation, FirstFailureWins)
{
    const ValidationCase &c = GetParam();
    PromptOptions options;
    options.required = c.required;
    options.number = c.number;
    int validatorCalls = 0;
    if (c.withValidator) {
        // Refuses everything, so its message appears whenever the earlier checks let the entry
        // through.
        options.validator = [&](const QString &) -> std::optional<QString> {
            ++validatorCalls;
            return QStringLiteral("Too large");
        };
    }
    const AppLocalizations &en = AppLocalizations::forLocale(TestUi::english());
    EXPECT_EQ(Dialogs::validatePrompt(en, c.text, options), c.expected);
    // Any other message comes from a built-in rule, which must have stopped before the validator
    // was called.
    if (c.expected && *c.expected != QStringLiteral("Too large")) {
        EXPECT_EQ(validatorCalls, 0) << "the caller's check runs last";
    }
}

// Three spaces count as empty and give "Required". "12a" stops at the number check although the
// validator would refuse it too. An empty optional entry skips the number check but still reaches
// the validator. The last argument turns the case names into test names, which is why they use
// letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, PromptValidation,
    ::testing::Values(
        ValidationCase{"only_spaces_required", QStringLiteral("   "), true, false, true, QStringLiteral("Required")},
        ValidationCase{"number_before_validator", QStringLiteral("12a"), true, true, true,
                       QStringLiteral("Enter a valid number")},
        ValidationCase{"empty_optional_number_reaches_validator", QString(), false, true, true,
                       QStringLiteral("Too large")},
        ValidationCase{"empty_optional_is_valid", QString(), false, false, false, std::nullopt},
        ValidationCase{"arabic_digits_are_a_number", QStringLiteral("١٢"), true, true, false, std::nullopt},
        ValidationCase{"text_goes_to_validator", QStringLiteral("abc"), true, false, true, QStringLiteral("Too large")}),
    [](const auto &info) { return std::string(info.param.name); });

// With decimals allowed, trailing zeros go: "12.50" becomes "12.5" and "5.0" becomes "5". With
// none allowed, " 12 " is merely trimmed, as is plain text.
TEST(PromptResult, TidiesNumbersWithDecimalsAndTrimsTheRest)
{
    struct Case
    {
        QString text;
        bool number;
        int decimals;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("12.50"), true, 2, QStringLiteral("12.5")},
        {QStringLiteral("5.0"), true, 2, QStringLiteral("5")},
        {QStringLiteral(" 7 "), true, 3, QStringLiteral("7")},
        {QStringLiteral(" 12 "), true, 0, QStringLiteral("12")},
        {QStringLiteral("  note  "), false, 2, QStringLiteral("note")},
    };
    for (const Case &c : cases) {
        PromptOptions options;
        options.number = c.number;
        options.decimals = c.decimals;
        EXPECT_EQ(Dialogs::promptResult(c.text, options), c.expected) << qPrintable(c.text);
    }
}

// Follows an entry from refusal to acceptance: the empty one is turned down on confirm, typing
// clears the error, and Return submits.
TEST_F(DialogKit, PromptStaysOpenUntilTheEntryIsValid)
{
    PromptOptions options;
    options.number = true;
    options.label = QStringLiteral("Weight (kg)");
    auto answer = promptDialog(window.get(), QStringLiteral("Weight"), options);
    clock.advance(200);
    auto *field = find<QLineEdit>("promptField");
    ASSERT_TRUE(field);
    QTest::mouseClick(find<QPushButton>("confirm"), Qt::LeftButton);
    ASSERT_TRUE(top()) << "an empty required entry keeps the dialog open";
    // An entry is required although the options do not say so, which makes that the default.
    EXPECT_EQ(find<QLabel>("promptNote")->text(), QStringLiteral("Required"));
    EXPECT_TRUE(field->property("error").toBool());

    QTest::keyClicks(field, QStringLiteral("12.50"));
    EXPECT_FALSE(field->property("error").toBool()) << "checked as the user types";
    QTest::keyClick(field, Qt::Key_Return);
    // The tidied text comes back, not the one typed: "12.50" gives "12.5".
    EXPECT_EQ(QCoro::waitFor(answer), QStringLiteral("12.5"));
}

TEST_F(DialogKit, PromptNumberFieldFiltersAndReadsLeftToRight)
{
    applyLanguage(window.get(), TestUi::egyptian());
    PromptOptions options;
    options.number = true;
    options.initial = QStringLiteral("12");
    auto answer = promptDialog(window.get(), QStringLiteral("الخصم"), options);
    clock.advance(200);
    auto *field = find<QLineEdit>("promptField");
    ASSERT_TRUE(field);
    // Numbers read from left to right, even in a window set to Arabic.
    EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
    // Puts the cursor after "12" without selecting anything, so the keys add to the number instead
    // of replacing it.
    field->end(false);
    QTest::keyClicks(field, QStringLiteral(",345"));  // would be 12.345: three decimals
    // The comma became a point and the third decimal was refused, leaving two.
    EXPECT_EQ(field->text(), QStringLiteral("12.34"));
    field->clear();
    // Arabic digits and the Arabic decimal mark are turned into their plain forms while being
    // entered.
    TestUi::typeText(field, QStringLiteral("١٢٫٥"));
    EXPECT_EQ(field->text(), QStringLiteral("12.5"));
    top()->dismiss();
    EXPECT_EQ(QCoro::waitFor(answer), std::nullopt);
}

TEST_F(DialogKit, OptionalPromptConfirmsAnEmptyEntry)
{
    PromptOptions options;
    options.required = false;
    auto answer = promptDialog(window.get(), QStringLiteral("Note"), options);
    clock.advance(200);
    QTest::mouseClick(find<QPushButton>("confirm"), Qt::LeftButton);
    const std::optional<QString> text = QCoro::waitFor(answer);
    // An empty text is an answer here, to be told apart from the missing value that a dismissal
    // gives.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString());
}

// Asks for a fixed width of 900, wider than either window size in the test below, so the width of
// the dialog's card must come from the limit passed in and not from the content.
QWidget *wideForm(OverlayRoute &)
{
    auto *form = new QLabel(QStringLiteral("A form"));
    form->setMinimumSize(200, 120);
    form->setFixedWidth(900);
    return form;
}

// Checks both sides of the limit: at 699 px the form opens as a sheet on the section, at 700 px as
// a dialog on the window.
TEST_F(DialogKit, AdaptiveSheetBelow700PixelsElseADialog)
{
    // The section's page area, on which a phone-sized sheet opens.
    auto *layout = new QVBoxLayout(window.get());
    // Leaves 40 px above the section, so that a route covering the section can be told from one
    // covering the window.
    layout->setContentsMargins(0, 40, 0, 0);
    auto *section = new QWidget;
    layout->addWidget(section);
    Layers::markNavigator(section);
    // The opener lies below the section in the tree, so the sheet has to find its host by going up
    // through the parents.
    auto *page = new QWidget(section);

    window->resize(699, 600);
    QApplication::processEvents();
    auto sheet = showAdaptiveSheet<bool>(page, wideForm, 440);
    clock.advance(300);
    // Asked for on the section, as a sheet opened there is not listed for the window.
    OverlayRoute *route = top(section);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->kind(), OverlayKind::sheet);
    EXPECT_EQ(route->parentWidget(), section);
    EXPECT_EQ(route->card()->geometry().bottom(), section->rect().bottom());
    EXPECT_TRUE(Layers::openOn(window.get()).isEmpty()) << "the shell above the section stays free";
    route->dismiss();
    clock.advance(300);

    window->resize(700, 600);
    QApplication::processEvents();
    auto dialog = showAdaptiveSheet<bool>(page, wideForm, 440);
    clock.advance(300);
    route = top();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->kind(), OverlayKind::dialog);
    // The limit of 440 wins over the 900 that the form asks for.
    EXPECT_EQ(route->card()->width(), 440);
    // Covers the window including the 40 px above the section, unlike the sheet.
    EXPECT_EQ(route->geometry(), window->rect());
}

TEST_F(DialogKit, SheetClosesWhenDraggedDown)
{
    // Narrower than 700 px, so the form opens as a sheet.
    window->resize(600, 600);
    auto sheet = showAdaptiveSheet<bool>(window.get(), [](OverlayRoute &) {
        auto *body = new QWidget;
        body->setMinimumHeight(200);
        return body;
    });
    clock.advance(300);
    OverlayRoute *route = top();
    ASSERT_TRUE(route);
    QWidget *card = route->card();
    const QPoint grip(card->width() / 2, 20);
    QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, grip);
    // Built by hand so that it carries the left button as held, which is what makes the move a
    // drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, 40)), card->mapToGlobal(QPointF(grip + QPoint(0, 40))),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &move);
    QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 40));
    EXPECT_TRUE(route->isOpen()) << "a short pull settles back";

    // The same drag again over 150 px. The distance that closes a sheet of this height thus lies
    // somewhere between 40 and 150.
    QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, grip);
    QMouseEvent far(QEvent::MouseMove, QPointF(grip + QPoint(0, 150)), card->mapToGlobal(QPointF(grip + QPoint(0, 150))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &far);
    QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 150));
    EXPECT_FALSE(route->isOpen());
    EXPECT_EQ(QCoro::waitFor(sheet), std::nullopt);
}


// A page that paints one colour edge to edge, changed at will: what lies under a dialog.
class DialogKitBackdrop final : public QWidget
{
public:
    // Changing it does not repaint by itself; update() has to follow.
    QColor colour = Qt::green;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

// What lies under an open dialog repaints (a list reloading behind a form): the card's
// scrolled part keeps covering it on the window's surface, drawn when the card opened and
// not overdrawn by the page afterwards. A form rendered on its own never shows this.
TEST_F(DialogKit, ScrolledContentStaysOverThePageWhenThePageRepaints)
{
    struct Case
    {
        const char *name;
        // Builds a new area per run, since the sheet takes over the one it is given.
        std::function<QAbstractScrollArea *()> make;
    };
    const Case cases[] = {
        {"scrolled form",
         [] {
             auto *scroll = new QScrollArea;
             scroll->setWidgetResizable(true);
             scroll->setFrameShape(QFrame::NoFrame);
             auto *body = new QWidget;
             auto *column = new QVBoxLayout(body);
             column->setContentsMargins(24, 20, 24, 12);
             column->addWidget(new QLabel(QStringLiteral("New customer")));
             column->addWidget(new QLineEdit);
             // Empty space that makes the form tall, so that there is bare card to sample below
             // the fields.
             column->addSpacing(300);
             scroll->setWidget(body);
             return scroll;
         }},
        {"list",
         [] {
             auto *list = new QListWidget;
             list->setFrameShape(QFrame::NoFrame);
             list->addItem(QStringLiteral("Cash"));
             list->setMinimumHeight(300);
             return list;
         }},
    };
    // The page sits in a card of the shell, as every section's page does.
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shellCard = new SurfaceCard;
    auto *cardLayout = new QVBoxLayout(shellCard);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto *page = new DialogKitBackdrop;
    cardLayout->addWidget(page);
    layout->addWidget(shellCard);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to green before each run, because the previous one left the page blue. Settling
        // puts the green on the surface before the sheet opens.
        page->colour = Qt::green;
        page->update();
        TestUi::settle();
        // Filled in by the builder below and used after the sheet is up, to find where the
        // scrolled part lies.
        QAbstractScrollArea *area = nullptr;
        auto sheet = showAdaptiveSheet<bool>(window.get(), [&](OverlayRoute &) -> QWidget * {
            auto *form = new QWidget;
            auto *outer = new QVBoxLayout(form);
            outer->setContentsMargins(0, 0, 0, 0);
            area = c.make();
            // Takes the spare height, so the area fills the card down to the Save button.
            outer->addWidget(area, 1);
            outer->addWidget(new QPushButton(QStringLiteral("Save")));
            return form;
        });
        // The card has to be at rest and painted before the page changes; what counts is whether
        // it survives a later repaint.
        clock.advance(300);
        TestUi::settle();
        OverlayRoute *route = top();
        ASSERT_TRUE(route);

        // A new colour, so that a pixel of the page showing through the card would be plain to
        // see.
        page->colour = Qt::blue;
        page->update();
        TestUi::settle();

        // The window's surface as shown, not a fresh rendering of the widgets.
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        // The viewport in window coordinates, which the sample points need since the picture is of
        // the whole window.
        const QRect view(area->viewport()->mapTo(window.get(), QPoint(0, 0)), area->viewport()->size());
        // Three points low in the area, away from the content at its top, where the bare card must
        // be white. They are scaled because the picture may have several pixels per unit.
        for (const QPoint at : {view.bottomLeft() + QPoint(4, -4), view.center() + QPoint(0, 60),
                                view.bottomRight() - QPoint(4, 4)})
            EXPECT_EQ(shot.pixelColor(at * shot.devicePixelRatio()), QColor(AppColors::white)) << at.x() << "," << at.y();
        // Beside the card the page shows, repainted, through the barrier.
        const QColor beside = shot.pixelColor(QPoint(5, 5) * shot.devicePixelRatio());
        // Compares the two channels instead of an exact colour, as the barrier tints what lies
        // beneath it.
        EXPECT_GT(beside.blue(), beside.green());
        // Closed and settled here, so the next kind of content starts with nothing over the page.
        route->dismiss();
        clock.advance(300);
        TestUi::settle();
    }
}

} // namespace
