/*
 * Drives the return page with real mouse clicks against a fake server and checks both what the
 * page shows and what the server booked. A test opens the page for an invoice number, raises a
 * line with its plus button, presses save, and then reads the server's recorded requests and its
 * invoice state. Injected faults lose a reply or hold a request back, which is how repeated saves
 * and the loading state are reached. Whether the page closed, and with what result, is read from
 * the fixture's closed and closedWith.
 */
#include "core/widgets/app_switch.h"
#include "core/widgets/async_button.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/page_scaffold.h"
#include "features/invoices/ui/return_page.h"
#include "invoices_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

class ReturnPageTest : public InvoicesUiTest
{
protected:
    // ASSERT cannot be used in a function that returns a value, so a failed load is only recorded
    // here and the tests check the pointer themselves. The draft's lines may be read only after
    // loaded().
    ReturnPage *openReturn(const QString &number)
    {
        auto *page = open<ReturnPage>(QStringLiteral("/invoices/%1/return").arg(idOf(number)));
        EXPECT_TRUE(page && QTest::qWaitFor([&] { return page->loaded(); }, 8000));
        TestUi::settle();
        return page;
    }
    // Needs a loaded draft with at least one line, since it reads index 0 unchecked.
    static qint64 firstLine(ReturnPage *page) { return ReturnDraft::lineId(page->draft().lines()[0].as_object()); }
    // Returns once the button is no longer busy or the page is gone. That says nothing about
    // success: after a lost reply the page is still open, so callers check the page, closed or the
    // server's count.
    void save(ReturnPage *opened)
    {
        // A saved return may close its page: it is watched through a guard.
        const QPointer<ReturnPage> page(opened);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page || !page->saveButton()->isBusy(); }, 8000));
        TestUi::settle();
    }
};

} // namespace

TEST_F(ReturnPageTest, ALostReplyAndASecondPressRecordOneReturn)
{
    start();
    // The guard turns null if the page is destroyed, so the check after save() really tells
    // whether the page stayed open.
    QPointer<ReturnPage> page = openReturn(QStringLiteral("INV-000001"));
    ASSERT_TRUE(page);
    const qint64 line = firstLine(page);
    QTest::mouseClick(page->plusFor(line), Qt::LeftButton);
    EXPECT_EQ(page->quantityFor(line)->text(), QStringLiteral("1"));
    // The walk-in sale has no cash switch: the refund is always paid out.
    EXPECT_FALSE(page->cashSwitch());
    // Counted before the save, so the checks hold whatever returns the demo data already contains.
    const qsizetype before = returnsAtServer();

    // The server books the return, but what comes back is a gateway's time-out.
    FakeApi::Fault lost = FakeApi::Fault::answer(FakeApi::Response::error(504, QStringLiteral("Gateway timeout"))).times(1);
    // With routeAnswer the request is still handled and only its answer is replaced. times(1) uses
    // the fault up on the first press, so the second press gets the server's own answer.
    lost.routeAnswer = true;
    server->inject("POST", "/invoices", lost);
    save(page);
    ASSERT_TRUE(page);
    EXPECT_EQ(returnsAtServer(), before + 1);
    EXPECT_FALSE(closed);

    // Pressed directly because this time the page is expected to close. The count must stay at
    // before + 1: the second request carries the uuid of the first, so it is not booked as another
    // return.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 8000));
    EXPECT_EQ(closedWith, std::optional<bool>(true));
    EXPECT_EQ(returnsAtServer(), before + 1);
    const QList<FakeApi::Request> posts = server->requestsTo("POST", "/invoices");
    ASSERT_GE(posts.size(), 2);
    // The last two posts are the lost one and its repeat; equal uuids are what lets the server see
    // them as one return.
    EXPECT_EQ(Json::text(posts[posts.size() - 2].jsonObject(), "uuid"), Json::text(posts.last().jsonObject(), "uuid"));
    const json::object body = posts.last().jsonObject();
    EXPECT_TRUE(body.at("refund_in_full").as_bool());
    // One piece of the first line is refunded at 13.68, sent as a payment because this sale offers
    // no choice of account.
    EXPECT_DOUBLE_EQ(Json::num(body.at("payments").as_array()[0].as_object(), "amount"), 13.68);
    QStringList toasts;
    for (ToastCard *card : Toaster::shown())
        toasts << card->message();
    EXPECT_TRUE(toasts.contains(QStringLiteral("Return saved"))) << toasts.join('|').toStdString();
}

