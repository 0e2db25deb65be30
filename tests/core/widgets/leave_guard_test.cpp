/*
 * Tests how pages leave a stack. A guard around a form lets a clean page go at once, but meets an
 * attempt to leave a dirty one with a question and holds that attempt until it is answered.
 * Guarded pages are pushed on top of a plain list page, so the depth is 2 while one is open and 1
 * after it has left. The question is looked up as the last open layer on the window, and its
 * buttons by object name. The final test covers which pages show a back arrow.
 */
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/layers.h"
#include "support/fake_page_stack.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class PageStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window();
        auto *box = new QVBoxLayout(window.get());
        stack = new FakePageStack(window.get());
        box->addWidget(stack);
        // This bottom page gives the pages pushed later something to go back to.
        stack->push(new QLabel(QStringLiteral("list")));
    }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    PageScaffold *formPage()
    {
        return new PageScaffold({.title = QStringLiteral("New product"), .body = new QLabel(QStringLiteral("form"))});
    }

    LeaveGuard *pushGuarded(bool dirty)
    {
        auto *guard = new LeaveGuard(formPage(), dirty);
        stack->push(guard);
        QApplication::processEvents();
        return guard;
    }

    // Null means that no layer is open, which is how the tests see that nothing was asked.
    OverlayRoute *question() const
    {
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    // Null comes back both when no question is open and when it has no button of that name, so a
    // test asserts the button before using it.
    QPushButton *button(const char *name) const
    {
        return question() ? question()->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }

    MotionClock clock;
    std::unique_ptr<QWidget> window;
    FakePageStack *stack = nullptr;
};

TEST_F(PageStackTest, ACleanPageLeavesWithoutAsking)
{
    LeaveGuard *guard = pushGuarded(false);
    QTest::mouseClick(guard->child()->topBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(PageStackTest, ADirtyPageAsksAndLeavesOnlyOnDiscard)
{
    LeaveGuard *guard = pushGuarded(true);
    // False means that the page has not left yet; whether it does depends on the answer to the
    // question.
    EXPECT_FALSE(stack->maybePop(QStringLiteral("saved?")));
    clock.advance(200);
    ASSERT_TRUE(question());
    EXPECT_TRUE(guard->isAsking());
    ASSERT_TRUE(button("confirm"));
    EXPECT_EQ(button("confirm")->text(), QStringLiteral("Discard"));
    // A second attempt while asking asks nothing more.
    EXPECT_FALSE(stack->maybePop());
    EXPECT_EQ(Layers::openOn(window.get()).size(), 1);

    QTest::mouseClick(button("cancel"), Qt::LeftButton);
    TestUi::settle();
    clock.advance(200);
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_FALSE(guard->isAsking());

    // The first attempt carried another value and was cancelled. A new value here shows that the
    // page leaves with the attempt that was confirmed, not with the earlier one.
    EXPECT_FALSE(stack->maybePop(QStringLiteral("result of the attempt")));
    clock.advance(200);
    QTest::mouseClick(button("confirm"), Qt::LeftButton);
    TestUi::settle();
    EXPECT_EQ(stack->depth(), 1);
    // A single result shows that the refused attempts left none behind.
    ASSERT_EQ(stack->results().size(), 1);
    // The page goes with what the held attempt carried.
    EXPECT_EQ(std::any_cast<QString>(*stack->results().first()), QStringLiteral("result of the attempt"));
}

TEST_F(PageStackTest, ACleanedPageLeavesAgainWithoutAsking)
{
    LeaveGuard *guard = pushGuarded(true);
    // The guard is already on the stack, so its state must be looked at when the page tries to
    // leave, not fixed when it was made.
    guard->setDirty(false);
    EXPECT_TRUE(stack->maybePop());
    EXPECT_EQ(question(), nullptr);
}

TEST_F(PageStackTest, TheBackArrowShowsOnlyWhereThereIsAPageToGoBackTo)
{
    // Both pages are built with back set to true, so only their place in a stack can make the
    // arrow differ.
    auto tabsPage = [] {
        return new DeskTabsPage({.icon = u'a',
                                 .title = QStringLiteral("Staff"),
                                 .back = true,
                                 .tabs = {{QStringLiteral("Profile"), u'p', new QLabel},
                                          {QStringLiteral("Log"), u'l', new QLabel}}});
    };
    // The first page of a stack has nowhere to go back to.
    FakePageStack *fresh = new FakePageStack(window.get());
    // The new stack is empty, unlike the fixture's, which already holds the list; this page
    // therefore becomes its first.
    DeskTabsPage *first = tabsPage();
    fresh->push(first);
    fresh->show();
    QApplication::processEvents();
    EXPECT_FALSE(first->topBar()->showsBack());

    DeskTabsPage *second = tabsPage();
    stack->push(second);
    QApplication::processEvents();
    EXPECT_TRUE(second->topBar()->showsBack());
    EXPECT_EQ(second->currentIndex(), 0);

    // A desk page never offers it.
    auto *desk = new DeskPage({.icon = u'a', .title = QStringLiteral("Products")});
    stack->push(desk);
    QApplication::processEvents();
    EXPECT_FALSE(desk->topBar()->showsBack());
}

} // namespace
