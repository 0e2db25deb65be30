/*
 * Runs the fake API server end to end. Tests built on the fixture send requests with the real
 * client, wait for the reply through await, and then check either the JSON that came back or the
 * server's own State, so a write is seen from both sides. Seed checks read the tables directly,
 * and the tests after them cover sign-in, routing, injected faults, restarts from a state file,
 * product lists and stock by branch. Paging and query parsing are checked with no server at all.
 * Where a refusal is expected, the client throws ApiException and the status is read from that.
 */
#include "core/errors/api_exception.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSet>

#include <gtest/gtest.h>

using FakeApi::Access;
using FakeApi::Fault;
using FakeApi::Request;
using FakeApi::Response;
using FakeApi::State;
using TestSupport::await;

namespace {

// Gives the server's live table rather than a copy, so a reference kept across a request sees what
// the request wrote. It is const, so a seed check can't change the store through it.
const json::array &tableOf(FakeApi::Server &server, const char *name)
{
    return server.state().table(name);
}

// Checks the EAN-13 check digit: the first twelve digits are weighted 1, 3, 1, 3 and so on from
// the left, and the last digit must bring the sum up to a multiple of ten. For 2000000000015 the
// sum is 2 + 1 * 3 = 5, so the check digit is 10 - 5 = 5.
bool validEan13(const QString &code)
{
    // The length test is not covered by the pattern, because $ also matches before a final
    // newline, which would let thirteen digits and a newline through. Letters have to be ruled out
    // here, as digitValue gives -1 for them and would spoil the sum.
    if (code.size() != 13 || !QRegularExpression(QStringLiteral("^\\d{13}$")).match(code).hasMatch())
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += code[i].digitValue() * (i % 2 ? 3 : 1);
    // The outer remainder handles a sum that already ends in 0: 10 - 0 would be 10, which is no
    // digit, and becomes 0.
    return (10 - sum % 10) % 10 == code[12].digitValue();
}

} // namespace

TEST_F(FakeApiTest, SeedHoldsTheDemoStore)
{
    EXPECT_EQ(tableOf(*server, "branches").size(), 2u);
    EXPECT_FALSE(tableOf(*server, "warehouses").empty());
    // The cash boxes and expense types live in the chart of accounts.
    EXPECT_FALSE(tableOf(*server, "accounts").empty());
    EXPECT_TRUE(server->state().record("tenant").at("settings").is_object());

    const json::array &products = tableOf(*server, "products");
    EXPECT_EQ(products.size(), 200u);
    // Both sets live for the whole loop, so a repeated barcode is caught between two products as
    // well as within one.
    QSet<QString> codes;
    QSet<qint64> ids;
    int weighted = 0, services = 0, variants = 0, arabic = 0;
    for (const json::value &row : products) {
        const json::object &p = row.as_object();
        ids.insert(Json::integer(p, "id"));
        const QString type = Json::text(p, "type");
        // A comparison adds 0 or 1, so these lines count the matching rows.
        weighted += type == QLatin1String("weighted");
        services += type == QLatin1String("service");
        if (Json::intOpt(p, "parent_id")) {
            ++variants;
            // The set holds the ids read so far, so this fails when a parent stands further down
            // the table than its variant.
            EXPECT_TRUE(ids.contains(*Json::intOpt(p, "parent_id"))) << "variant before its parent";
            EXPECT_FALSE(Json::objectAt(p, "specs")->empty());
        }
        if (type == QLatin1String("weighted")) {
            // Goods sold by weight need a SKU of exactly five digits, leading zeros included,
            // which is why it is matched as text and not as a number.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{5}$")).match(Json::text(p, "sku")).hasMatch());
        }
        arabic += Json::text(p, "name").contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]")));
        for (const json::value &barcode : *Json::arrayAt(p, "barcodes")) {
            const QString code = Json::text(barcode.as_object(), "barcode");
            EXPECT_TRUE(validEan13(code)) << code.toStdString();
            EXPECT_FALSE(codes.contains(code)) << "duplicate barcode " << code.toStdString();
            codes.insert(code);
        }
    }
    // A set drops repeats, so 200 ids out of 200 rows means that no id is used twice.
    EXPECT_EQ(ids.size(), 200);
    EXPECT_GT(weighted, 0);
    EXPECT_GT(services, 0);
    EXPECT_GT(variants, 1);
    // Together the two bounds ask for a mix: at least 51 names with an Arabic letter and at least
    // 21 without one.
    EXPECT_GT(arabic, 50);
    EXPECT_LT(arabic, 180);
}

