/*
 * Books sales, purchases and expenses through the fake API and checks that the reports, the
 * dashboard and the assistant show them. Each test starts signed in, writes with record() or a
 * direct post, and then reads the figures back with report() or a get. Later tests compare the
 * same figure from several routes, so data must be booked before any of them is read. Refusals are
 * checked by status code through statusOf().
 */
#include "core/errors/api_exception.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QUuid>

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

class FakeReportRoutesTest : public FakeApiTest
{
protected:
    // The base set-up has to come first, because signing in needs what it prepares. Tests that
    // need another user call signIn() again with an id.
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
    }

    // A sale (or purchase) of `quantity` of a seeded product, paid `paid` in cash.
    void record(const char *type, qint64 productId, double quantity, double unitPrice, double paid)
    {
        // The uuid is new on each call, so two calls with equal arguments are still two separate
        // invoices. The paid amount is independent of quantity times price: 1 at 100 with 60 paid
        // is a part payment.
        json::object body{{"uuid", Json::jstr(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                          {"type", type},
                          {"warehouse_id", 1},
                          {"items", json::array{json::object{{"product_id", productId}, {"quantity", quantity}, {"unit_price", unitPrice}}}},
                          {"payments", json::array{json::object{{"method", "cash"}, {"amount", paid}}}}};
        await(client->post(QStringLiteral("/invoices"), json::value(body)));
    }

    // The key becomes the last part of the path. Without a query the server's own defaults for
    // period, sorting and paging apply.
    json::object report(const char *key, json::object query = {})
    {
        return await(client->get(QStringLiteral("/reports/") + QLatin1String(key), std::move(query)));
    }

    // Takes one text field from each row in reply order, so the result can also be used to check
    // sorting.
    static QStringList column(const json::array &rows, const char *key)
    {
        QStringList out;
        for (const json::value &row : rows)
            out << Json::text(row.as_object(), key);
        return out;
    }
};

// Turns a refusal into its status code. A call that does not throw gives 200, which here means
// success in general and not the code the server really sent. Exceptions of other types pass
// through and fail the test.
int statusOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiException &error) {
        return error.statusCode();
    }
    return 200;
}

} // namespace

// Three invoices over two products are enough to tell rows, invoices and quantities apart: two
// product rows, three invoices, and a quantity of 3 for product 1.
TEST_F(FakeReportRoutesTest, SalesGroupSortAndPage)
{
    record("sale", 1, 2, 100, 100);
    record("sale", 2, 1, 50, 50);
    record("sale", 1, 1, 100, 100);

    const json::object byProduct = report("sales", {{"group", "product"}, {"per_page", 1}});
    // Refers into byProduct, as first does below, so that reply has to stay alive and unchanged
    // while they are used.
    const json::array &rows = byProduct.at("data").as_array();
    ASSERT_EQ(rows.size(), 1u);
    // Two products at one row a page make two pages.
    EXPECT_EQ(Json::integer(byProduct.at("meta").as_object(), "last_page"), 2);
    const json::object &first = rows[0].as_object();
    // Product 1 was sold twice, 2 + 1 = 3, and is expected ahead of product 2 without asking for a
    // sort.
    EXPECT_EQ(Json::num(first, "quantity"), 3);
    // Counts invoices over the whole result, so it stays 3 although the page holds a single row.
    EXPECT_EQ(Json::integer(byProduct.at("summary").as_object(), "count"), 3);

    const json::object page2 = report("sales", {{"group", "product"}, {"per_page", 1}, {"page", 2}});
    // Page two must hold the other product, not the same row again.
    EXPECT_NE(Json::text(page2.at("data").as_array()[0].as_object(), "label"), Json::text(first, "label"));

    const json::object byDay = report("sales", {{"group", "day"}});
    // All three sales were booked today, so grouping by day folds them into one row labelled with
    // today's ISO date.
    EXPECT_EQ(byDay.at("data").as_array().size(), 1u);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(column(byDay.at("data").as_array(), "label"), QStringList{today});

    // A range without sales still answers with a summary, and its total is zero.
    const json::object earlier = report("sales", {{"from", "2001-01-01"}, {"to", "2001-01-31"}});
    EXPECT_TRUE(earlier.at("data").as_array().empty());
    EXPECT_EQ(Json::num(earlier.at("summary").as_object(), "total"), 0);

    const json::object byName = report("sales", {{"group", "product"}, {"sort", "label"}});
    QStringList labels = column(byName.at("data").as_array(), "label");
    // Sorting a copy and comparing it with the reply checks the order without naming the seeded
    // products. The order meant is that of QString's plain sort.
    QStringList sorted = labels;
    sorted.sort();
    EXPECT_EQ(labels, sorted);
}

