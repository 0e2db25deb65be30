/*
 * Runs the products client against a fake REST server and checks both directions: the query, form
 * fields, method and path each call sends, and the products, summaries or exceptions its reply
 * turns into. The base fixture signs in and puts a database in a temporary directory under the
 * client. The offline fixture fills that database and makes the server drop the list request, so
 * the same page call is answered locally. Assertions on the request read the server's latest one,
 * so they have to follow the awaited call they check before another call is sent.
 */
#include "features/products/data/products_api.h"

#include "core/errors/api_exception.h"
#include "features/products/data/catalog_store.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using FakeApi::Fault;
using TestSupport::await;

namespace {

using Query = QList<std::pair<QString, QString>>;

// The REST service of the demo store, a signed-in client and a local catalogue beside it.
class ProductsApiTest : public FakeApiTest
{
protected:
    // The base set-up has to run first: signIn and the client handed to the products API are
    // inherited from it.
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
        // A fatal failure returns before the database is opened, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.path());
        catalog = std::make_unique<CatalogStore>(*db);
        products = std::make_unique<ProductsApi>(*client, *catalog);
    }

    // What the server received last; a further call in a test replaces it, so check it before
    // sending the next one.
    const FakeApi::Request &last() const { return server->lastRequest(); }

    // The order of these members matters: they are destroyed in reverse, so the API goes before
    // the catalogue it was built on, the catalogue before the database, and the directory with its
    // files last.
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<CatalogStore> catalog;
    std::unique_ptr<ProductsApi> products;
};

TEST_F(ProductsApiTest, PageSendsTheFiltersThenParentsOnlyAndThePage)
{
    const Paged<Product> page =
        await(products->page(1, 5, json::object{{"search", "milk"}, {"category_id", 2}, {"low_stock", false}}));
    // Query is a list of pairs, so this checks the order as well as the values. The number 2
    // travels as "2", and false travels as "0" instead of being left out.
    EXPECT_EQ(last().query, (Query{{"search", "milk"}, {"category_id", "2"}, {"low_stock", "0"},
                                   {"only_parents", "1"}, {"page", "1"}, {"per_page", "5"}}));
    // Without this an empty page would pass the loop below with nothing checked.
    ASSERT_FALSE(page.data.isEmpty());
    for (const Product &p : page.data) {
        EXPECT_TRUE(p.name().contains(QStringLiteral("milk"), Qt::CaseInsensitive)) << p.name().toStdString();
        EXPECT_EQ(p.categoryId(), 2);
        EXPECT_FALSE(p.parentId().has_value());
    }
    // All matches fit on a page of five, so the total equals the rows received and page 1 is the
    // last.
    EXPECT_EQ(page.total, page.data.size());
    EXPECT_EQ(page.lastPage, 1);
}

TEST_F(ProductsApiTest, TheListScreensSegmentsAndSortReachTheService)
{
    // Collects the rows of every page for a filter. It stops once the page reached is at or past
    // lastPage, so the 16 favorites at 100 a page take one call.
    const auto all = [&](json::object filters) {
        QList<Product> rows;
        for (int page = 1;; ++page) {
            const Paged<Product> p = await(products->page(page, 100, filters));
            rows.append(p.data);
            if (p.page >= p.lastPage)
                return rows;
        }
    };
    const QList<Product> favorites = all(json::object{{"favorites", true}});
    EXPECT_EQ(favorites.size(), 16);
    for (const Product &p : favorites)
        EXPECT_TRUE(p.isFavorite());

    const QList<Product> inactive = all(json::object{{"is_active", false}});
    ASSERT_EQ(inactive.size(), 1);
    EXPECT_EQ(inactive[0].id(), 200);

    // A group's shelf is its variants'.
    const auto shelf = [](const Product &p) {
        // A group starts from 0 because its own total is left out, then its variants are added; a
        // plain product starts from its own stock.
        double total = p.isGroup() ? 0 : p.totalStock();
        for (const Product &variant : p.variants())
            total += variant.totalStock();
        return total;
    };
    const QList<Product> low = all(json::object{{"low_stock", true}});
    ASSERT_FALSE(low.isEmpty());
    for (const Product &p : low) {
        EXPECT_TRUE(p.trackStock());
        // Stock equal to the reorder level counts as low, hence at most and not less than.
        EXPECT_LE(shelf(p), Json::num(p.json(), "reorder_level"));
    }

    const Paged<Product> dearest = await(products->page(1, 3, json::object{{"sort", "sell_price"}, {"dir", "desc"}}));
    ASSERT_EQ(dearest.data.size(), 3);
    EXPECT_EQ(dearest.data[0].id(), 20);
    // Equal prices are allowed here, so the check holds whichever of two equally priced products
    // comes first.
    EXPECT_GE(dearest.data[1].sellPrice(), dearest.data[2].sellPrice());
}

