/*
 * Runs the assistant page in a shown window, signed in to the fake service, and works it by keys
 * and clicks. Sending is asynchronous, so the tests wait on the chat's state or the service's
 * count before they look at the widgets. One test holds the reply back to examine the page while
 * it is busy; the other compares where the bubbles lie in both reading directions.
 */
#include "features/assistant/data/assistant_chat.h"
#include "features/assistant/ui/assistant_page.h"
#include "support/fake_api_fixture.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class AssistantPageTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
    }
    void TearDown() override
    {
        // The window takes the page with it, and this has to come before the base teardown because
        // the page was built on the fixture's client.
        window.reset();
        TestUi::settle();
        FakeApiTest::TearDown();
    }
    AssistantPage *open(const QLocale &locale)
    {
        // Assigning a new window destroys the one before it and the page inside, so a page pointer
        // from an earlier open() must not be used after this.
        window = TestUi::window(locale, {1024, 768});
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        auto *page = new AssistantPage(*client);
        window->layout()->addWidget(page);
        window->show();
        TestUi::settle();
        return page;
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(AssistantPageTest, BusyBlocksEnterAndTheButtonUntilTheAnswer)
{
    // Only one request is held; a second one would be answered straight away and show up in the
    // request count.
    server->inject(QStringLiteral("POST"), QStringLiteral("/assistant"), FakeApi::Fault::hold().times(1));
    AssistantPage *page = open(TestUi::english());
    QTest::keyClicks(page->input(), QStringLiteral("How are sales?"));
    QTest::keyClick(page->input(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->chat()->state().busy; }, 2000));
    EXPECT_TRUE(page->input()->toPlainText().isEmpty());
    EXPECT_FALSE(page->sendButton()->isEnabled());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("chatSpinner")));

    QTest::keyClicks(page->input(), QStringLiteral("again"));
    // The keypad's Enter has a key code of its own, apart from Return, so both have to be stopped
    // while busy.
    QTest::keyClick(page->input(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("again")) << "Enter does nothing while busy";

    // The chat turns busy before the request need have arrived. Without this wait, releaseHeld()
    // could run with nothing yet to release.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->chat()->state().busy; }, 5000));
    TestUi::settle();
    EXPECT_EQ(page->chat()->state().messages.size(), 2u);
    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/assistant")).size(), 1);
    EXPECT_TRUE(page->sendButton()->isEnabled());
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("chatSpinner")));

    // Shift+Enter breaks the line instead of sending.
    QTest::keyClick(page->input(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/assistant")).size(), 1);
}

TEST_F(AssistantPageTest, UserBubblesSitAtTheEndSide)
{
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian()}) {
        AssistantPage *page = open(locale);
        page->input()->setPlainText(QStringLiteral("<b>sales?</b>"));
        page->sendButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->chat()->state().messages.size() == 2; }, 5000));
        TestUi::settle();
        auto *user = page->findChild<QLabel *>(QStringLiteral("bubble:user"));
        auto *model = page->findChild<QLabel *>(QStringLiteral("bubble:model"));
        ASSERT_TRUE(user && model);
        EXPECT_TRUE(user->text().contains(QStringLiteral("&lt;b&gt;sales?&lt;/b&gt;"))) << "shown as typed, not as markup";
        EXPECT_TRUE(user->text().contains(QStringLiteral("line-height:150%")));
        // The two labels may have different parents, so both left edges are mapped into the page
        // before they are compared. The end side is the right in English, giving the user the
        // larger x, and the left in Arabic, giving the smaller.
        const int userX = user->mapTo(page, QPoint(0, 0)).x();
        const int modelX = model->mapTo(page, QPoint(0, 0)).x();
        if (locale.textDirection() == Qt::RightToLeft)
            EXPECT_LT(userX, modelX) << "Arabic: the user's words on the left";
        else
            EXPECT_GT(userX, modelX);
    }
}