TEST_F(FakeReportRoutesTest, EveryReportAnswersInItsShape)
{
    // One sale, paid in part, and one purchase, paid in full, are booked before the reports are
    // read.
    record("sale", 1, 1, 100, 60);
    record("purchase", 3, 5, 20, 100);
    // The forms a report's data can take: a plain list with summary and meta beside it, or an
    // object holding either lines or by_category.
    enum Shape { List, Lines, ByCategory };
    const struct
    {
        const char *key;
        Shape shape;
    } cases[] = {{"sales", List},       {"purchases", List},      {"profit", Lines},   {"trial_balance", Lines},
                 {"cash", List},        {"expenses", List},       {"balances", List},  {"stock_value", ByCategory},
                 {"low_stock", List},   {"dead_stock", List},     {"movements", List}, {"attendance", List},
                 {"payroll", List}};
    for (const auto &c : cases) {
        // Called without a query, so each report also has to manage with its defaults.
        const json::object reply = report(c.key);
        const json::value &data = reply.at("data");
        switch (c.shape) {
        case List:
            EXPECT_TRUE(data.is_array()) << c.key;
            EXPECT_TRUE(reply.contains("summary")) << c.key;
            EXPECT_TRUE(reply.contains("meta")) << c.key;
            break;
        case Lines:
            EXPECT_TRUE(data.as_object().at("lines").is_array()) << c.key;
            break;
        case ByCategory:
            EXPECT_TRUE(data.as_object().at("by_category").is_array()) << c.key;
            break;
        }
    }
    const json::object trial = report("trial_balance").at("data").as_object();
    // Both sides are sums of floating-point amounts, so a difference of up to a cent is accepted.
    EXPECT_NEAR(Json::num(trial, "debit"), Json::num(trial, "credit"), 0.01) << "the books balance";

    // Without a side the report lists the debtors; creditors have to be asked for.
    const json::array debtors = report("balances").at("data").as_array();
    const json::array creditors = report("balances", {{"side", "creditors"}}).at("data").as_array();
    EXPECT_EQ(debtors.size(), 4u);
    EXPECT_EQ(creditors.size(), 3u);
    EXPECT_EQ(Json::num(creditors[0].as_object(), "balance"), 4500);
}

TEST_F(FakeReportRoutesTest, UnknownOrForbiddenReportsAreRefused)
{
    // Checked before the cashier signs in, so that the missing report and not a missing right
    // decides the answer.
    EXPECT_EQ(statusOf([&] { report("no_such_report"); }), 404);
    signIn(3); // a cashier: no report permissions
    EXPECT_EQ(statusOf([&] { report("sales"); }), 403);
    // The assistant is closed to this user as well, so it is no way around the report rights.
    EXPECT_EQ(statusOf([&] {
                  await(client->post(QStringLiteral("/assistant"), json::value(json::object{{"message", "hi"}, {"history", json::array{}}})));
              }),
              403);
}

