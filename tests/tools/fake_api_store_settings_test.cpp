/*
 * Saves store settings, branches and warehouses through the client and reads them back with fresh
 * requests, so what is checked is what the service kept and not what it echoed. The fixture signs
 * in before each test and offers short readers for the session, its settings and the branch list.
 * Refused calls are turned into status codes, which lets a test check several in a row. The tests
 * rely on the seed having two branches, with the main one listed first.
 */
#include "core/errors/api_exception.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// The store settings, branches and warehouses as the fake service keeps them, seen back
// through /bootstrap the way the client reads them after a save.
class FakeStoreSettingsTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
    }

    // Asks the server anew on each call and returns a copy. A test that needs the state before a
    // save must therefore keep the result from before it.
    json::object session() { return await(client->get(QStringLiteral("/bootstrap"))).at("data").as_object(); }
    json::object settings() { return session().at("tenant").as_object().at("settings").as_object(); }

    json::array branches() { return await(client->get(QStringLiteral("/branches"))).at("data").as_array(); }

    // Gives an empty object when no branch has the name, which is how the tests see that a branch
    // is gone. The match is exact, spaces included.
    json::object branchNamed(const QString &name)
    {
        for (const json::value &row : branches())
            if (Json::text(row.as_object(), "name") == name)
                return row.as_object();
        return {};
    }

    // Runs a request for its status alone: the code from the exception if it was refused, and 200
    // for anything that didn't throw.
    int statusOf(QCoro::Task<json::object> task)
    {
        try {
            await(std::move(task));
        } catch (const ApiException &error) {
            return error.statusCode();
        }
        return 200;
    }
};

