/*
 * Checks labelItems from end to end: jobs naming a product and a number of copies go in, labels
 * come out, and missing barcodes are saved to the server on the way. Rows are put straight into
 * the fake server's state by add(), and run() waits for the result. The tests then compare the
 * returned items, the requests the server logged and the rows it holds afterwards. Tests that
 * count requests clear the log just before run(), so that setup traffic is not counted.
 */
#include "features/products/data/label_items.h"

#include "core/errors/api_exception.h"
#include "core/utils/json.h"
#include "features/products/data/catalog_store.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using FakeApi::Fault;
using TestSupport::await;

namespace {

// Stickers for products of the demo store, some without any barcode, over the fake service.
class LabelItemsTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
        // A fatal failure in SetUp keeps the test body from running, so no test meets the null db
        // and catalog.
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.path());
        catalog = std::make_unique<CatalogStore>(*db);
    }

    // A product row stored on the server; returns it as the list would give it.
    Product add(json::object row)
    {
        const qint64 id = server->state().nextId("products");
        // The id goes into the map before the server gets it, so the returned product and the
        // stored row agree on it.
        row["id"] = id;
        if (!row.contains("name"))
            row["name"] = "Item";
        server->state().append("products", row);
        return Product(row);
    }

    std::vector<LabelItem> run(QList<LabelJob> jobs, bool includeCost = true)
    {
        return await(labelItems(*client, *catalog, includeCost, std::move(jobs)));
    }

    // Saves of existing products go to POST /products/:id. The slash that ends the prefix leaves
    // out requests to /products itself.
    QList<FakeApi::Request> saves() const
    {
        QList<FakeApi::Request> out;
        for (const FakeApi::Request &r : server->requests())
            if (r.method == QLatin1String("POST") && r.path.startsWith(QLatin1String("/products/")))
                out.append(r);
        return out;
    }
    // Fetches of a single product; the list request GET /products does not match, again because of
    // the last slash.
    QList<FakeApi::Request> shows() const
    {
        QList<FakeApi::Request> out;
        for (const FakeApi::Request &r : server->requests())
            if (r.method == QLatin1String("GET") && r.path.startsWith(QLatin1String("/products/")))
                out.append(r);
        return out;
    }
    // Reads the row as the server holds it now, not the copy a test took before the run. The id
    // must exist, since the result of find is dereferenced at once.
    std::optional<QString> storedCode(qint64 id) const
    {
        return Product(*server->state().find("products", id)).mainBarcode();
    }

    // Tests the shape only: 29 and eleven more digits, thirteen in all. The check digit is not
    // worked out here.
    static bool inStoreCode(const QString &code)
    {
        return QRegularExpression(QStringLiteral("^29\\d{11}$")).match(code).hasMatch();
    }

    // Members are destroyed in reverse order: the store, then the database, then the folder its
    // files are in. Keep the declarations in this order.
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<CatalogStore> catalog;
};

// The parent is not among the jobs, so its row has to be fetched and its new code saved, once for
// both variants. Each label still takes name, price and copies from its own variant: 310 and 320,
// not the parent's 300.
TEST_F(LabelItemsTest, TwoBarcodelessVariantsShareTheirParentsNewCodeFetchedAndSavedOnce)
{
    const Product parent = add({{"name", "Linen shirt"}, {"sell_price", 300}, {"barcodes", json::array{}}});
    const Product red = add({{"name", "Linen shirt"}, {"parent_id", parent.id()}, {"sell_price", 310},
                             {"specs", json::object{{"color", "Red"}, {"size", "M"}}}});
    const Product blue = add({{"name", "Linen shirt"}, {"parent_id", parent.id()}, {"sell_price", 320},
                              {"specs", json::object{{"color", "Blue"}, {"size", "L"}}}});
    server->clearRequests();

    const std::vector<LabelItem> items = run({{red, 2}, {blue, 3}});

    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(shows().size(), 1);
    EXPECT_EQ(saves().size(), 1);
    // Read back from the server, so a label showing a code that was never saved fails here.
    const std::optional<QString> code = storedCode(parent.id());
    ASSERT_TRUE(code);
    EXPECT_TRUE(inStoreCode(*code)) << code->toStdString();
    EXPECT_EQ(items[0].barcode, *code);
    EXPECT_EQ(items[1].barcode, *code);
    EXPECT_EQ(items[0].name, red.displayName());
    EXPECT_EQ(items[1].name, blue.displayName());
    EXPECT_EQ(items[0].price, 310);
    EXPECT_EQ(items[1].price, 320);
    EXPECT_EQ(items[0].copies, 2);
    EXPECT_EQ(items[1].copies, 3);
}

