#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/layers.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class Toasts : public ::testing::Test
{
protected:
    void SetUp() override { window = TestUi::window(); }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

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
    const QPointer<ToastCard> oldest = Toaster::shown().last();
    ASSERT_EQ(oldest->message(), QStringLiteral("one"));
    const QPointer<ToastCard> second = Toaster::shown().at(2);
    EXPECT_EQ(second->y(), 64 + 84 * 2);

    Toaster::show(window.get(), QStringLiteral("five"));
    EXPECT_EQ(messages(), (QStringList{"five", "four", "three", "two"}));
    // Gone at once, without the leaving motion.
    EXPECT_TRUE(!oldest || !oldest->isVisible());

    clock.advance(200);
    const QList<ToastCard *> cards = Toaster::shown();
    for (int i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->y(), 64 + 84 * i);
        EXPECT_EQ(cards[i]->x(), (window->width() - 360) / 2) << "the middle of the window";
        EXPECT_EQ(cards[i]->width(), 360);
    }
    EXPECT_EQ(second->y(), 64 + 84 * 3);
}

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
    if (c.withAction)
        actions << ToastAction(QStringLiteral("Undo"), [] {});
    Toaster::show(window.get(), QStringLiteral("Saved"), actions, c.kind);
    const QPointer<ToastCard> card = Toaster::shown().value(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->lifeMs(), c.lifeMs);

    clock.advance(c.lifeMs - 30);
    EXPECT_FALSE(card->isLeaving());
    clock.advance(60);
    EXPECT_TRUE(card->isLeaving());
    EXPECT_EQ(Toaster::indexOf(card), 0) << "still listed while it leaves";
    clock.advance(ToastCard::enterMs + 20);
    TestUi::settle();
    EXPECT_TRUE(Toaster::shown().isEmpty());
    EXPECT_TRUE(card.isNull());
}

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
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    clock.advance(20000);
    EXPECT_FALSE(card->isLeaving());
    EXPECT_NEAR(card->lifeProgress(), 1.0 / 3.0, 0.02);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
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
    const QPoint restingAt = window->mapToGlobal(QPoint((window->width() - 360) / 2 + 350, 64 + 20));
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
    EXPECT_LT(spent, 0.1);

    QCursor::setPos(window->mapToGlobal(QPoint(5, window->height() - 5)));
    QTest::qWait(600);
    const int left = int((1.0 - spent) * card->lifeMs());
    clock.advance(left - 100);
    EXPECT_FALSE(card->isLeaving());
    clock.advance(200);
    EXPECT_TRUE(card->isLeaving()) << "its life runs on once the pointer has gone";
}

TEST_F(Toasts, ActionRunsFirstThenTheToastLeaves)
{
    QStringList log;
    QPointer<ToastCard> card;
    Toaster::show(window.get(), QStringLiteral("Cart cleared"),
                  {ToastAction(QStringLiteral("Undo"), [&] {
                      log << QStringLiteral("undo");
                      log << (card && card->isLeaving() ? QStringLiteral("leaving") : QStringLiteral("shown"));
                  })});
    card = Toaster::shown().value(0);
    clock.advance(300);
    QToolButton *undo = nullptr;
    for (QToolButton *b : card->findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("Undo"))
            undo = b;
    ASSERT_TRUE(undo);
    QTest::mouseClick(undo, Qt::LeftButton);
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
    clock.advance(ToastCard::enterMs + ToastCard::glideMs + 20);
    EXPECT_EQ(messages(), (QStringList{"new", "old"}));
    EXPECT_EQ(older->y(), 64 + 84);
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
        const QPointer<QPushButton> self(button);
        c.end(screen);
        Toaster::show(self, QStringLiteral("Saved"));
        EXPECT_TRUE(Toaster::shown().isEmpty());
        if (self)
            delete screen;
    }
    Toaster::show(window.get(), QStringLiteral("Saved"));
    EXPECT_EQ(Toaster::shown().size(), 1) << "the window itself still speaks";
}