TEST_F(FakeStoreSettingsTest, EachSentKeyReplacesItsValueTypedBack)
{
    // Read ahead of the save, because the values that are not sent have to be compared with what
    // they were.
    const json::object before = settings();
    const json::value email = session().at("tenant").as_object().at("email");
    // A tiny picture encoded in memory. The bytes are kept so that the download at the end can be
    // compared with exactly what was uploaded.
    QImage logo(4, 4, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    logo.save(&out, "PNG");

    // Sends part of the settings on purpose: no email and no return policy, an empty phone, and
    // the tax rate as text. Left out, empty and differently typed values are thus told apart in
    // one save.
    await(client->multipart(
        QStringLiteral("/settings"),
        json::object{{"name", "Nile"}, {"phone", ""}, {"business_type", "retail"},
                     {"settings", json::object{{"receipt_header", ""}, {"show_qr", false}, {"business_type_locked", true},
                                               {"default_tax_rate", "12.5"},
                                               {"payment_methods", json::object{{"cash", json::object{{"enabled", true}}},
                                                                                {"m_1", json::object{{"account_id", 2}, {"name", "X"}}}}}}}},
        {QStringLiteral("logo"), png, QStringLiteral("logo.png")}));

    const json::object now = session();
    const json::object &tenant = now.at("tenant").as_object();
    EXPECT_EQ(tenant.at("name"), json::value("Nile"));
    // An empty text is a value of its own: it replaces the old one and is stored as "", whereas
    // the email, which was not sent, stays as it was.
    EXPECT_EQ(tenant.at("phone"), json::value(""));
    EXPECT_EQ(tenant.at("email"), email);
    const json::object &stored = tenant.at("settings").as_object();
    EXPECT_EQ(stored.at("receipt_header"), json::value(""));
    EXPECT_EQ(stored.at("show_qr"), json::value(false));
    EXPECT_EQ(stored.at("business_type_locked"), json::value(true));
    // Sent as the text "12.5" and read back as the number 12.5, so the service restores the type
    // of the setting.
    EXPECT_EQ(stored.at("default_tax_rate"), json::value(12.5));
    // The nested object is compared as a whole, so the methods sent must come back with nothing
    // added or lost.
    EXPECT_EQ(stored.at("payment_methods"),
              json::value(json::object{{"cash", json::object{{"enabled", true}}}, {"m_1", json::object{{"account_id", 2}, {"name", "X"}}}}));
    // The settings are merged key by key. Replacing the whole object would lose these four.
    for (const char *key : {"return_policy", "cash_rounding", "scale_barcode_prefix", "show_logo"})
        EXPECT_EQ(stored.at(key), before.at(key)) << key;

    // The logo is served, without a token, at the address the session names.
    const QString url = Json::text(tenant, "logo_url");
    // Fatal, because fetching from a wrong address would just add a second, less clear failure.
    ASSERT_TRUE(url.startsWith(server->origin() + "/storage/logos/")) << url.toStdString();
    QNetworkAccessManager http;
    QNetworkReply *reply = http.get(QNetworkRequest(QUrl(url)));
    // The wait runs the event loop, without which the reply could not finish, and gives up after
    // five seconds.
    ASSERT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
    EXPECT_EQ(reply->readAll(), png);
    reply->deleteLater();
}

TEST_F(FakeStoreSettingsTest, UsedMethodsComeFromRecordedPayments)
{
    // The service returns a plain array of keys, which are gathered into a list so that a failure
    // can print them.
    const json::array used = await(client->get(QStringLiteral("/payments/used-methods"))).at("data").as_array();
    QStringList keys;
    for (const json::value &key : used)
        keys << Json::text(key);
    EXPECT_TRUE(keys.contains("cash")) << keys.join(',').toStdString();
    EXPECT_FALSE(keys.contains("m_never"));
}

TEST_F(FakeStoreSettingsTest, ANewBranchGetsACashBoxAndWarehouses)
{
    // The name is sent with spaces around it and looked up as "Maadi" further down, so it has to
    // be trimmed on saving. The opening cash becomes the balance of the branch's own cash box.
    const json::object created = await(client->post(QStringLiteral("/branches"),
                                                    json::value(json::object{{"name", " Maadi "}, {"phone", ""}, {"address", "St 9"},
                                                                             {"opening_cash", 1500}})))
                                     .at("data")
                                     .as_object();
    const qint64 id = Json::integer(created, "id");
    EXPECT_EQ(Json::num(created, "cash_balance"), 1500);
    EXPECT_EQ(created.at("is_main"), json::value(false));

    // The order matters: the first warehouse of a branch becomes its default, and the second must
    // not take that over.
    await(client->post(QStringLiteral("/warehouses"), json::value(json::object{{"name", "Back room"}, {"branch_id", id}})));
    await(client->post(QStringLiteral("/warehouses"), json::value(json::object{{"name", "Shelf"}, {"branch_id", id}})));
    const json::object listed = branchNamed(QStringLiteral("Maadi"));
    const json::array &warehouses = listed.at("warehouses").as_array();
    // Fatal, since the next two lines index into the array.
    ASSERT_EQ(warehouses.size(), 2u);
    EXPECT_EQ(warehouses[0].as_object().at("is_default"), json::value(true));
    EXPECT_EQ(warehouses[1].as_object().at("is_default"), json::value(false));

    // The session carries the branch, its warehouses and its cash box.
    const json::object now = session();
    bool box = false;
    // A box counts when both its branch and its balance fit, so another branch's box can't satisfy
    // the check.
    for (const json::value &account : now.at("cash_accounts").as_array())
        box = box || (Json::integer(account.as_object(), "branch_id") == id && Json::num(account.as_object(), "balance") == 1500);
    EXPECT_TRUE(box);
    // The two seeded branches and the new one.
    EXPECT_EQ(now.at("branches").as_array().size(), 3u);

    // Its amount may be set again while nothing moved; edits keep the rest.
    await(client->put(QStringLiteral("/branches/%1/opening-cash").arg(id), json::value(json::object{{"amount", 0}})));
    // Changes name, phone, address and the active flag together. The cash amount and the
    // warehouses are not part of the body and are checked afterwards for having survived.
    await(client->put(QStringLiteral("/branches/%1").arg(id),
                      json::value(json::object{{"name", "Maadi 2"}, {"phone", "0100"}, {"address", ""}, {"is_active", false}})));
    const json::object edited = branchNamed(QStringLiteral("Maadi 2"));
    EXPECT_EQ(Json::num(edited, "cash_balance"), 0);
    EXPECT_EQ(edited.at("is_active"), json::value(false));
    EXPECT_EQ(edited.at("warehouses").as_array().size(), 2u);

    // Deleting works although the branch still has two warehouses, unlike the seeded branch in the
    // next test, which is refused for its stock.
    EXPECT_EQ(statusOf(client->del(QStringLiteral("/branches/%1").arg(id))), 200);
    EXPECT_TRUE(branchNamed(QStringLiteral("Maadi 2")).empty());
}

TEST_F(FakeStoreSettingsTest, RefusalsNameTheirReason)
{
    // Takes the main branch from the first place in the list; the next line makes sure that it
    // really is the main one before its deletion is tried.
    const json::object main = branches().at(0).as_object();
    EXPECT_EQ(main.at("is_main"), json::value(true));
    EXPECT_EQ(statusOf(client->del(QStringLiteral("/branches/%1").arg(Json::integer(main, "id")))), 422);
    // The second seeded branch holds stock.
    EXPECT_EQ(statusOf(client->del(QStringLiteral("/branches/2"))), 422);
    // A name made of spaces is as good as none, because it is trimmed first.
    EXPECT_EQ(statusOf(client->post(QStringLiteral("/branches"), json::value(json::object{{"name", "  "}}))), 422);
    // No branch has the id 99, so the warehouse would belong to nothing.
    EXPECT_EQ(statusOf(client->post(QStringLiteral("/warehouses"), json::value(json::object{{"name", "W"}, {"branch_id", 99}}))), 422);
    // After the refused calls the list must be as long as before: a refusal leaves nothing behind
    // and removes nothing.
    EXPECT_EQ(branches().size(), 2u);

    signIn(3); // the cashier manages neither
    // The body is valid, so the 403 comes from the user's permissions and not from a check of the
    // fields, which would give 422.
    EXPECT_EQ(statusOf(client->post(QStringLiteral("/branches"), json::value(json::object{{"name", "X"}}))), 403);
}

} // namespace