TEST_F(FakeApiTest, SeedUsersHaveDifferentPermissionSets)
{
    const json::array &roles = tableOf(*server, "roles");
    // Follows the user's role_id to the role and collects its permission keys. Both lookups are
    // dereferenced unchecked, so the id passed in must belong to a seeded user whose role exists.
    const auto permissionsOf = [&](qint64 userId) {
        const json::object *user = server->state().findById("users", userId);
        const json::object *role = server->state().findById("roles", Json::integer(*user, "role_id"));
        QSet<QString> keys;
        for (const json::value &key : role->at("permissions").as_array())
            keys.insert(Json::text(key));
        return keys;
    };
    ASSERT_GE(roles.size(), 2u);
    // The count is of distinct keys, since the set merges repeats. A permission added to or
    // removed from this role means changing the number here.
    EXPECT_EQ(permissionsOf(1).size(), 50);
    EXPECT_TRUE(permissionsOf(1).contains(QStringLiteral("sales.price_override")));
    const QSet<QString> cashier = permissionsOf(3);
    EXPECT_TRUE(cashier.contains(QStringLiteral("sales.create")));
    EXPECT_FALSE(cashier.contains(QStringLiteral("settings.manage")));
    EXPECT_LT(cashier.size(), 10);

    for (const json::value &row : tableOf(*server, "users")) {
        const json::object &user = row.as_object();
        EXPECT_TRUE(Json::text(user, "email").contains(QLatin1Char('@')));
        EXPECT_FALSE(Json::text(user, "password").isEmpty());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(Json::text(user, "pin")).hasMatch());
    }
}

TEST_F(FakeApiTest, SignInGivesASessionThatBootstrapRefreshes)
{
    const json::object reply = await(client->post(
        QStringLiteral("/auth/login"),
        json::object{{"email", "Cashier@tavlino.test"}, {"password", "cashier1234"}, {"device_name", "windows"}}));
    const json::object &data = reply.at("data").as_object();
    for (const char *key : {"token", "user", "tenant", "permissions", "branches", "warehouses", "cash_accounts",
                            "expense_accounts", "needs_onboarding"})
        EXPECT_TRUE(data.contains(key)) << key;
    EXPECT_EQ(Json::integer(data.at("tenant").as_object(), "id"), 1);
    // The stored user rows carry a password and a PIN, as the seed test shows, so the reply can't
    // simply be the row: both have to be taken out first.
    EXPECT_FALSE(data.at("user").as_object().contains("password"));
    EXPECT_FALSE(data.at("user").as_object().contains("pin"));

    // The token from the reply has to be set before the next call, which is made in the name of
    // that session.
    client->setToken(Json::text(data, "token"));
    const json::object refreshed = await(client->get(QStringLiteral("/bootstrap")));
    EXPECT_EQ(refreshed.at("data").as_object().at("permissions"), data.at("permissions"));
    // Shows that the token was resolved to the user who signed in, which the permissions alone
    // would not prove if two users shared a role.
    EXPECT_EQ(server->lastRequest().userId, 3);
}

TEST_F(FakeApiTest, WrongPasswordIsAFieldError)
{
    try {
        await(client->post(QStringLiteral("/auth/login"),
                           json::object{{"email", "owner@tavlino.test"}, {"password", "nope"}}));
        // Without this the test would pass when the login succeeds, because no exception means
        // that the checks in the handler never run.
        ADD_FAILURE() << "signed in with a wrong password";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 422);
        EXPECT_TRUE(error.firstError().has_value());
    }
}