TEST_F(FakeReportRoutesTest, TheStockValueOpensToTheCostRightAsTheProductsCardsAsk)
{
    // A set of permissions for the role and the status the stock value report must answer with.
    struct Case
    {
        const char *name;
        json::array permissions;
        int status;
    };
    // Either right alone is enough. The last case has rights for products and for another report,
    // which do not open this one.
    const Case cases[] = {
        {"cost right only", {"products.view", "products.view_cost"}, 200},
        {"inventory reports only", {"reports.inventory"}, 200},
        {"neither", {"products.view", "reports.sales"}, 403},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole list, so no right of an earlier case carries over. The role is
        // changed before user 3 signs in, which makes each case run under its own permissions.
        server->state().findById("roles", 3)->insert_or_assign("permissions", c.permissions);
        signIn(3);
        EXPECT_EQ(statusOf([&] { report("stock_value"); }), c.status);
        // statusOf() drops the reply, so the report is fetched a second time to look at its
        // content.
        if (c.status == 200) {
            const json::object reply = report("stock_value");
            const json::object *data = Json::objectAt(reply, "data");
            ASSERT_TRUE(data);
            EXPECT_GT(Json::num(*data, "cost_value"), 0);
        }
    }
    // Its neighbours keep their own right.
    EXPECT_EQ(statusOf([&] { report("low_stock"); }), 403);
}

