/*
 * Checks when an OnShown view calls its reload callback after data has been written. Writes are
 * imitated by raising the shared change counter, the delay runs on a fake clock, and a stacked
 * widget hides or shows the view. Cases differ in whether the view is visible, hidden, not yet
 * seen or deleted when the write comes.
 */
#include "core/network/api_client.h"
#include "core/widgets/lists/on_shown.h"
#include "support/fake_clock.h"
#include "support/widget_helpers.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Cases name only the options they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Two sections in a stack, as the window shell keeps them; the list sits in the first.
class OnShownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window();
        auto *layout = new QVBoxLayout(window.get());
        stack = new QStackedWidget(window.get());
        layout->addWidget(stack);
        auto *section = new QWidget;
        auto *inside = new QVBoxLayout(section);
        // The callback only counts, so calls is the number of reloads asked for.
        shown = new OnShown(new QWidget, [this] { ++calls; }, &clock);
        inside->addWidget(shown);
        stack->addWidget(section);
        other = new QWidget;
        stack->addWidget(other);
        // Lets the window show the first section, so each case starts with a view that has been
        // seen once.
        TestUi::settle();
    }

    // Goes one up from the current value because the counter is shared and keeps what earlier
    // cases left in it.
    void write() { ApiClient::changes().set(ApiClient::changes().value() + 1); }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    QStackedWidget *stack = nullptr;
    QWidget *other = nullptr;
    OnShown *shown = nullptr;
    int calls = 0;
};

} // namespace

TEST_F(OnShownTest, FirstShowingOnlyRecords)
{
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(calls, 0);
}

TEST_F(OnShownTest, AVisibleViewReloadsOnce350MsAfterABurstOfWrites)
{
    write();
    clock.advance(200);
    write();
    // Counted from the second write. If that write did not restart the wait, the first one's call
    // would come 200 ms sooner and fall within this step.
    clock.advance(OnShown::debounceMs - 1);
    EXPECT_EQ(calls, 0);
    clock.advance(1);
    EXPECT_EQ(calls, 1);
    clock.advance(1000);
    EXPECT_EQ(calls, 1);
}

TEST_F(OnShownTest, AHiddenViewWaitsAndReloadsOnceWhenShownAgain)
{
    stack->setCurrentWidget(other);
    TestUi::settle();
    EXPECT_FALSE(shown->isVisible());

    write();
    // The full delay passes after each write, so two calls would have come if the view were in
    // sight.
    clock.advance(OnShown::debounceMs);
    write();
    clock.advance(OnShown::debounceMs);
    TestUi::settle();
    EXPECT_EQ(calls, 0);

    stack->setCurrentIndex(0);
    TestUi::settle();
    EXPECT_EQ(calls, 1);
    // The reload on showing has to settle the matter: no delayed call may follow it.
    clock.advance(OnShown::debounceMs);
    EXPECT_EQ(calls, 1);
}

// A tab that is not chosen yet is made, and loads, out of sight.
TEST(OnShownFirstSight, AViewMadeOutOfSightCatchesUpOnAWriteMadeBeforeItIsFirstSeen)
{
    for (const bool written : {false, true}) {
        FakeClock clock;
        auto window = TestUi::window();
        auto *layout = new QVBoxLayout(window.get());
        auto *stack = new QStackedWidget(window.get());
        layout->addWidget(stack);
        // The first page added becomes the current one, so the tab added after it stays hidden.
        stack->addWidget(new QWidget);
        int calls = 0;
        auto *tab = new QWidget;
        (new QVBoxLayout(tab))->addWidget(new OnShown(new QWidget, [&calls] { ++calls; }, &clock));
        stack->addWidget(tab);
        TestUi::settle();
        if (written)
            ApiClient::changes().set(ApiClient::changes().value() + 1);
        clock.advance(OnShown::debounceMs);
        TestUi::settle();
        EXPECT_EQ(calls, 0) << "nothing while out of sight";
        stack->setCurrentWidget(tab);
        TestUi::settle();
        EXPECT_EQ(calls, written ? 1 : 0) << (written ? "a write before" : "no write");
    }
}

TEST_F(OnShownTest, AViewGoneWithAPendingCallDoesNothing)
{
    write();
    // A deleted widget leaves its parent, so the window will not delete it a second time.
    delete shown;
    clock.advance(OnShown::debounceMs);
    EXPECT_EQ(calls, 0);
}