TEST_F(ProductsApiTest, AGroupArrivesWithItsVariantsAndStock)
{
    const Product group = await(products->show(1));
    ASSERT_TRUE(group.isGroup());
    EXPECT_EQ(group.variants().size(), 6);
    EXPECT_DOUBLE_EQ(group.variants()[0].stockIn(1), 9); // the seeded 2:1 record

    try {
        await(products->show(9999));
        // Reached only when the await returned normally. An exception of another type is not
        // caught here and fails the test too.
        FAIL() << "a missing product was shown";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 404);
    }
}

TEST_F(ProductsApiTest, AllWalksEveryPageWithoutParentsOnly)
{
    // 250 products: three pages of 100.
    json::array &table = server->state().table("products");
    // The seed's 200 products and these 50 make the 250 expected below, so the third page holds 50
    // rows.
    for (qint64 id = 201; id <= 250; ++id)
        table.push_back(json::object{{"id", id}, {"name", "Extra " + std::to_string(id)}, {"parent_id", nullptr}});
    // Empties the request log, so the count of three below covers just what all() sends.
    server->clearRequests();

    const QList<Product> all = await(products->all());
    EXPECT_EQ(all.size(), 250);
    EXPECT_EQ(all.last().id(), 250);
    const QList<FakeApi::Request> sent = server->requestsTo("GET", "/products");
    ASSERT_EQ(sent.size(), 3);
    // The whole query is compared, so an added only_parents filter would fail here: all() has to
    // bring variants too.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sent[i].query, (Query{{"page", QString::number(i + 1)}, {"per_page", "100"}}));
}

// Holds 61 local products while GET /products fails. The milk rows run from "Milk 101" to "Milk
// 160", odd ids in category 5 and even ids in category 6.
class ProductsApiOffline : public ProductsApiTest
{
protected:
    void SetUp() override
    {
        ProductsApiTest::SetUp();
        LocalDb::Transaction tx(*db);
        // Adding 100 gives each name three digits, so name order and id order agree and the
        // expected pages can be worked out.
        for (qint64 id = 1; id <= 60; ++id)
            db->putRow(LocalDb::products,
                       json::object{{"id", id}, {"name", "Milk " + std::to_string(100 + id)}, {"category_id", id % 2 ? 5 : 6}});
        // Shares category 5 with half of the milk rows, so it is the search and not the category
        // that has to keep it out.
        db->putRow(LocalDb::products, json::object{{"id", 99}, {"name", "Bread"}, {"category_id", 5}});
        tx.commit();
        // Set without times(), so the drop meets both page calls of the test that makes two.
        server->inject("GET", "/products", Fault::drop());
    }
};

TEST_F(ProductsApiOffline, APageIsCutFromTheLocalCatalogue)
{
    // The search is in capitals and the category is text where the stored rows hold numbers; both
    // still have to match.
    const Paged<Product> page =
        await(products->page(2, 10, json::object{{"search", "MILK"}, {"category_id", "5"}, {"sort", "sell_price"}}));
    // 30 local products are milk in category 5; the second page of ten, in name order.
    EXPECT_EQ(page.total, 30);
    EXPECT_EQ(page.page, 2);
    EXPECT_EQ(page.lastPage, 3);
    ASSERT_EQ(page.data.size(), 10);
    // Odd ids 1 to 59 match. The first ten, ids 1 to 19, fill page one, so page two runs from id
    // 21 to id 39, which are "Milk 121" and "Milk 139".
    EXPECT_EQ(page.data.first().name(), QStringLiteral("Milk 121"));
    EXPECT_EQ(page.data.last().name(), QStringLiteral("Milk 139"));

    // Unfiltered, 61 rows at 25 a page split into 25, 25 and 11.
    const Paged<Product> everything = await(products->page(3, 25, {}));
    EXPECT_EQ(everything.total, 61);
    EXPECT_EQ(everything.data.size(), 11);
}