TEST_F(FakeReportRoutesTest, DashboardAndAssistantReadTheSameFigures)
{
    // Two at 100, paid in full with 200, so the sale adds nothing to what customers owe.
    record("sale", 1, 2, 100, 200);
    const json::object data = await(client->get(QStringLiteral("/dashboard"))).at("data").as_object();
    const json::object &today = data.at("today").as_object();
    EXPECT_EQ(Json::integer(today, "count"), 1);
    // The exact amount is left open. It only has to be above zero, and is then used as the figure
    // the assistant must quote.
    const double sales = Json::num(today, "net_sales");
    EXPECT_GT(sales, 0);
    EXPECT_TRUE(today.contains("gross_profit"));
    // Adds up to 1815.5.
    EXPECT_EQ(Json::num(data, "receivables"), 350.5 + 1240 + 75 + 150);
    EXPECT_EQ(Json::num(data, "payables"), 6500);
    // Only days with sales appear in the chart, so today is its single point.
    ASSERT_EQ(data.at("chart").as_array().size(), 1u);
    EXPECT_EQ(Json::text(data.at("chart").as_array()[0].as_object(), "day"), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(data.at("top_products").as_array().size(), 1u);

    const json::object answer = await(client->post(
        QStringLiteral("/assistant"),
        json::value(json::object{{"message", "How are sales today?"},
                                 {"history", json::array{json::object{{"role", "user"}, {"text", "hi"}}}}})));
    // The amount is looked for with two decimals, so a value of 200 would have to appear in the
    // reply as 200.00.
    EXPECT_TRUE(Json::text(answer.at("data").as_object(), "reply").contains(QString::number(sales, 'f', 2)));
    // A message of blanks counts as empty and is refused.
    EXPECT_EQ(statusOf([&] {
                  await(client->post(QStringLiteral("/assistant"), json::value(json::object{{"message", "  "}})));
              }),
              422);
}

// The money reports read the same books the treasury screens write: the chart's cash boxes and
// the expenses booked against their types.
TEST_F(FakeReportRoutesTest, MoneyReportsReadTheTreasurysBooks)
{
    const QStringList boxes = column(report("cash").at("data").as_array(), "name");
    EXPECT_TRUE(boxes.contains(QStringLiteral("Card terminal"))) << boxes.join(QLatin1Char(',')).toStdString();

    await(client->post(QStringLiteral("/expenses"),
                       json::value(json::object{{"uuid", Json::jstr(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                                                {"expense_account_id", 104},
                                                {"paid_from_account_id", 2},
                                                {"amount", 75}})));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // From and to are both today, so the range has to include its end days. The single row also
    // shows that nothing else is booked for the day.
    const json::array rows = report("expenses", {{"from", Json::jstr(today)}, {"to", Json::jstr(today)}}).at("data").as_array();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Json::text(rows[0].as_object(), "label"), QStringLiteral("Transport"));
    EXPECT_EQ(Json::num(rows[0].as_object(), "amount"), 75);

    // The home screen's boxes start from the booked balances the treasury shows.
    const json::object dashboard = await(client->get(QStringLiteral("/dashboard"))).at("data").as_object();
    // Starts below zero so that a missing bank box fails the check at the end instead of passing
    // unnoticed.
    double bank = -1;
    for (const json::value &box : dashboard.at("cash").as_array())
        if (Json::text(box.as_object(), "name") == QLatin1String("Bank account (CIB)"))
            bank = Json::num(box.as_object(), "balance");
    EXPECT_GE(bank, 48250.5);
}

// Home, the treasury, the branches, the product list and the low-stock report show one figure
// each for the same rows: a box's money after a cash sale, and how many products run low.
TEST_F(FakeReportRoutesTest, DashboardAgreesWithTheListsOfTheSameRows)
{
    // Booked before the dashboard and the lists are read, so all of them have to include the same
    // cash sale.
    record("sale", 1, 2, 100, 200);
    const json::object dashboard = await(client->get(QStringLiteral("/dashboard"))).at("data").as_object();

    // Balances by box name, the reference for the comparisons below. Two boxes of the same name
    // would overwrite each other here and make the count at the end differ.
    QHash<QString, double> held;
    for (const json::value &box : dashboard.at("cash").as_array())
        held.insert(Json::text(box.as_object(), "name"), Json::num(box.as_object(), "balance"));
    ASSERT_FALSE(held.isEmpty());
    // Held as a value of its own, because the reply it is taken from is a temporary and the rows
    // are read again for the branches.
    const json::value accounts = await(client->get(QStringLiteral("/accounts"), {{"cash_only", "1"}})).at("data");
    int compared = 0;
    for (const json::value &row : accounts.as_array()) {
        const json::object &account = row.as_object();
        const QString name = Json::text(account, "name");
        ASSERT_TRUE(held.contains(name)) << name.toStdString();
        EXPECT_EQ(Json::num(account, "balance"), held.value(name)) << name.toStdString();
        ++compared;
    }
    // The loop showed that each listed account is on the dashboard. Equal counts show that the
    // dashboard has no box beyond those.
    EXPECT_EQ(compared, held.size());

    // Each branch's cash box, as the branches settings and the set-up list it.
    QHash<qint64, QString> boxOfBranch;
    // The system key picks the cash box of each branch and leaves out other accounts, such as the
    // bank, that the list also holds.
    for (const json::value &row : accounts.as_array())
        if (Json::text(row.as_object(), "system_key") == QLatin1String("cash"))
            boxOfBranch.insert(Json::integer(row.as_object(), "branch_id"), Json::text(row.as_object(), "name"));
    const json::array branches = await(client->get(QStringLiteral("/branches"))).at("data").as_array();
    ASSERT_FALSE(branches.empty());
    for (const json::value &row : branches) {
        const json::object &branch = row.as_object();
        const QString box = boxOfBranch.value(Json::integer(branch, "id"));
        ASSERT_TRUE(held.contains(box)) << Json::text(branch, "name").toStdString();
        EXPECT_EQ(Json::num(branch, "cash_balance"), held.value(box)) << box.toStdString();
    }
    // The till's takings moved the main box: its amount is no longer the opening one to set again.
    const qint64 mainBranch = Json::integer(branches.front().as_object(), "id");
    EXPECT_EQ(statusOf([&] {
                  await(client->put(QStringLiteral("/branches/%1/opening-cash").arg(mainBranch),
                                    json::value(json::object{{"amount", 13000}})));
              }),
              422);

    // Only the total in meta is wanted, so one row a page is enough.
    const qint64 listed = Json::integer(
        await(client->get(QStringLiteral("/products"), {{"low_stock", true}, {"per_page", 1}})).at("meta").as_object(), "total");
    // Without this, three zeros would agree and the comparison would show nothing.
    EXPECT_GT(listed, 0);
    EXPECT_EQ(Json::integer(dashboard, "low_stock"), listed);
    EXPECT_EQ(Json::integer(report("low_stock").at("summary").as_object(), "items"), listed);
}
