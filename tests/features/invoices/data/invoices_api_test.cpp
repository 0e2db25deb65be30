/*
 * Runs the real invoices client against the fake service, so both the requests it sends and the
 * answers it reads are checked. Each test starts from the seeded invoices and a signed-in client,
 * then calls the client and waits for its task. Results are judged from the returned JSON, from
 * the server's request log or from the server's own state. Refusals are read as status codes
 * through `failureOf`.
 */
#include "core/errors/api_exception.h"
#include "features/invoices/data/invoices_api.h"
#include "invoice_routes.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// The client against the fake service holding the demo's invoices.
class InvoicesApiTest : public FakeApiTest
{
protected:
    // The base set-up must come first, since the seeding below already uses `server`.
    void SetUp() override
    {
        FakeApiTest::SetUp();
        FakeApi::InvoiceControl::seedSamples(server->state());
        signIn();
        api.emplace(*client);
    }

    // Asks for 50 rows so that the ten demo invoices fit on one page. The numbers keep the order
    // of the answer, so the callers' lists also check the sorting.
    QStringList numbers(json::object filters)
    {
        QStringList out;
        for (const json::object &row : await(api->page(1, 50, std::move(filters))).data)
            out << Json::text(row, "number");
        return out;
    }

    // Returns a copy of the server's row, so later changes at the server don't show in it. An
    // unknown number marks the test as failed but doesn't stop it, and the caller goes on with an
    // empty object.
    json::object invoiceNumbered(const QString &number)
    {
        for (const json::value &row : FakeApi::InvoiceControl::invoices(server->state()))
            if (Json::text(row.as_object(), "number") == number)
                return row.as_object();
        ADD_FAILURE() << number.toStdString();
        return {};
    }

    // The 200 only means that no `ApiException` was thrown; it isn't read from the response. Any
    // other exception passes through to the test.
    int failureOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const ApiException &error) {
            return error.statusCode();
        }
        return 200;
    }

    // Made once the client exists.
    std::optional<InvoicesApi> api;
};

// Keys come back in the order they were sent, with repeats kept, so a comparison also catches a
// reordered query.
QStringList queryKeys(const FakeApi::Request &request)
{
    QStringList keys;
    for (const auto &[key, value] : request.query)
        keys << key;
    return keys;
}

} // namespace

TEST_F(InvoicesApiTest, QueriesKeepTheirOrderAndDropEmptyFilters)
{
    // The empty `search` and the null `payment` must both vanish from the query. The filters that
    // remain keep their order, and the paging keys follow them.
    await(api->page(2, 25, json::object{{"type", "sale"}, {"search", ""}, {"payment", nullptr}, {"from", "2026-12-01"}}));
    const FakeApi::Request listed = server->requestsTo("GET", "/invoices").last();
    EXPECT_EQ(queryKeys(listed), (QStringList{"type", "from", "page", "per_page"}));
    EXPECT_EQ(listed.queryValue("per_page"), QStringLiteral("25"));

    await(api->find(QStringLiteral("sale"), QStringLiteral("INV-000001")));
    EXPECT_EQ(queryKeys(server->requestsTo("GET", "/invoices/find").last()), (QStringList{"type", "number"}));
}

TEST_F(InvoicesApiTest, TheListFiltersByTypeDueSearchAndDate)
{
    EXPECT_EQ(numbers({{"type", "sale"}}), (QStringList{"INV-000005", "INV-000004", "INV-000003", "INV-000002", "INV-000001"}));
    EXPECT_EQ(numbers({{"type", "all"}}).size(), 10);
    // Still owed on a live invoice: the partial sale and the one on credit.
    EXPECT_EQ(numbers({{"type", "sale"}, {"payment", "due"}}), (QStringList{"INV-000003", "INV-000002"}));
    EXPECT_EQ(numbers({{"type", "all"}, {"search", "karim"}}), (QStringList{"RET-000006", "INV-000005"}));
    EXPECT_EQ(numbers({{"type", "sale"}, {"from", "2026-12-02"}, {"to", "2026-12-03"}}),
              (QStringList{"INV-000003", "INV-000002"}));
    EXPECT_EQ(numbers({{"type", "sale"}, {"sort", "total"}, {"dir", "desc"}}).first(), QStringLiteral("INV-000003"));
}