TEST_F(Toasts, StackStaysInTheMiddleOfTheTopInEveryLanguageAsTheWindowResizes)
{
    applyLanguage(window.get(), TestUi::egyptian());
    window->resize(1024, 768);
    Toaster::show(window.get(), QStringLiteral("تم الحفظ"));
    Toaster::show(window.get(), QStringLiteral("تم"));
    clock.advance(300);
    const QList<ToastCard *> cards = Toaster::shown();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(cards[0]->geometry().topLeft(), QPoint(332, 64));
    EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint(332, 148));
    // Content runs from the start side: the icon sits at the right.
    auto *icon = cards[0]->findChild<QLabel *>();
    ASSERT_TRUE(icon);
    EXPECT_GT(icon->x(), cards[0]->width() / 2);

    const struct
    {
        int windowWidth;
        int left;
    } sizes[] = {{1600, 620}, {380, 16}};
    for (const auto &size : sizes) {
        window->resize(size.windowWidth, 768);
        TestUi::settle();
        EXPECT_EQ(cards[0]->x(), size.left) << size.windowWidth;
        EXPECT_EQ(cards[1]->x(), size.left) << size.windowWidth;
    }
}

TEST_F(Toasts, AScreenThatNamesAFootHasTheStackThereWhileItShows)
{
    window->resize(1024, 768);
    auto *area = new QWidget(window.get());
    area->setGeometry(300, 120, 400, 500);
    area->show();
    Toaster::standAtFootOf(area);
    Toaster::show(window.get(), QStringLiteral("old"));
    Toaster::show(window.get(), QStringLiteral("new"));
    clock.advance(300);
    const QList<ToastCard *> cards = Toaster::shown();
    ASSERT_EQ(cards.size(), 2);
    // Centred over the area; the newest lowest, 16 px above the area's foot, the older 84 px up.
    EXPECT_EQ(cards[0]->x(), 300 + (400 - 360) / 2);
    EXPECT_EQ(cards[0]->geometry().bottom() + 1, 620 - 16);
    EXPECT_EQ(cards[1]->geometry().bottom() + 1, 620 - 16 - 84);
    EXPECT_EQ(cards[1]->x(), cards[0]->x());

    // The area moves with the window's layout: the cards follow it.
    area->move(100, 120);
    TestUi::settle();
    EXPECT_EQ(cards[0]->x(), 100 + 20);

    // Another screen in front: the window's top again, as everywhere else.
    area->hide();
    TestUi::settle();
    EXPECT_EQ(cards[0]->geometry().topLeft(), QPoint((1024 - 360) / 2, 64));
    EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint((1024 - 360) / 2, 64 + 84));

    // An area in another window does not move this window's cards.
    auto other = TestUi::window();
    auto *elsewhere = new QWidget(other.get());
    elsewhere->setGeometry(0, 0, 300, 300);
    elsewhere->show();
    Toaster::standAtFootOf(elsewhere);
    Toaster::show(window.get(), QStringLiteral("newest"));
    clock.advance(300);
    EXPECT_EQ(Toaster::shown().value(0)->geometry().topLeft(), QPoint((1024 - 360) / 2, 64));
}

// A list screen laid out by hand in a 1024 x 768 window: a title at the start, tabs across the
// top, a search field under them, a list that scrolls with a button on every row, and a foot
// with a count at the start and a pager's sizes at the end.
QWidget *toastListScreen(QWidget *window)
{
    auto *screen = new QWidget(window);
    screen->setGeometry(window->rect());
    auto *title = new QLabel(QStringLiteral("Inventory"), screen);
    title->setGeometry(72, 8, 900, 40);  // far wider than its word
    auto *tabs = new QTabBar(screen);
    tabs->addTab(QStringLiteral("Stock levels"));
    tabs->addTab(QStringLiteral("Stock movements"));
    tabs->setGeometry(0, 56, 1024, 44);
    (new QLineEdit(screen))->setGeometry(12, 112, 840, 40);
    auto *list = new QScrollArea(screen);
    list->setGeometry(12, 164, 1000, 520);
    auto *rows = new QWidget;
    rows->resize(980, 2000);
    for (int y = 0; y < 2000; y += 60)
        (new QPushButton(QStringLiteral("Open"), rows))->setGeometry(400, y + 10, 200, 40);
    list->setWidget(rows);
    (new QLabel(QStringLiteral("492 items"), screen))->setGeometry(12, 712, 690, 30);  // its word at the start
    (new QComboBox(screen))->setGeometry(712, 712, 120, 30);
    screen->show();
    return screen;
}

