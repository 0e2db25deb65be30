/*
 * Shows toasts through Toaster and follows the cards through their life: sliding in, counting
 * down, leaving, and making room for one another. The tests read the cards back from
 * Toaster::shown(), which lists the newest first, and compare places in the window's coordinates.
 * Time moves through a hand-driven clock, so a test shows a toast, advances past a motion and then
 * looks. A card that has finished leaving is gone for good only after the events have settled as
 * well, which is why those two steps follow each other in that order.
 */
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/layers.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/motion_clock.h"
#include "support/toasts.h"
#include "support/widget_helpers.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Toaster::shown() is static and so not tied to one fixture, yet the tests count on starting with
// no cards. Destroying the window and settling after each test keeps one test's cards out of the
// next.
class Toasts : public ::testing::Test
{
protected:
    void SetUp() override { window = TestUi::window(); }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    // In the order of the stack from the top down, so the message shown last comes first.
    QStringList messages() const
    {
        QStringList out;
        for (ToastCard *card : Toaster::shown())
            out << card->message();
        return out;
    }

    MotionClock clock;
    std::unique_ptr<QWidget> window;
};

TEST_F(Toasts, FifthPushesTheOldestOutAtOnceAndTheRestMoveDown)
{
    for (const char *text : {"one", "two", "three", "four"})
        Toaster::show(window.get(), QString::fromLatin1(text));
    clock.advance(300);
    // Guarded, because this card may be deleted when the fifth arrives; the check below accepts
    // either a deleted card or a hidden one.
    const QPointer<ToastCard> oldest = Toaster::shown().last();
    ASSERT_EQ(oldest->message(), QStringLiteral("one"));
    // The list reads four, three, two, one, so index 2 is "two", at 64 + 168 = 232. The fifth
    // pushes it to index 3, at 316.
    const QPointer<ToastCard> second = Toaster::shown().at(2);
    EXPECT_EQ(second->y(), 64 + 84 * 2);

    Toaster::show(window.get(), QStringLiteral("five"));
    EXPECT_EQ(messages(), (QStringList{"five", "four", "three", "two"}));
    // Gone at once, without the leaving motion.
    EXPECT_TRUE(!oldest || !oldest->isVisible());

    // Long enough for the 180 ms glide of the older cards and for the new one to slide in.
    clock.advance(200);
    const QList<ToastCard *> cards = Toaster::shown();
    for (int i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->geometry().topLeft(), QPoint(16, 64 + 84 * i));
        EXPECT_EQ(cards[i]->width(), 360);
    }
    EXPECT_EQ(second->y(), 64 + 84 * 3);
}