TEST_F(LabelItemsTest, WhatAProductWithoutBarcodeIsGiven)
{
    struct Case
    {
        const char *what;
        json::object row;
        std::optional<QString> expected; // none: a new in-store code
        // none: the stored SKU is not checked
        std::optional<QString> keptSku;
    };
    // An SKU of spaces counts as no SKU. The weighed product's 20417 does not become its barcode:
    // it gets a 29 code and the SKU stays.
    const QList<Case> cases = {
        {"an SKU becomes the first barcode", {{"sku", "TEA-77"}}, QStringLiteral("TEA-77"), QStringLiteral("TEA-77")},
        {"no SKU gets a new code", {{"sku", "  "}}, std::nullopt, std::nullopt},
        {"weighed goods keep their SKU", {{"sku", "20417"}, {"type", "weighted"}}, std::nullopt, QStringLiteral("20417")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Product product = add(c.row);
        // The cases share one server, so without this the second case would also count the first
        // one's save.
        server->clearRequests();
        const std::vector<LabelItem> items = run({{product, 1}});
        ASSERT_EQ(items.size(), 1u);
        const json::object &stored = *server->state().find("products", product.id());
        const std::optional<QString> code = Product(stored).mainBarcode();
        ASSERT_TRUE(code);
        if (c.expected) {
            EXPECT_EQ(*code, *c.expected);
        } else {
            EXPECT_TRUE(inStoreCode(*code)) << code->toStdString();
        }
        EXPECT_EQ(items[0].barcode, *code);
        ASSERT_EQ(saves().size(), 1);
        EXPECT_EQ(saves()[0].field(QStringLiteral("barcodes[0][multiplier]")), QStringLiteral("1"));
        if (c.keptSku) {
            EXPECT_EQ(Json::text(stored, "sku"), *c.keptSku);
        }
    }
}

// The product without a barcode comes only with 0 and -1 copies, so handling either job would show
// up as a save. An empty log proves both were skipped and the coded product needed no request.
TEST_F(LabelItemsTest, JobsWithoutCopiesAreSkippedAndABarcodeIsKept)
{
    const Product coded = add({{"barcodes", json::array{json::object{{"barcode", "6221000000017"}, {"multiplier", 1}}}},
                               {"sku", "C-1"}, {"sell_price", "12.5"}});
    const Product none = add({});
    server->clearRequests();
    const std::vector<LabelItem> items = run({{none, 0}, {coded, 4}, {none, -1}});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].barcode, "6221000000017");
    EXPECT_EQ(items[0].sku, QStringLiteral("C-1"));
    EXPECT_EQ(items[0].price, 12.5);
    EXPECT_TRUE(server->requests().isEmpty());
}

// The third value of a job is the chosen variant. The barcode comes from the group, the name and
// price from the variant: 550, not 500.
TEST_F(LabelItemsTest, AGroupWithAChosenVariantPrintsTheVariantOverTheGroupsCode)
{
    const Product parent = add({{"name", "Hoodie"}, {"sell_price", 500},
                                {"barcodes", json::array{json::object{{"barcode", "2900000000015"}, {"multiplier", 1}}}}});
    const Product variant = add({{"name", "Hoodie"}, {"parent_id", parent.id()}, {"sell_price", 550},
                                 {"specs", json::object{{"size", "XL"}}}});
    const std::vector<LabelItem> items = run({{parent, 1, variant}});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].barcode, "2900000000015");
    EXPECT_EQ(items[0].name, variant.displayName());
    EXPECT_EQ(items[0].price, 550);
}

TEST_F(LabelItemsTest, ACostIsSentOnlyByAUserWhoMaySeeIt)
{
    for (const bool includeCost : {true, false}) {
        SCOPED_TRACE(includeCost);
        // Each round needs its own product, as the save leaves a barcode on the stored row.
        const Product product = add({{"cost_price", 40}, {"sell_price", 60}});
        server->clearRequests();
        run({{product, 1}}, includeCost);
        ASSERT_EQ(saves().size(), 1);
        // Without the right, the field must be absent from the request, not sent empty.
        EXPECT_EQ(saves()[0].field(QStringLiteral("cost_price")).has_value(), includeCost);
    }
}

TEST_F(LabelItemsTest, ASaveFromAListRowKeepsWhatTheRowHeld)
{
    // The row as the list serves it, not as stored.
    const Product stored = add({{"name", "Silk scarf"}, {"description", "Hand rolled"}, {"brand_id", 8},
                                {"specs", json::object{{"color", "Navy"}}}, {"sell_price", 90}});
    json::object query{{"search", "Silk scarf"}};
    const json::object reply = await(client->get(QStringLiteral("/products"), query));
    const json::array &rows = reply.at("data").as_array();
    ASSERT_EQ(rows.size(), 1u);
    const Product fromList(rows[0]);
    run({{fromList, 1}});
    const json::object &after = *server->state().find("products", stored.id());
    EXPECT_EQ(Json::text(after, "description"), "Hand rolled");
    EXPECT_EQ(Json::intOpt(after, "brand_id"), 8);
    EXPECT_EQ(Json::text(after.at("specs").as_object(), "color"), "Navy");
    EXPECT_TRUE(Product(after).mainBarcode());
}

TEST_F(LabelItemsTest, AFailureStopsTheRunAndEarlierSavesStay)
{
    const Product first = add({});
    const Product second = add({});
    // after(1) lets the first matching save through; the second is answered with 422.
    server->inject("POST", "/products/:id", Fault::answer(FakeApi::Response::error(422, "Refused.")).after(1));
    EXPECT_THROW(run({{first, 1}, {second, 1}}), ApiException);
    // Nothing is rolled back: the first product keeps its saved code although run() throws and
    // returns no labels.
    EXPECT_TRUE(storedCode(first.id()));
    EXPECT_FALSE(storedCode(second.id()));
}

} // namespace
