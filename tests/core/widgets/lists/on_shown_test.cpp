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
        shown = new OnShown(new QWidget, [this] { ++calls; }, &clock);
        inside->addWidget(shown);
        stack->addWidget(section);
        other = new QWidget;
        stack->addWidget(other);
        TestUi::settle();
    }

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
    clock.advance(OnShown::debounceMs);
    write();
    clock.advance(OnShown::debounceMs);
    TestUi::settle();
    EXPECT_EQ(calls, 0);

    stack->setCurrentIndex(0);
    TestUi::settle();
    EXPECT_EQ(calls, 1);
    clock.advance(OnShown::debounceMs);
    EXPECT_EQ(calls, 1);
}

TEST_F(OnShownTest, AViewGoneWithAPendingCallDoesNothing)
{
    write();
    delete shown;
    clock.advance(OnShown::debounceMs);
    EXPECT_EQ(calls, 0);
}