// One row of the table below: how a toast is shown and how long it must then stay.
struct LifeCase
{
    const char *name;
    bool withAction;
    ToastKind kind;
    int lifeMs;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LifeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ToastLife : public Toasts, public ::testing::WithParamInterface<LifeCase>
{
};

TEST_P(ToastLife, ClosesWhenItsLifeIsOver)
{
    const LifeCase &c = GetParam();
    QList<ToastAction> actions;
    // The callback does nothing: having an action is by itself enough to raise a success toast's
    // life from 3000 to 6000 ms.
    if (c.withAction)
        actions << ToastAction(QStringLiteral("Undo"), [] {});
    Toaster::show(window.get(), QStringLiteral("Saved"), actions, c.kind);
    const QPointer<ToastCard> card = Toaster::shown().value(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->lifeMs(), c.lifeMs);

    // Looks 30 ms before the end and 30 ms after it: for a life of 3000 that is at 2970 and at
    // 3030.
    clock.advance(c.lifeMs - 30);
    EXPECT_FALSE(card->isLeaving());
    clock.advance(60);
    EXPECT_TRUE(card->isLeaving());
    EXPECT_EQ(Toaster::indexOf(card), 0) << "still listed while it leaves";
    // Leaving is over within enterMs too. The card then drops out of the list, and settling lets
    // its deletion happen, which the guarded pointer shows.
    clock.advance(ToastCard::enterMs + 20);
    TestUi::settle();
    EXPECT_TRUE(Toaster::shown().isEmpty());
    EXPECT_TRUE(card.isNull());
}

// The last argument names each case after its row. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ, hence "with_action".
INSTANTIATE_TEST_SUITE_P(Kinds, ToastLife,
                         ::testing::Values(LifeCase{"plain", false, ToastKind::success, 3000},
                                           LifeCase{"with_action", true, ToastKind::success, 6000},
                                           LifeCase{"error", false, ToastKind::error, 6000}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Toasts, HoverHoldsTheCountdownAndLeavingLetsItRunOn)
{
    Toaster::show(window.get(), QStringLiteral("Saved"));
    ToastCard *card = Toaster::shown().value(0);
    clock.advance(1000);
    // Sent straight to the card, so the hold is tested without moving the real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    clock.advance(20000);
    EXPECT_FALSE(card->isLeaving());
    // 1000 of 3000 ms were spent before the hold, and the 20000 that followed did not count.
    EXPECT_NEAR(card->lifeProgress(), 1.0 / 3.0, 0.02);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    // 2000 ms were left: after 1950 there are still 50 to go, and the next 100 carry it past the
    // end.
    clock.advance(1950);
    EXPECT_FALSE(card->isLeaving());
    clock.advance(100);
    EXPECT_TRUE(card->isLeaving());
}

// The window system reports only the pointer's own moves: a card that slides in under a
// pointer at rest gets no enter event, and no leave event when the pointer then jumps away.
// The pointer rests near the card's far end, which the card reaches only as it slides in.
TEST_F(Toasts, APointerTheCardSlidUnderHoldsItUntilThePointerHasGone)
{
    // At rest the card covers x from 16 to 375, so 366 is under it. It starts about 54 px further
    // left, where its right end is near 321 and does not reach the pointer yet.
    const QPoint restingAt = window->mapToGlobal(QPoint(16 + 350, 64 + 20));
    QCursor::setPos(restingAt);
    Toaster::show(window.get(), QStringLiteral("Saved"));
    const QPointer<ToastCard> card = Toaster::shown().value(0);
    ASSERT_TRUE(card);
    ASSERT_FALSE(card->geometry().contains(window->mapFromGlobal(restingAt))) << "not under the pointer as it starts";
    clock.advance(ToastCard::enterMs + 20);
    ASSERT_TRUE(card->geometry().contains(window->mapFromGlobal(restingAt))) << "the pointer is over the card";
    clock.advance(20000);
    EXPECT_FALSE(card->isLeaving()) << "held while the pointer rests on it";
    const qreal spent = card->lifeProgress();
    // Only the time of sliding in may have counted; a hold that began later would show a larger
    // share.
    EXPECT_LT(spent, 0.1);

    QCursor::setPos(window->mapToGlobal(QPoint(5, window->height() - 5)));
    // A wait in real time, unlike the other steps: no leave event comes, so the card needs a
    // chance to notice by itself that the pointer has gone.
    QTest::qWait(600);
    // With 0.08 of 3000 ms spent, 2760 are left: the next two steps stop at 100 ms before the end
    // and at 100 ms after it.
    const int left = int((1.0 - spent) * card->lifeMs());
    clock.advance(left - 100);
    EXPECT_FALSE(card->isLeaving());
    clock.advance(200);
    EXPECT_TRUE(card->isLeaving()) << "its life runs on once the pointer has gone";
}

TEST_F(Toasts, ActionRunsFirstThenTheToastLeaves)
{
    QStringList log;
    // Declared before the toast is shown because the action captures it by reference. It is filled
    // in only afterwards, which is early enough as the action waits for the click.
    QPointer<ToastCard> card;
    Toaster::show(window.get(), QStringLiteral("Cart cleared"),
                  {ToastAction(QStringLiteral("Undo"), [&] {
                      log << QStringLiteral("undo");
                      log << (card && card->isLeaving() ? QStringLiteral("leaving") : QStringLiteral("shown"));
                  })});
    card = Toaster::shown().value(0);
    clock.advance(300);
    QToolButton *undo = nullptr;
    // The card has a close button of the same type, so the action's button is picked out by its
    // text.
    for (QToolButton *b : card->findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("Undo"))
            undo = b;
    ASSERT_TRUE(undo);
    QTest::mouseClick(undo, Qt::LeftButton);
    // "shown" is the state the action saw while it ran, so the card had not begun to leave by
    // then.
    EXPECT_EQ(log, (QStringList{"undo", "shown"}));
    EXPECT_TRUE(card->isLeaving());
    clock.advance(ToastCard::enterMs + 20);
    TestUi::settle();
    EXPECT_TRUE(card.isNull());
}

TEST_F(Toasts, ClosingTheMiddleOneMovesTheOlderUp)
{
    for (const char *text : {"old", "middle", "new"})
        Toaster::show(window.get(), QString::fromLatin1(text));
    clock.advance(300);
    ToastCard *older = Toaster::shown().at(2);
    EXPECT_EQ(older->y(), 64 + 84 * 2);
    Toaster::shown().at(1)->findChild<QToolButton *>(QStringLiteral("toastClose"))->click();
    // Long enough for the middle card to finish leaving, but the older one has not started to
    // glide yet.
    clock.advance(ToastCard::enterMs);
    EXPECT_EQ(messages(), (QStringList{"new", "old"}));
    EXPECT_EQ(older->y(), 64 + 84 * 2) << "it waits for the middle one to leave";

    // Then glides up over 180 ms, fast at first and slowing down (ease-out cubic): half-way
    // through the time it is on its way and past the middle of it.
    clock.advance(ToastCard::glideMs / 2);
    // The glide runs from 232 to 148. At half the time an ease-out cubic has covered 1 - 0.5³ =
    // 0.875 of the way, which puts the card near 158, between 148 and the midpoint of 190.
    EXPECT_GT(older->y(), 64 + 84);
    EXPECT_LT(older->y(), 64 + 84 + 84 / 2);
    clock.advance(ToastCard::glideMs / 2 + 20);
    EXPECT_EQ(older->geometry().topLeft(), QPoint(16, 64 + 84));
}

TEST_F(Toasts, AScreenThatWentOrClosedSaysNothing)
{
    struct Case
    {
        const char *what;
        std::function<void(QWidget *screen)> end;
    };
    const Case cases[] = {
        {"deleted (its guard reads none)", [](QWidget *screen) { delete screen; }},
        {"popped, waiting to be deleted", [](QWidget *screen) { Layers::markClosed(screen); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *screen = new QWidget(window.get());
        auto *button = new QPushButton(screen);
        // Reads null once the screen and its button are deleted, so the first case passes Toaster
        // no widget at all. In the second the button still lives, and only the mark on its screen
        // keeps the toast away.
        const QPointer<QPushButton> self(button);
        c.end(screen);
        Toaster::show(self, QStringLiteral("Saved"));
        EXPECT_TRUE(Toaster::shown().isEmpty());
        // The guard also tells whether the screen still exists; deleting it without asking would
        // free it twice in the first case.
        if (self)
            delete screen;
    }
    Toaster::show(window.get(), QStringLiteral("Saved"));
    EXPECT_EQ(Toaster::shown().size(), 1) << "the window itself still speaks";
}

TEST_F(Toasts, StackStaysAtTheTopLeftInEveryLanguageAndWindowSize)
{
    const struct
    {
        const char *name;
        QLocale locale;
        Qt::LayoutDirection direction;
    } languages[] = {{"English", TestUi::english(), Qt::LeftToRight},
                     {"Egyptian Arabic", TestUi::egyptian(), Qt::RightToLeft},
                     {"standard Arabic", TestUi::standardArabic(), Qt::RightToLeft}};
    for (const auto &language : languages) {
        SCOPED_TRACE(language.name);
        applyLanguage(window.get(), language.locale);
        window->resize(1024, 768);
        Toaster::show(window.get(), QStringLiteral("older"));
        Toaster::show(window.get(), QStringLiteral("newer"));
        clock.advance(300);
        const QList<ToastCard *> cards = Toaster::shown();
        ASSERT_EQ(cards.size(), 2);
        // The contents of a card follow the language, although the stack's own place is not
        // mirrored.
        EXPECT_EQ(cards[0]->layoutDirection(), language.direction);
        // Content runs from the start side: in Arabic the icon sits at the right.
        auto *icon = cards[0]->findChild<QLabel *>();
        // This is the card's first label in child order, which the check takes to be the icon.
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->x() > cards[0]->width() / 2, language.direction == Qt::RightToLeft);
        for (const QSize size : {QSize(1024, 768), QSize(1600, 900), QSize(960, 680)}) {
            window->resize(size);
            TestUi::settle();
            // Compares the whole rectangle except for the height, which is the card's own: neither
            // a wider window nor a right-to-left language may move or stretch it.
            EXPECT_EQ(cards[0]->geometry(), QRect(16, 64, 360, cards[0]->height())) << size.width();
            EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint(16, 148)) << size.width();
        }
        TestToasts::hideAll();
        // Goes past the longest life and the leaving motion, so that the next language starts with
        // an empty stack and finds exactly two cards.
        clock.advance(Toaster::longLifeMs + ToastCard::enterMs);
        TestUi::settle();
        ASSERT_TRUE(Toaster::shown().isEmpty());
    }
}

// A list screen laid out by hand in a 1024 x 768 window: a title at the start, tabs across the
// top, a search field under them and a foot with a pager's sizes.
QWidget *toastListScreen(QWidget *window)
{
    // The window owns the screen. Its size is copied once, here, so the window must have its final
    // size before this is called.
    auto *screen = new QWidget(window);
    screen->setGeometry(window->rect());
    auto *tabs = new QTabBar(screen);
    tabs->addTab(QStringLiteral("Stock levels"));
    tabs->addTab(QStringLiteral("Stock movements"));
    // The tabs cover y from 56 to 99 and the field x from 12 to 851, y from 112 to 151: both reach
    // into the corner where the cards stand.
    tabs->setGeometry(0, 56, 1024, 44);
    (new QLineEdit(screen))->setGeometry(12, 112, 840, 40);
    (new QComboBox(screen))->setGeometry(712, 712, 120, 30);
    screen->show();
    return screen;
}

// The corner is the stack's whatever the screen in front puts there, and a card lies over it:
// nothing moves the stack as screens, controls and dialogs come and go under it.
TEST_F(Toasts, TheStackKeepsItsCornerOverWhatTheScreenShowsThere)
{
    window->resize(1024, 768);
    QWidget *screen = toastListScreen(window.get());
    Toaster::show(window.get(), QStringLiteral("A message on two lines, with a button under it to act on it"),
                  {ToastAction(QStringLiteral("Undo"), [] {})});
    Toaster::show(window.get(), QStringLiteral("Saved"));
    clock.advance(300);
    // These pointers are used to the end of the test. The clock moves 900 ms in all, well within
    // the 3000 of the shorter-lived card, so neither leaves meanwhile.
    const QList<ToastCard *> cards = Toaster::shown();
    ASSERT_EQ(cards.size(), 2);
    const auto atTheCorner = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(cards[0]->geometry().topLeft(), QPoint(16, 64));
        EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint(16, 148));
        for (ToastCard *card : cards) {
            // childAt() gives the innermost visible widget at the point, so a label or button
            // inside the card counts as the card too.
            QWidget *top = window->childAt(card->geometry().center());
            EXPECT_TRUE(top == card || card->isAncestorOf(top)) << "above what lies under it";
        }
    };
    atTheCorner("over the tabs and the search field");