TEST_F(ReturnPageTest, AfterALostReplyAChangedReturnIsBookedAsChanged)
{
    start();
    QPointer<ReturnPage> page = openReturn(QStringLiteral("INV-000001"));
    ASSERT_TRUE(page);
    const qint64 line = firstLine(page);
    const qint64 second = ReturnDraft::lineId(page->draft().lines()[1].as_object());
    // The first line is later raised from 1 to 2 and lowered again, so at least two of its pieces
    // must still be returnable.
    ASSERT_GE(ReturnDraft::returnable(page->draft().lines()[0].as_object()), 2);
    QTest::mouseClick(page->plusFor(line), Qt::LeftButton);
    const qsizetype before = returnsAtServer();
    FakeApi::Fault lost = FakeApi::Fault::answer(FakeApi::Response::error(504, QStringLiteral("Gateway timeout"))).times(1);
    lost.routeAnswer = true;
    server->inject("POST", "/invoices", lost);
    save(page);
    ASSERT_TRUE(page);
    ASSERT_EQ(returnsAtServer(), before + 1);
    const QString first = page->uuid();

    // Raised and lowered again, the body is the one sent: the same id, nothing booked twice.
    QTest::mouseClick(page->plusFor(line), Qt::LeftButton);
    QTest::mouseClick(page->minusFor(line), Qt::LeftButton);
    // The same one-time fault is injected again, because the first was used up. This reply is lost
    // too, which keeps the page open for the change that follows.
    server->inject("POST", "/invoices", lost);
    save(page);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->uuid(), first);
    EXPECT_EQ(returnsAtServer(), before + 1);

    // A second line now: "Return saved" must mean the server booked both lines.
    QTest::mouseClick(page->plusFor(second), Qt::LeftButton);
    save(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 8000));
    EXPECT_EQ(closedWith, std::optional<bool>(true));
    // Two more than before: the return booked under the first id with one line, and the changed
    // one under a new id with two. Had the old id been sent again, the server could have answered
    // with the first booking and left out the second line.
    ASSERT_EQ(returnsAtServer(), before + 2);
    const json::object booked = FakeApi::InvoiceControl::invoices(server->state()).back().as_object();
    EXPECT_NE(Json::text(booked, "uuid"), first);
    EXPECT_EQ(booked.at("items").as_array().size(), 2u);
}

TEST_F(ReturnPageTest, TheButtonNeedsTheRightOfTheSourcesTypeAndALiveInvoice)
{
    // The list names rights that are taken away: with none given the other tests can save, while
    // here the button for a purchase stays disabled.
    start({QStringLiteral("purchases.return")});
    ReturnPage *page = openReturn(QStringLiteral("PUR-000008"));
    ASSERT_TRUE(page);
    QTest::mouseClick(page->plusFor(firstLine(page)), Qt::LeftButton);
    // A refund above zero rules out an empty draft as the cause of the disabled button. A missing
    // right shows no notice, unlike the cancelled invoice below.
    EXPECT_GT(page->draft().refundTotal(), 0);
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_TRUE(page->notice()->isHidden());

    // The right withheld above is for purchases, so for this sale it is the cancelled state that
    // blocks the button, and the notice says so.
    page = openReturn(QStringLiteral("INV-000004"));
    ASSERT_TRUE(page);
    QTest::mouseClick(page->plusFor(firstLine(page)), Qt::LeftButton);
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->notice()->isHidden());
    EXPECT_EQ(page->notice()->text(), QStringLiteral("A cancelled invoice cannot be returned."));
}

TEST_F(ReturnPageTest, ACustomersReturnOnAccountSendsNoPayment)
{
    start();
    ReturnPage *page = openReturn(QStringLiteral("INV-000002"));
    ASSERT_TRUE(page && page->cashSwitch());
    const qint64 line = firstLine(page);
    QTest::mouseClick(page->plusFor(line), Qt::LeftButton);
    // The switch starts on, meaning cash back; one click turns it off and leaves the refund on the
    // customer's account.
    ASSERT_TRUE(page->cashSwitch()->isChecked());
    QTest::mouseClick(page->cashSwitch(), Qt::LeftButton);
    EXPECT_FALSE(page->cashSwitch()->isChecked());
    // Only the start is compared, as the label may carry more text after the amount. Switching
    // cash off leaves the total at 43.32.
    EXPECT_TRUE(page->totalLabel()->text().startsWith(QStringLiteral("43.32")));
    save(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 8000));
    const json::object body = server->requestsTo("POST", "/invoices").last().jsonObject();
    EXPECT_FALSE(body.contains("payments"));
    EXPECT_FALSE(body.contains("refund_in_full"));
    // The invoice is read again after the save, so this sees the returned piece counted on the
    // source line.
    const json::object source = invoice(QStringLiteral("INV-000002"));
    EXPECT_DOUBLE_EQ(Json::num(source.at("items").as_array()[0].as_object(), "returned_quantity"), 1);
}

TEST_F(ReturnPageTest, AnArabicWindowGetsArabicWordsWhileLoadingAndAfter)
{
    start({}, {1024, 768}, TestUi::egyptian());
    const QString makeReturn = QString::fromUtf8("عمل مرتجع");
    // The held request keeps the page in its loading state for as long as the checks need.
    // openReturn() cannot be used here, since it waits for a load that will not finish until
    // releaseHeld().
    server->inject(QStringLiteral("GET"), QStringLiteral("/invoices/:id"), FakeApi::Fault::hold().times(1));
    ReturnPage *page = open<ReturnPage>(QStringLiteral("/invoices/%1/return").arg(idOf(QStringLiteral("INV-000002"))));
    ASSERT_TRUE(page);
    // Waits until the request has reached the server, so the checks below surely run during
    // loading.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->heldCount() == 1; }, 8000));
    auto *frame = page->findChild<PageScaffold *>();
    ASSERT_TRUE(frame);
    EXPECT_EQ(page->saveButton()->accessibleName(), makeReturn) << "the footer button while loading";
    EXPECT_EQ(frame->topBar()->title(), makeReturn);

    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->loaded(); }, 8000));
    EXPECT_EQ(page->saveButton()->accessibleName(), makeReturn);
    // The number is isolated as left-to-right text, so its sign stays in front of it.
    EXPECT_EQ(frame->topBar()->title(), makeReturn + QStringLiteral(" \u2066#INV-000002\u2069"));
}
