/*
 * Checks the fake service's money side: the chart of accounts, transfers, payments and expenses.
 * Requests go through the inherited helpers, and their effect is read back from lists served over
 * HTTP or from balances worked out on the server's state. The expected figures start from the
 * seeded balances, so changing the seed changes them too. An expense can arrive by its own route
 * or through a sync push, and both must lead to one record.
 */
#include "core/errors/api_exception.h"
#include "finance_routes.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "sync_routes.h"

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

class FakeFinanceRoutesTest : public FakeApiRoutesTest
{
protected:
    // Gives one field of every row as text, in the order served, so an amount of 250 is compared
    // as "250".
    QStringList column(const char *path, json::object query, const char *field)
    {
        const json::object reply = await(client->get(QString::fromLatin1(path), std::move(query)));
        QStringList out;
        for (const json::value &row : reply.at("data").as_array())
            out << Json::text(row.as_object(), field);
        return out;
    }
    // Asks the service's own calculation directly, without a request.
    double balance(qint64 id) { return FakeApi::FinanceControl::balanceOf(server->state(), id); }
};

} // namespace

TEST_F(FakeFinanceRoutesTest, TheChartServesBoxesAloneOrWholeAndTheSessionCarriesBalances)
{
    EXPECT_EQ(column("/accounts", {{"cash_only", true}}, "id"), (QStringList{"1", "2", "3", "4", "5"}));
    const QStringList all = column("/accounts", {}, "type");
    EXPECT_EQ(all.size(), 18);
    for (const char *type : {"asset", "liability", "equity", "revenue", "expense"})
        EXPECT_TRUE(all.contains(type)) << type;

    // Paid from account 2, the second box: 12500 less 500 leaves the 12000 expected in the
    // session.
    post("/expenses", {{"uuid", "e-1"}, {"expense_account_id", 101}, {"paid_from_account_id", 2}, {"amount", 500}});
    const json::object session = await(client->get(QStringLiteral("/bootstrap"))).at("data").as_object();
    const json::array &boxes = session.at("cash_accounts").as_array();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(Json::num(boxes[1].as_object(), "balance"), 12000);
    EXPECT_EQ(session.at("expense_accounts").as_array().size(), 5u) << "types, not the expenses root";
}

TEST_F(FakeFinanceRoutesTest, AccountsAreCheckedBeforeTheyJoinTheChart)
{
    struct Case
    {
        const char *name;
        json::object body;
        const char *field;
    };
    // The fields besides the one named are meant to be acceptable, so each refusal has a single
    // cause. A code of one space counts as blank.
    const Case cases[] = {
        {"blank code", {{"code", " "}, {"name", "X"}, {"type", "asset"}}, "code"},
        {"taken code", {{"code", "1001"}, {"name", "X"}, {"type", "asset"}}, "code"},
        {"unknown type", {{"code", "9"}, {"name", "X"}, {"type", "cash"}}, "type"},
        {"missing parent", {{"code", "9"}, {"name", "X"}, {"type", "asset"}, {"parent_id", 12345}}, "parent_id"},
    };
    for (const Case &c : cases) {
        const std::optional<ApiException> error = refusal("/accounts", c.body);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->statusCode(), 422) << c.name;
        EXPECT_TRUE(error->errors().contains(c.field)) << c.name;
    }
    const json::object made = post("/accounts", {{"code", "1040"}, {"name", "Safe"}, {"type", "asset"},
                                                 {"is_cash", true}, {"parent_id", 900}, {"branch_id", 2}})
                                  .at("data")
                                  .as_object();
    EXPECT_EQ(Json::intOpt(made, "branch_id"), 2);
    // A new account starts with nothing in it.
    EXPECT_EQ(Json::num(made, "balance"), 0);
    EXPECT_TRUE(column("/accounts", {{"cash_only", true}}, "code").contains("1040"));
}

TEST_F(FakeFinanceRoutesTest, TransfersAndPaymentsMoveBalances)
{
    // Account 4 holds 100, so this asks for 0.01 too much. The next transfer takes exactly 100,
    // which is allowed and empties it.
    const std::optional<ApiException> over =
        refusal("/accounts/transfer", {{"from_account_id", 4}, {"to_account_id", 2}, {"amount", 100.01}});
    ASSERT_TRUE(over);
    EXPECT_EQ(over->code(), "cash_short");
    post("/accounts/transfer", {{"from_account_id", 4}, {"to_account_id", 2}, {"amount", 100}, {"note", "Close"}});
    EXPECT_EQ(balance(4), 0);
    // The 12500 seeded plus the 100 moved. The refused transfer must have added nothing.
    EXPECT_EQ(balance(2), 12600);
    EXPECT_EQ(column("/journal", {}, "description").first(), "Close") << "newest first";

    const json::object paid =
        post("/payments", {{"contact_id", 3}, {"direction", "out"}, {"account_id", 1}, {"method", "bank"}, {"amount", 250}})
            .at("data")
            .as_object();
    EXPECT_EQ(Json::text(*Json::objectAt(paid, "contact"), "name"), "Hany Fawzy");
    // Money going out lowers the account: 48250.5 less 250.
    EXPECT_EQ(balance(1), 48000.5);
    // The new payment is listed ahead of the seeded one.
    EXPECT_EQ(column("/payments", {{"direction", "out"}}, "amount"), (QStringList{"250", "5200"}));
}

TEST_F(FakeFinanceRoutesTest, AnExpenseIsOneRecordWhetherPostedOrPushed)
{
    // 150 from a box that holds 100, so it needs confirming. The uuid is the one the push below
    // sends.
    const json::object body{{"uuid", "e-9"}, {"expense_account_id", 101}, {"paid_from_account_id", 4}, {"amount", 150}};
    const std::optional<ApiException> shortBox = refusal("/expenses", body);
    ASSERT_TRUE(shortBox);
    EXPECT_EQ(shortBox->code(), "cash_short");
    EXPECT_EQ(shortBox->message(), "The cash box holds only 100.");

    // Sends the payload as a single operation and returns its status. A refused operation is
    // reported inside the reply as "invalid", where the direct route throws.
    const auto push = [&](const json::object &payload) {
        const json::object reply = post("/sync/push", {{"operations", json::array{json::object{
                                                          {"uuid", "e-9"}, {"entity", "expense"}, {"payload", payload}}}}});
        return Json::text(reply.at("data").as_array().at(0).as_object(), "status");
    };
    EXPECT_EQ(push(body), "invalid") << "a short box refuses an unconfirmed push too";
    json::object confirmed = body;
    confirmed["confirm_overdraft"] = true;
    EXPECT_EQ(push(confirmed), "ok");
    // The same uuid again, now by the direct route: it is accepted but must not be booked a second
    // time.
    post("/expenses", confirmed);
    EXPECT_EQ(server->state().rows("expenses").size(), 4u) << "three seeded and this one";
    // 100 less 150, taken once. A second booking would have left -200.
    EXPECT_EQ(balance(4), -50);
}