TEST_F(Toasts, TheStackStandsWhereItHidesNoControlTitleOrIconOfTheScreenInFront)
{
    window->resize(1024, 768);
    QWidget *screen = toastListScreen(window.get());
    Toaster::show(window.get(), QStringLiteral("A message on two lines, with a button under it to act on it"),
                  {ToastAction(QStringLiteral("Undo"), [] {})});
    Toaster::show(window.get(), QStringLiteral("Saved"));
    clock.advance(300);
    const QList<ToastCard *> cards = Toaster::shown();
    ASSERT_EQ(cards.size(), 2);
    const auto clearOfTheScreen = [&] {
        for (ToastCard *card : cards)
            for (QWidget *widget : screen->findChildren<QWidget *>())
                if (widget->isVisible() && !qobject_cast<QPushButton *>(widget) && widget->parentWidget() == screen
                    && !qobject_cast<QScrollArea *>(widget) && !qobject_cast<QLabel *>(widget)) {
                    EXPECT_FALSE(card->geometry().intersects(widget->geometry())) << widget->metaObject()->className();
                }
    };
    // The tabs lie under the top: the window's foot, where only the list's rows are, which
    // the user scrolls from under it, and the foot's count and sizes stand aside.
    EXPECT_EQ(cards[0]->x(), (1024 - 360) / 2);
    EXPECT_EQ(cards[0]->geometry().bottom() + 1, 768 - 16);
    EXPECT_EQ(cards[1]->geometry().bottom() + 1, 768 - 16 - 84);
    clearOfTheScreen();

    // A control in the middle of the foot, shown while the cards are up: the stack stands
    // clear above it.
    auto *more = new QPushButton(QStringLiteral("Load more"), screen);
    more->setGeometry(437, 700, 150, 40);
    more->show();
    TestUi::settle();
    EXPECT_EQ(cards[0]->geometry().bottom() + 1, 700 - 4);
    EXPECT_FALSE(cards[1]->geometry().intersects(more->geometry()));

    // A dialog in front: only what it shows counts, and the window's top is clear of it.
    auto pending = showAppDialog<bool>(window.get(), [](OverlayRoute &) { return new QLabel(QStringLiteral("A dialog")); });
    clock.advance(300);
    TestUi::settle();
    EXPECT_EQ(cards[0]->geometry().topLeft(), QPoint((1024 - 360) / 2, 64));

    // Another screen in front with nothing at its top: the window's top, as the stack began.
    Layers::closeAllOverlays(window.get());
    clock.advance(300);
    screen->hide();
    auto *empty = new QWidget(window.get());
    empty->setGeometry(window->rect());
    empty->show();
    TestUi::settle();
    EXPECT_EQ(cards[0]->geometry().topLeft(), QPoint((1024 - 360) / 2, 64));
    EXPECT_EQ(cards[1]->geometry().topLeft(), QPoint((1024 - 360) / 2, 64 + 84));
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
    ToastCard *card = Toaster::shown().value(3);
    auto *label = card->findChild<ElidedLabel *>();
    const QImage image = label->grab().toImage();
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
    const int place = (window->width() - 360) / 2;
    EXPECT_LT(card->x(), place);
    EXPECT_GT(card->x(), place - 0.15 * 360 - 1);
    clock.advance(200);
    EXPECT_EQ(card->x(), place);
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
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[2]->kind(), ToastKind::success);
    EXPECT_EQ(cards[1]->kind(), ToastKind::error);
    EXPECT_EQ(cards[0]->kind(), ToastKind::error);
}

} // namespace