    auto *more = new QPushButton(QStringLiteral("Load more"), screen);
    // Placed exactly at the first card's corner, and shown after it, so that being newer would put
    // it on top if the two shared a layer.
    more->setGeometry(16, 64, 150, 40);
    more->show();
    TestUi::settle();
    atTheCorner("a control shown under a card");

    auto pending = showAppDialog<bool>(window.get(), [](OverlayRoute &) { return new QLabel(QStringLiteral("A dialog")); });
    clock.advance(300);
    TestUi::settle();
    atTheCorner("a dialog in front");

    Layers::closeAllOverlays(window.get());
    clock.advance(300);
    screen->hide();
    TestUi::settle();
    atTheCorner("another screen in front");
}

TEST_F(Toasts, AMessageRunsInItsOwnDirection)
{
    applyLanguage(window.get(), TestUi::egyptian());
    struct Case
    {
        const char *name;
        QString message;
        Qt::LayoutDirection direction;
    };
    // The first letter with a direction of its own decides. Digits have none: "3" leaves the
    // choice to the Arabic after it, and "404" leaves it to the screen.
    const Case cases[] = {
        {"a server's English inside Arabic", QStringLiteral("These credentials do not match our records."), Qt::LeftToRight},
        {"Arabic", QString::fromUtf8("بيانات الدخول هذه لا تطابق سجلاتنا."), Qt::RightToLeft},
        {"Arabic that starts with a number", QString::fromUtf8("3 عمليات مستنية"), Qt::RightToLeft},
        {"digits alone follow the screen", QStringLiteral("404"), Qt::RightToLeft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Toaster::show(window.get(), c.message);
        auto *label = Toaster::shown().value(0)->findChild<ElidedLabel *>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textDirection(), c.direction);
    }

    // Drawn: the English sentence keeps its full stop at its right end, where the sentence
    // ends, although the card runs right to left.
    clock.advance(300);
    // All four toasts are still listed, as the stack holds four, so the English one shown first is
    // now at index 3.
    ToastCard *card = Toaster::shown().value(3);
    auto *label = card->findChild<ElidedLabel *>();
    const QImage image = label->grab().toImage();
    // Counts a pixel that is more than half opaque and fairly dark, which leaves out the
    // background and the faint edges of letters.
    const auto inked = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return qAlpha(pixel) > 128 && qGray(pixel) < 160;
    };
    int right = -1, top = image.height(), bottom = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (inked(x, y)) {
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the message was drawn";
    // A full stop sits at the foot of the line, so the last two inked columns must be empty above
    // the middle. Laid out right to left, the stop would go to the left end and a letter would
    // stand here.
    const int middle = (top + bottom) / 2;
    for (int x = right - 1; x <= right; ++x)
        for (int y = top; y < middle; ++y)
            EXPECT_FALSE(inked(x, y)) << "a tall letter, not the full stop, ends the line at " << x << "," << y;
}