TEST_F(InvoicesApiTest, FindReadsTheTypeFamilyAndRefusesAnUnknownNumber)
{
    // The number is matched without regard to case, and a search for `sale` also finds a sale's
    // return. A sale's number under `purchase` is a 404.
    EXPECT_EQ(Json::integer(await(api->find(QStringLiteral("sale"), QStringLiteral("inv-000002"))), "id"), 2);
    EXPECT_EQ(Json::text(await(api->find(QStringLiteral("sale"), QStringLiteral("RET-000006"))), "type"),
              QStringLiteral("sale_return"));
    EXPECT_EQ(failureOf([&] { await(api->find(QStringLiteral("purchase"), QStringLiteral("INV-000002"))); }), 404);
}

TEST_F(InvoicesApiTest, AReturnIsBoundByWhatIsLeftAndRecordedOncePerUuid)
{
    const json::object sale = invoiceNumbered(QStringLiteral("INV-000005"));
    const qint64 line = Json::integer(sale.at("items").as_array()[0].as_object(), "id");
    // The uuid identifies the attempt, so sending the same one twice stands for a repeated save.
    // All bodies name the same original line, taken from INV-000005.
    const auto body = [&](const char *uuid, double quantity, qint64 source) {
        return json::object{{"uuid", uuid},
                            {"type", "sale_return"},
                            {"original_invoice_id", source},
                            {"refund_in_full", true},
                            {"items", json::array{json::object{{"original_item_id", line}, {"quantity", quantity}}}},
                            {"payments", json::array{json::object{{"account_id", nullptr}, {"method", "cash"}, {"amount", 10}}}}};
    };
    // Three sold, one returned by the seed: three more is too many.
    EXPECT_EQ(failureOf([&] { await(api->create(body("r-1", 3, Json::integer(sale, "id")))); }), 422);
    // A cancelled sale takes nothing back.
    const qint64 cancelled = Json::integer(invoiceNumbered(QStringLiteral("INV-000004")), "id");
    EXPECT_EQ(failureOf([&] { await(api->create(body("r-2", 1, cancelled))); }), 422);

    // Three sold less one returned leaves two, so this return takes exactly the rest and is
    // accepted. Sending it again with the same uuid must give back the first record rather than a
    // second return or another refusal for quantity.
    const json::object first = await(api->create(body("r-3", 2, Json::integer(sale, "id"))));
    const json::object again = await(api->create(body("r-3", 2, Json::integer(sale, "id"))));
    EXPECT_EQ(Json::integer(first, "id"), Json::integer(again, "id"));
    EXPECT_EQ(FakeApi::InvoiceControl::countByUuid(server->state(), QStringLiteral("r-3")), 1);
    const json::object source = await(api->show(Json::integer(sale, "id")));
    // One from the seed plus two from `r-3` makes three; a repeat counted twice would show here as
    // five and as a third entry in `returns`.
    EXPECT_DOUBLE_EQ(Json::num(source.at("items").as_array()[0].as_object(), "returned_quantity"), 3);
    EXPECT_EQ(source.at("returns").as_array().size(), 2u);
    // The sum relies on the seeded return being first in `returns`, with the new one after it.
    EXPECT_DOUBLE_EQ(Json::num(source, "returned_total"),
                     Json::num(source.at("returns").as_array()[0].as_object(), "total") + Json::num(first, "total"));
}

TEST_F(InvoicesApiTest, CancelNeedsAReasonAndAPaymentSettlesTheInvoice)
{
    const qint64 credit = Json::integer(invoiceNumbered(QStringLiteral("INV-000003")), "id");
    // A reason made only of blanks counts as missing. The refusal must leave the invoice live,
    // because the payment below still has to be accepted.
    EXPECT_EQ(failureOf([&] { await(api->cancel(credit, QStringLiteral("  "))); }), 422);

    await(client->post(QStringLiteral("/payments"),
                       json::value(json::object{{"invoice_id", credit}, {"account_id", nullptr}, {"method", "cash"}, {"amount", 40}})));
    // The invoice is read again because the payment went through another endpoint. With 40 paid,
    // 800 is still due, so the status is partial rather than paid.
    json::object shown = await(api->show(credit));
    EXPECT_EQ(Json::text(shown, "payment_status"), QStringLiteral("partial"));
    EXPECT_DOUBLE_EQ(Json::num(shown, "due"), 800);
    EXPECT_EQ(shown.at("payments").as_array().size(), 1u);

    // The payment made before doesn't prevent cancelling. The second attempt also has a proper
    // reason, so it is the cancelled status that gets it refused.
    const json::object cancelled = await(api->cancel(credit, QStringLiteral("Typed twice")));
    EXPECT_EQ(Json::text(cancelled, "status"), QStringLiteral("cancelled"));
    EXPECT_EQ(failureOf([&] { await(api->cancel(credit, QStringLiteral("Again"))); }), 422);
}