TEST_F(ProductsApiOffline, OnlyANetworkFailureFallsBack)
{
    // The drop set in SetUp is taken away first, so the call below meets the 503 answer.
    server->clearFaults();
    server->inject("GET", "/products", Fault::answer(503, R"({"ok":false,"message":"Down for maintenance"})"));
    try {
        await(products->page(1, 10, {}));
        FAIL() << "a server failure was answered from the local catalogue";
    } catch (const ApiException &e) {
        // A 503 is an answer from a server that was reached, so it has to surface although the
        // local rows could fill the page.
        EXPECT_EQ(e.statusCode(), 503);
    }
}

TEST_F(ProductsApiTest, SaveSendsFormFieldsAndThePictureOnlyWhenGiven)
{
    const json::object fields{{"name", "Mango Juice"},
                              {"sku", "MJ-1"},
                              {"type", "standard"},
                              {"category_id", 1},
                              {"sell_price", "12.5"},
                              {"is_favorite", true},
                              {"specs", json::object{{"size", "1 L"}}},
                              {"barcodes", json::array{json::object{{"barcode", "6299999000011"}, {"multiplier", 1}},
                                                       json::object{{"barcode", "6299999000028"}, {"multiplier", 6},
                                                                    {"price", "70"}}}},
                              {"opening_stock", "24"}};
    const Product created = await(products->save(fields));
    EXPECT_EQ(last().method, QStringLiteral("POST"));
    EXPECT_EQ(last().path, QStringLiteral("/products"));
    // Without a picture argument the form has no image part at all, not an empty one.
    EXPECT_EQ(last().part(QStringLiteral("image")), nullptr);
    // Nested values are flattened into bracketed names counted from 0: the second barcode's
    // multiplier, 6, becomes barcodes[1][multiplier].
    EXPECT_EQ(last().field(QStringLiteral("barcodes[1][multiplier]")), QStringLiteral("6"));
    EXPECT_EQ(last().field(QStringLiteral("is_favorite")), QStringLiteral("1"));

    // The service keeps what the form meant: numbers, flags, nested codes and the opening stock.
    EXPECT_GT(created.id(), 200);
    EXPECT_DOUBLE_EQ(created.sellPrice(), 12.5);
    EXPECT_TRUE(created.isFavorite());
    EXPECT_EQ(created.optionLabel(), QStringLiteral("1 L"));
    ASSERT_EQ(created.barcodes().size(), 2);
    EXPECT_DOUBLE_EQ(Json::num(created.barcodes()[1], "price"), 70);
    EXPECT_DOUBLE_EQ(created.totalStock(), 24);

    // Passing an id turns the save into an update of that product, and the bytes become the image
    // part.
    const Product updated =
        await(products->save(json::object{{"name", "Mango Juice 1 L"}, {"sell_price", 13}}, created.id(), QByteArray("JPEG")));
    EXPECT_EQ(last().path, QStringLiteral("/products/%1").arg(created.id()));
    const FakeApi::FormPart *image = last().part(QStringLiteral("image"));
    ASSERT_NE(image, nullptr);
    // The caller gives bytes alone; this file name is supplied on the way to the server.
    EXPECT_EQ(image->fileName, QStringLiteral("file.jpg"));
    EXPECT_EQ(image->data, QByteArray("JPEG"));
    EXPECT_EQ(updated.name(), QStringLiteral("Mango Juice 1 L"));
    EXPECT_TRUE(updated.imageUrl().has_value());
    // The form sends every field it holds: codes it no longer holds are gone.
    EXPECT_TRUE(updated.barcodes().isEmpty());
}

TEST_F(ProductsApiTest, SaveFailuresCarryTheFieldErrors)
{
    try {
        // SKU-0040 already belongs to a seeded product, the one with id 40 that the import test
        // updates by this code.
        await(products->save(json::object{{"name", "Copy"}, {"sku", "SKU-0040"}}));
        FAIL() << "a taken code was saved";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 422);
        // value_or turns a missing field error into empty text, so the check fails instead of
        // reading an empty optional.
        EXPECT_TRUE(e.firstError().value_or(QString()).contains(QStringLiteral("SKU-0040")));
    }
    // Two more refusals: a new product without a name, and an update of an id that does not exist.
    EXPECT_THROW(await(products->save(json::object{{"sell_price", 5}})), ApiException);
    EXPECT_THROW(await(products->save(json::object{{"name", "Ghost"}}, 9999)), ApiException);
}

TEST_F(ProductsApiTest, DeleteTakesAGroupWithItsVariants)
{
    await(products->del(8));
    EXPECT_EQ(last().method, QStringLiteral("DELETE"));
    EXPECT_EQ(last().path, QStringLiteral("/products/8"));
    EXPECT_THROW(await(products->show(8)), ApiException);
    // Product 9 is a variant of group 8 and was not deleted by a call of its own.
    EXPECT_THROW(await(products->show(9)), ApiException);
    const Paged<Product> page = await(products->page(1, 100, json::object{{"search", "SKU-0008"}}));
    EXPECT_EQ(page.total, 0);
}