TEST_F(FakeApiTest, RoutesMatchParametersAndMethods)
{
    // A handler gets the parsed request and the store. Here it sends back both path parameters, so
    // the reply shows how they were matched.
    server->route("GET", "/items/:id/lines/:line", [](const Request &request, State &) {
        return Response::ok(json::object{{"id", *request.idParam()},
                                         {"line", FakeApi::jstr(request.params.value(QStringLiteral("line")))}});
    });
    signIn();
    const json::object reply = await(client->get(QStringLiteral("/items/42/lines/a7")));
    // The id comes back as a number and the line as a string: idParam parses its segment, while
    // params keeps the raw text.
    EXPECT_EQ(Json::write(reply.at("data")), QByteArray(R"({"id":42,"line":"a7"})"));

    // Turns the outcome of a task into a status. The 200 stands for "no exception", not for a code
    // read from the reply.
    const auto statusOf = [&](auto task) {
        try {
            await(std::move(task));
            return 200;
        } catch (const ApiException &error) {
            return error.statusCode();
        }
    };
    // The path is known but not for DELETE, so the answer is 405; a path that no route matches
    // gives 404.
    EXPECT_EQ(statusOf(client->del(QStringLiteral("/items/42/lines/a7"))), 405);
    EXPECT_EQ(statusOf(client->get(QStringLiteral("/nowhere"))), 404);
    // The same request succeeded above, so the missing token is the one thing that can turn it
    // into a 401.
    client->setToken(std::nullopt);
    EXPECT_EQ(statusOf(client->get(QStringLiteral("/items/42/lines/a7"))), 401);
}

TEST_F(FakeApiTest, FaultsCanBeCounted)
{
    // The fault is used up after one request, so the first call fails with 503 and the second
    // reaches the normal route.
    server->inject("GET", "/health", Fault::answer(503, "busy", "text/plain").times(1));
    EXPECT_THROW(await(client->get(QStringLiteral("/health"))), ApiException);
    EXPECT_NO_THROW(await(client->get(QStringLiteral("/health"))));
    // Requests answered by a fault are logged too, hence 2 and not 1.
    EXPECT_EQ(server->requestsTo("GET", "/health").size(), 2);
}

TEST(FakeApiResponse, PagedRepliesCarryMeta)
{
    json::array rows;
    for (int i = 1; i <= 23; ++i)
        rows.push_back(i);
    struct Case
    {
        qint64 page;
        const char *expected;
    };
    // 23 rows at 10 a page make 3 pages, and page 3 starts at row 21. Page 4 is past the end: its
    // data is empty, but the total and the last page still describe the whole list.
    const Case cases[] = {
        {3, R"({"ok":true,"data":[21,22,23],"meta":{"total":23,"page":3,"per_page":10,"last_page":3}})"},
        {4, R"({"ok":true,"data":[],"meta":{"total":23,"page":4,"per_page":10,"last_page":3}})"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Response::paged(rows, c.page, 10).body, QByteArray(c.expected));
        // The flag speaks of the list, not of the page, so an empty page 4 must not set it.
        EXPECT_FALSE(Response::paged(rows, c.page, 10).emptyList) << "a page past the end of a list with rows";
    }
    // With no rows at all the last page is still 1; withNoPages changes that to 0 and leaves the
    // rest of the body alone.
    const Response empty = Response::paged({}, 1, 10);
    EXPECT_EQ(empty.body, QByteArray(R"({"ok":true,"data":[],"meta":{"total":0,"page":1,"per_page":10,"last_page":1}})"));
    EXPECT_TRUE(empty.emptyList);
    // Counted as the service's sync pull counts an empty pull.
    EXPECT_EQ(empty.withNoPages().body,
              QByteArray(R"({"ok":true,"data":[],"meta":{"total":0,"page":1,"per_page":10,"last_page":0}})"));
}

TEST(FakeApiRequest, FormQueryDecodesPlusAsSpace)
{
    // Plus signs must become spaces before %2B is decoded, or the encoded plus would turn into a
    // space as well. A key without an equals sign gets an empty value, the empty piece between two
    // ampersands gives no entry, and the order of the query is kept.
    const QList<std::pair<QString, QString>> expected{{"q", "a b+c"}, {"flag", ""}, {"x", "1"}};
    EXPECT_EQ(FakeApi::parseQuery("q=a+b%2Bc&flag&&x=1"), expected);
}