TEST_F(Toasts, EntersFromTheLeftAndFadesIn)
{
    Toaster::show(window.get(), QStringLiteral("Saved"));
    ToastCard *card = Toaster::shown().value(0);
    clock.advance(10);
    EXPECT_LT(card->x(), 16);
    // The slide starts at most 0.15 of the card's width away: 16 - 54 = -38, with one pixel of
    // tolerance.
    EXPECT_GT(card->x(), 16 - 0.15 * 360 - 1);
    EXPECT_EQ(card->y(), 64) << "sliding along, not down";
    clock.advance(200);
    EXPECT_EQ(card->x(), 16);
}

TEST_F(Toasts, ShownAboveAnOpenDialog)
{
    auto pending = showAppDialog<bool>(window.get(), [](OverlayRoute &) { return new QLabel(QStringLiteral("A dialog")); });
    clock.advance(300);
    Toaster::show(window.get(), QStringLiteral("Saved while the dialog is open"));
    clock.advance(300);
    ToastCard *card = Toaster::shown().value(0);
    const QPoint inside = card->geometry().center();
    QWidget *top = window->childAt(inside);
    ASSERT_TRUE(top);
    EXPECT_TRUE(top == card || card->isAncestorOf(top));

    // A dialog opened after the toast still leaves it on top.
    auto second = showAppDialog<bool>(window.get(), [](OverlayRoute &) { return new QLabel(QStringLiteral("Another")); });
    clock.advance(300);
    top = window->childAt(inside);
    EXPECT_TRUE(top == card || card->isAncestorOf(top));
}

// A null context is a normal input, as a guarded pointer to a deleted widget arrives the same way.
TEST_F(Toasts, WithoutAContextNothingHappens)
{
    Toaster::show(nullptr, QStringLiteral("Saved"));
    EXPECT_TRUE(Toaster::shown().isEmpty());
}

TEST_F(Toasts, ContextHelpersChooseTheKind)
{
    toast(window.get(), QStringLiteral("Saved"));
    toast(window.get(), QStringLiteral("Failed"), {}, true);
    showError(window.get(), std::make_exception_ptr(std::runtime_error("boom")));
    const QList<ToastCard *> cards = Toaster::shown();
    // Newest first, so the indexes run against the calls: 2 is the plain toast, 1 the one flagged
    // as an error, 0 the one from showError().
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[2]->kind(), ToastKind::success);
    EXPECT_EQ(cards[1]->kind(), ToastKind::error);
    EXPECT_EQ(cards[0]->kind(), ToastKind::error);
}

} // namespace