TEST_F(ProductsApiTest, ImportCreatesUpdatesAndNamesTheRowsItRefused)
{
    // Row 1 is new, row 2 has no name, row 3 meets an existing product by its code, and row 4 has
    // a price that is no number.
    const json::object summary = await(products->import(json::array{
        json::object{{"name", "Dates 1 kg"}, {"barcode", "6290000000017"}, {"sell_price", "55"},
                     {"category", "Dried fruit"}, {"unit", "kg"}, {"quantity", "12"}},
        json::object{{"name", ""}, {"sell_price", "5"}},
        json::object{{"name", "Turkish Coffee 200 g"}, {"sku", "SKU-0040"}, {"sell_price", "99"}},
        json::object{{"name", "No price"}, {"sell_price", "cheap"}},
    }));
    // Errors are keyed by the row's place in the batch counted from 1, as text, so the second and
    // fourth rows give "2" and "4".
    EXPECT_EQ(Json::write(summary),
              R"({"created":1,"updated":1,"errors":{"2":"The name is required.","4":"The selling price must be a number."}})");
    // The first nine characters show that the rows travel under a "rows" key. A request without a
    // JSON body compares as empty and fails.
    EXPECT_EQ(last().json ? Json::write(*last().json).left(9) : QByteArray(), QByteArray(R"({"rows":[)"));

    EXPECT_DOUBLE_EQ(await(products->show(40)).sellPrice(), 99);
    const Paged<Product> found = await(products->page(1, 10, json::object{{"search", "6290000000017"}}));
    ASSERT_EQ(found.data.size(), 1);
    EXPECT_DOUBLE_EQ(found.data[0].totalStock(), 12);
    EXPECT_EQ(found.data[0].categoryId(), 13); // the new category
}

TEST_F(ProductsApiTest, LookupsListCreateRenameAndDelete)
{
    const QList<json::object> units = await(products->lookup(LookupKind::units));
    EXPECT_EQ(units.size(), 5);

    const json::object brand = await(products->saveLookup(LookupKind::brands, json::object{{"name", "Nile"}}));
    EXPECT_EQ(last().method, QStringLiteral("POST"));
    EXPECT_EQ(last().path, QStringLiteral("/brands"));
    const qint64 id = Json::integer(brand, "id");
    // The seed has eight brands, so the new one gets id 9, and deleting it below brings the count
    // back to 8.
    EXPECT_EQ(id, 9);

    // With an id the lookup is renamed by PUT on its own path; without one it was created by POST.
    const json::object renamed = await(products->saveLookup(LookupKind::brands, json::object{{"name", "Nile Co"}}, id));
    EXPECT_EQ(last().method, QStringLiteral("PUT"));
    EXPECT_EQ(last().path, QStringLiteral("/brands/9"));
    EXPECT_EQ(Json::text(renamed, "name"), QStringLiteral("Nile Co"));

    await(products->deleteLookup(LookupKind::brands, id));
    EXPECT_EQ(last().method, QStringLiteral("DELETE"));
    EXPECT_EQ(last().path, QStringLiteral("/brands/9"));
    EXPECT_EQ(await(products->lookup(LookupKind::brands)).size(), 8);

    try {
        // A name made of spaces counts as no name.
        await(products->saveLookup(LookupKind::categories, json::object{{"name", "  "}}));
        FAIL() << "a nameless category was saved";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 422);
    }
}

TEST_F(ProductsApiTest, ARepliedDataOfTheWrongKindFailsTheCall)
{
    // These replies are well-formed and say ok, so what is wrong is the kind of data: a list for a
    // product, an object for a list, null for a summary. Each has to raise a format error, not
    // pass as an empty result.
    server->inject("GET", "/products/:id", Fault::answer(200, R"({"ok":true,"data":[1,2]})"));
    EXPECT_THROW(await(products->show(1)), Json::FormatError);
    server->inject("GET", "/units", Fault::answer(200, R"({"ok":true,"data":{"id":1}})"));
    EXPECT_THROW(await(products->lookup(LookupKind::units)), Json::FormatError);
    server->inject("POST", "/products/import", Fault::answer(200, R"({"ok":true,"data":null})"));
    EXPECT_THROW(await(products->import(json::array{})), Json::FormatError);
}

} // namespace