TEST_F(FakeApiTest, StateFileKeepsWritesAndTokensAcrossRestarts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("state.json"));
    // Set before the sign-in and the post, so that the token and the note both reach the file.
    server->setStateFile(file);
    server->route("POST", "/notes", [](const Request &request, State &state) {
        state.table("notes").push_back(request.jsonObject());
        return Response::ok();
    });
    const QString token = signIn(2);
    await(client->post(QStringLiteral("/notes"), json::object{{"text", "ملاحظة"}}));

    // A second server built from the file alone. Whatever it knows about the session and the note
    // must have been saved by the first.
    FakeApi::Server restarted(State::fromFile(file));
    restarted.start();
    ApiClient again(restarted.origin());
    again.setToken(token);
    EXPECT_NO_THROW(await(again.get(QStringLiteral("/bootstrap"))));
    EXPECT_EQ(Json::write(restarted.state().table("notes")), QByteArray(R"([{"text":"ملاحظة"}])"));
    EXPECT_EQ(restarted.state().table("products").size(), 200u);
}

TEST_F(FakeApiTest, ListsSeeWritesMadeBetweenTheirPages)
{
    signIn();
    // Reads the total from the paging details, so the count covers the whole list and not just the
    // page that came back.
    const auto total = [&](const char *path, json::object query = {}) {
        return Json::integer(await(client->get(QLatin1String(path), std::move(query))).at("meta").as_object(), "total");
    };
    // The two counts are kept apart because the lists treat deleted rows differently: /products
    // leaves them out, /lists/products keeps them.
    const qint64 live = total("/products");
    const qint64 rows = total("/lists/products");
    // Asked before the product exists on purpose: if this empty result were remembered, the same
    // search after the save would still find nothing.
    EXPECT_EQ(total("/products", {{"search", "Zeta"}}), 0);

    const json::object saved =
        await(client->multipart(QStringLiteral("/products"), json::object{{"name", "Zeta tea"}, {"sell_price", "5"}}));
    const qint64 id = Json::integer(saved.at("data").as_object(), "id");
    EXPECT_EQ(total("/products"), live + 1);
    // The lower-case search must find "Zeta tea", so case doesn't matter.
    EXPECT_EQ(total("/products", {{"search", "zeta"}}), 1);
    EXPECT_EQ(total("/lists/products", {{"search", "Zeta"}}), 1);

    await(client->del(QStringLiteral("/products/%1").arg(id)));
    EXPECT_EQ(total("/products", {{"search", "Zeta"}}), 0);
    EXPECT_EQ(total("/products"), live);
    EXPECT_EQ(total("/lists/products"), rows + 1); // the row stays, marked deleted
}

// The clothing store's branch keeps its warehouse inside its store's row: a new product's
// opening stock and an imported quantity must still land there, not vanish.
TEST_F(FakeApiTest, StockOfAFurtherStoresBranchLandsInItsOwnWarehouse)
{
    signIn(31);
    client->setBranchId(301);
    const json::object saved = await(client->multipart(
        QStringLiteral("/products"), json::object{{"name", "Linen scarf"}, {"sell_price", "250"}, {"opening_stock", "4"}}));
    const json::object &created = saved.at("data").as_object();
    // Stock is an object keyed by id as text, with the quantity as text too. The key is the branch
    // id set on the client above.
    EXPECT_EQ(Json::text(created.at("stock").as_object(), "301"), "4");
    await(client->post(QStringLiteral("/products/import"),
                       json::object{{"rows", json::array{json::object{{"name", "Silk scarf"}, {"sell_price", "300"}, {"quantity", "6"}}}}}));
    // The import's own reply is not looked at; the row is read back by a search, and at(0) throws
    // if the import left nothing to find.
    const json::object listed = await(client->get(QStringLiteral("/products"), json::object{{"search", "Silk scarf"}}));
    const json::object &row = listed.at("data").as_array().at(0).as_object();
    EXPECT_EQ(Json::text(row.at("stock").as_object(), "301"), "6");
}
