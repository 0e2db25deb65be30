#include "features/products/data/catalog_store.h"
#include "features/products/data/catalog_index.h"
#include "features/products/data/catalog_workers.h"

#include "core/store/store_profile.h"
#include "core/utils/money.h"
#include "support/json_keys.h"
#include "support/await_task.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <deque>
#include <atomic>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

using TestSupport::await;

namespace {

json::object barcode(const char *code, json::value multiplier = 1, json::value price = nullptr)
{
    return json::object{{"barcode", code}, {"multiplier", multiplier}, {"price", price}};
}

// A small shop: a juice with a pack barcode, a shirt group with two active variants and one
// inactive, an inactive jacket whose variant is left an orphan, and goods sold by weight.
class CatalogStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        db = LocalDb::open(m_dir.path());
        catalog = std::make_unique<CatalogStore>(*db);

        LocalDb::Transaction tx(*db);
        put({{"id", 1}, {"name", "Apple Juice"}, {"sku", "AJ-1"}, {"category_id", 2}, {"sell_price", 5},
             {"barcodes", json::array{barcode("6221000000011"), barcode("6221000000028", 12, 50),
                                      barcode("6221000000035", nullptr)}}});
        put({{"id", 10}, {"name", "Shirt"}, {"sku", "SH"}, {"category_id", 9}, {"track_stock", false}});
        put({{"id", 11}, {"name", "Shirt - L"}, {"sku", "SH-L"}, {"parent_id", 10}, {"category_id", 9},
             {"barcodes", json::array{barcode("SHIRT-L-BC")}}});
        put({{"id", 12}, {"name", "Shirt - M"}, {"sku", "SH-M"}, {"parent_id", 10}, {"category_id", 9}});
        put({{"id", 13}, {"name", "Shirt - S"}, {"sku", "SH-S"}, {"parent_id", 10}, {"is_active", false}});
        put({{"id", 20}, {"name", "Old Jacket"}, {"sku", "JK"}, {"is_active", false},
             {"barcodes", json::array{barcode("JACKET-BC")}}});
        put({{"id", 21}, {"name", "Old Jacket - XL"}, {"sku", "JK-XL"}, {"parent_id", 20}});
        put({{"id", 30}, {"name", "Tomatoes"}, {"sku", "00123"}, {"type", "weighted"}, {"sell_price", 60},
             {"category_id", 7}});
        put({{"id", 31}, {"name", "Zucchini"}, {"sku", "123"}, {"type", "weighted"}, {"sell_price", 20}});
        put({{"id", 40}, {"name", "Free Sample"}, {"sku", "00777"}, {"sell_price", 0}});

        setStock(10, 1, 100); // the group's own record is not shelf stock
        setStock(11, 1, 3);
        setStock(12, 1, 4);
        setStock(12, 2, 1.5);
        setStock(1, 1, 24);
        tx.commit();
        db->waitForWrites();
    }

    void put(json::object row) { db->putRow(LocalDb::products, row); }
    // The catalogue's count of changes, once every write made so far is told.
    qint64 changes()
    {
        db->waitForWrites();
        return catalog->changes().value();
    }
    void setStock(qint64 product, qint64 warehouse, double quantity)
    {
        db->put(LocalDb::stock, LocalDb::stockKey(product, warehouse), LocalDb::stockRecord(quantity));
    }

    QStringList names(const QList<Product> &products) const
    {
        QStringList out;
        for (const Product &p : products)
            out << p.name();
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<CatalogStore> catalog;
};

TEST_F(CatalogStoreTest, BrowsableListHoldsGroupsOnceAndOrphansOnTheirOwn)
{
    const QList<Product> all = await(catalog->products(100));
    EXPECT_EQ(names(all), (QStringList{"Apple Juice", "Free Sample", "Old Jacket - XL", "Shirt", "Tomatoes",
                                       "Zucchini"}));

    const Product &shirt = all[3];
    ASSERT_TRUE(shirt.isGroup());
    QStringList variants;
    for (const Product &v : shirt.variants())
        variants << v.name();
    EXPECT_EQ(variants, (QStringList{"Shirt - L", "Shirt - M"}));
    // The variants' stock summed per warehouse; the group's own record of 100 is replaced.
    EXPECT_DOUBLE_EQ(shirt.stockIn(1), 7);
    EXPECT_DOUBLE_EQ(shirt.stockIn(2), 1.5);
    EXPECT_DOUBLE_EQ(shirt.totalStock(), 8.5);
    EXPECT_TRUE(shirt.trackStock());
    EXPECT_DOUBLE_EQ(shirt.variants()[1].stockIn(2), 1.5);

    EXPECT_DOUBLE_EQ(all[0].stockIn(1), 24);
    EXPECT_TRUE(all[1].stock().empty());
}

struct CodeCase
{
    const char *code;
    ScaleMode mode;
    qint64 productId; // 0: no match
    double quantity;
    std::optional<double> price;
};

class CatalogFindByCode : public CatalogStoreTest, public ::testing::WithParamInterface<CodeCase>
{
};

TEST_P(CatalogFindByCode, ResolvesCodesBarcodesAndScaleLabels)
{
    const CodeCase &c = GetParam();
    const std::optional<CodeMatch> match = await(catalog->findByCode(QString::fromUtf8(c.code), c.mode));
    if (c.productId == 0) {
        EXPECT_FALSE(match.has_value()) << "matched " << match->product.id();
        return;
    }
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->product.id(), c.productId);
    EXPECT_DOUBLE_EQ(match->quantity, c.quantity);
    EXPECT_EQ(match->price, c.price);
}

constexpr auto W = ScaleMode::weight;
constexpr auto P = ScaleMode::price;

INSTANTIATE_TEST_SUITE_P(
    Codes, CatalogFindByCode,
    ::testing::Values(
        CodeCase{"6221000000011", W, 1, 1, std::nullopt},
        CodeCase{"6221000000028", W, 1, 12, 50.0}, // a pack of 12 at its own price
        CodeCase{"6221000000035", W, 1, 1, std::nullopt}, // a null multiplier is none: one unit
        CodeCase{"AJ-1", W, 1, 1, std::nullopt},
        CodeCase{"  aj-1 ", W, 1, 1, std::nullopt},
        CodeCase{"shirt-l-bc", W, 11, 1, std::nullopt}, // variants are found by their codes
        CodeCase{"SH", W, 10, 1, std::nullopt},
        CodeCase{"JK-XL", W, 21, 1, std::nullopt},
        CodeCase{"JACKET-BC", W, 0, 0, std::nullopt}, // an inactive product has no codes
        CodeCase{"SH-S", W, 0, 0, std::nullopt},
        // Arabic-Indic digits as a scanner on an Arabic layout types them.
        CodeCase{"\u0666\u0662\u0662\u0661\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0662\u0668", W, 1, 12, 50.0},
        // Scale labels: prefix 2, item 00123, value 02500. The first product in name order
        // whose code reads as 123 wins (Tomatoes before Zucchini).
        CodeCase{"2000123025007", W, 30, 2.5, std::nullopt},
        CodeCase{"2000123025007", P, 30, 0.417, 25.0},
        CodeCase{"\u06F2\u06F0\u06F0\u06F0\u06F1\u06F2\u06F3\u06F0\u06F2\u06F5\u06F0\u06F0\u06F7", W, 30, 2.5,
                 std::nullopt},
        CodeCase{"2000777025007", W, 40, 2.5, std::nullopt},
        CodeCase{"2000777025007", P, 0, 0, std::nullopt}, // sell price 0
        CodeCase{"2000123000007", W, 0, 0, std::nullopt},  // value 0
        CodeCase{"2099999025007", W, 0, 0, std::nullopt},  // no such item
        CodeCase{"nothing", W, 0, 0, std::nullopt}, CodeCase{"", W, 0, 0, std::nullopt}));

TEST_F(CatalogStoreTest, APriceLabelCostsExactlyItsAmount)
{
    // 25 at 60 a kilo is 0.417 kg, and 0.417 x 60 would be 25.02: the label's amount travels as
    // the price of that quantity, so the line charges the 25 printed on the label.
    const std::optional<CodeMatch> match = await(catalog->findByCode(QStringLiteral("2000123025007"), P));
    ASSERT_TRUE(match && match->price);
    EXPECT_DOUBLE_EQ(match->quantity, 0.417);
    const double unitPrice = *match->price / match->quantity;
    EXPECT_EQ(roundCents(match->quantity * unitPrice), 25.0);
    EXPECT_NE(roundCents(match->quantity * match->product.sellPrice()), 25.0);

    // A label worth less than a thousandth of a unit cannot be sold by quantity.
    put({{"id", 50}, {"name", "Saffron"}, {"sku", "00555"}, {"sell_price", 100000}});
    EXPECT_FALSE(await(catalog->findByCode(QStringLiteral("2000555000017"), P)).has_value());
}

TEST_F(CatalogStoreTest, TheScalePrefixIsTheStoresOwn)
{
    EXPECT_FALSE(await(catalog->findByCode(QStringLiteral("2000123025007"), W, QStringLiteral("21"))).has_value());
    const auto match = await(catalog->findByCode(QStringLiteral("2100123025007"), W, QStringLiteral("21")));
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->product.id(), 30);
}

TEST_F(CatalogStoreTest, LaterCodesReplaceEarlierOnes)
{
    // A variant's barcode reused by a browsable product, and a code shared by two browsable
    // products: the browsable product, and then the later name, wins.
    put({{"id", 60}, {"name", "Aardvark Socks"}, {"barcodes", json::array{barcode("SHIRT-L-BC"), barcode("DUP")}}});
    put({{"id", 61}, {"name", "Zebra Socks"}, {"barcodes", json::array{barcode("dup")}}});
    // A product's barcode wins over its own identical SKU entry.
    put({{"id", 62}, {"name", "Pack"}, {"sku", "PK"}, {"barcodes", json::array{barcode("pk", 6, 30)}}});
    // What a scan adds goes with the code that wins: a pack replaced by a single unit at the
    // product's price, and a pack by another pack.
    put({{"id", 63}, {"name", "Multi A"}, {"barcodes", json::array{barcode("MULTI", 4, 20)}}});
    put({{"id", 64}, {"name", "Multi B"}, {"barcodes", json::array{barcode("multi")}}});
    put({{"id", 65}, {"name", "Case A"}, {"barcodes", json::array{barcode("CASE", 6, 30)}}});
    put({{"id", 66}, {"name", "Case B"}, {"barcodes", json::array{barcode("case", 24, 100)}}});

    EXPECT_EQ(await(catalog->findByCode(QStringLiteral("SHIRT-L-BC")))->product.id(), 60);
    EXPECT_EQ(await(catalog->findByCode(QStringLiteral("DUP")))->product.id(), 61);
    const struct
    {
        const char *code;
        qint64 product;
        double quantity;
        std::optional<double> price;
    } wins[] = {{"PK", 62, 6, 30}, {"MULTI", 64, 1, std::nullopt}, {"CASE", 66, 24, 100}};
    for (const auto &w : wins) {
        SCOPED_TRACE(w.code);
        const std::optional<CodeMatch> match = await(catalog->findByCode(QString::fromLatin1(w.code)));
        ASSERT_TRUE(match);
        EXPECT_EQ(match->product.id(), w.product);
        EXPECT_DOUBLE_EQ(match->quantity, w.quantity);
        EXPECT_EQ(match->price, w.price);
    }
}

TEST_F(CatalogStoreTest, ProductQueriesFilterByCategoryNameAndCode)
{
    EXPECT_EQ(names(await(catalog->products(2))), (QStringList{"Apple Juice", "Free Sample"}));
    EXPECT_TRUE(await(catalog->products(0)).isEmpty());
    EXPECT_EQ(names(await(catalog->products(10, 9))), QStringList{"Shirt"});
    EXPECT_EQ(names(await(catalog->products(10, std::nullopt, QStringLiteral("  JUI ")))),
              QStringList{"Apple Juice"});
    EXPECT_EQ(names(await(catalog->products(10, 2, QStringLiteral("jacket")))), QStringList{});
    // A barcode finds its product though the name does not hold it.
    EXPECT_EQ(names(await(catalog->products(10, std::nullopt, QStringLiteral("6221000000028")))),
              QStringList{"Apple Juice"});
    // A variant's code is not its group's.
    EXPECT_TRUE(await(catalog->products(10, std::nullopt, QStringLiteral("SHIRT-L-BC"))).isEmpty());
}

TEST_F(CatalogStoreTest, MalformedStockRowsAreSkippedAndCounted)
{
    db->put(LocalDb::stock, QStringLiteral("abc:1"), LocalDb::stockRecord(5));
    db->put(LocalDb::stock, QStringLiteral("12"), LocalDb::stockRecord(5));
    db->put(LocalDb::stock, QStringLiteral("12:1:2"), LocalDb::stockRecord(5));
    db->put(LocalDb::stock, QStringLiteral("11:2"), json::value(5)); // not a map

    const auto index = await(catalog->index());
    EXPECT_EQ(index->skippedStockRows(), 4);
    EXPECT_EQ(await(catalog->findByCode(QStringLiteral("AJ-1")))->product.stockIn(1), 24);
    EXPECT_DOUBLE_EQ(index->browsable()[3].stockIn(1), 7);
}

TEST(CatalogStockOnlyStore, MalformedStockRowsAreCountedWithNoProductYet)
{
    // Stock records stored before any product.
    QTemporaryDir dir;
    auto db = LocalDb::open(dir.path());
    db->put(LocalDb::stock, QStringLiteral("abc:1"), LocalDb::stockRecord(5));
    db->put(LocalDb::stock, QStringLiteral("11:2"), json::value(5)); // not a map
    db->put(LocalDb::stock, LocalDb::stockKey(11, 1), LocalDb::stockRecord(5));

    CatalogStore catalog(*db);
    const auto index = await(catalog.index());
    EXPECT_TRUE(index->browsable().isEmpty());
    EXPECT_EQ(index->skippedStockRows(), 2);
}

TEST_F(CatalogStoreTest, NamesSortAsTheDatabaseSortsThem)
{
    // Byte order puts capitals first; a missing or null name comes first, numbers before texts.
    put({{"id", 80}, {"name", "apple"}});
    put({{"id", 81}, {"name", nullptr}});
    put({{"id", 82}, {"name", 42}});
    put({{"id", 83}});
    put({{"id", 84}, {"name", "\u0639\u0635\u064a\u0631"}});
    put({{"id", 85}, {"name", "Apple Juice"}}); // ties keep key order: after id 1

    FindOptions byName;
    byName.sortBy = "name";
    QList<qint64> expected;
    for (const auto &record : db->find(LocalDb::products, byName)) {
        const Product p(record.value);
        if (p.isActive() && (!p.parentId() || p.id() == 21))
            expected << p.id();
    }
    QList<qint64> listed;
    for (const Product &p : await(catalog->products(100)))
        listed << p.id();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.mid(0, 4), (QList<qint64>{81, 83, 82, 1}));
    EXPECT_EQ(listed.last(), 84);
}

TEST_F(CatalogStoreTest, SearchFindsNamesInAnyCaseAndTheCodedProductInItsPlace)
{
    put({{"id", 90}, {"name", "JUICE BOX"}, {"category_id", 2}});
    put({{"id", 91}, {"name", "Orange JUICE"}, {"category_id", 3}});
    put({{"id", 92}, {"name", "Cola"}, {"sku", "juice"}, {"category_id", 2}});
    put({{"id", 93}, {"name", "\u0639\u0635\u064a\u0631 Juice"}});

    const auto found = [&](qint64 limit, std::optional<qint64> category, const char *search) {
        QStringList out;
        for (const Product &p : await(catalog->products(limit, category, QString::fromUtf8(search))))
            out << p.name();
        return out;
    };
    const QStringList all{"Apple Juice", "Cola", "JUICE BOX", "Orange JUICE", "\u0639\u0635\u064a\u0631 Juice"};
    EXPECT_EQ(found(100, std::nullopt, "Juice"), all);
    EXPECT_EQ(found(2, std::nullopt, "juice"), all.mid(0, 2));
    EXPECT_EQ(found(100, 2, "JUICE"), (QStringList{"Apple Juice", "Cola", "JUICE BOX"}));
    EXPECT_EQ(found(100, std::nullopt, "\u0639\u0635\u064a"), QStringList{all.last()});
    // A text that would run from one name into the next is no match.
    const QString across = QStringLiteral("box") + QChar(u'\0') + QStringLiteral("orange");
    EXPECT_TRUE(await(catalog->products(100, std::nullopt, across)).isEmpty());
}

// The products and variants as maps, and the stock records left out, written out.
std::string writtenOut(const CatalogIndex &index)
{
    std::string out;
    for (const Product &product : index.browsable())
        out += Json::writeStd(product.json()) + "\n";
    out += "variants\n";
    for (const Product &product : index.variants())
        out += Json::writeStd(product.json()) + "\n";
    return out + "skipped " + std::to_string(index.skippedStockRows()) + "\n";
}

TEST(CatalogLargeBuild, ReadsASpreadCatalogueAsAWhole)
{
    // Enough products for the read to be spread over several threads and batches: the result
    // must not tell, and a failure on any thread fails the build.
    QTemporaryDir dir;
    auto db = LocalDb::open(dir.path());
    CatalogStore catalog(*db);
    constexpr int kProducts = 9000;
    {
        LocalDb::Transaction tx(*db);
        for (qint64 id = 1; id <= kProducts; ++id) {
            // Equal names far apart in the store keep their key order; a group's variants lie
            // in other batches than the group.
            const std::string name = id % 1000 == 1 ? "Same" : "Item " + std::to_string(100000 + (id * 7919) % kProducts);
            json::object row{{"id", id}, {"name", name}, {"sku", "S" + std::to_string(id)}, {"is_active", id % 10 != 0}};
            if (id == 4102 || id == 8203)
                row["parent_id"] = 2;
            db->putRow(LocalDb::products, row);
            db->put(LocalDb::stock, LocalDb::stockKey(id, 1), LocalDb::stockRecord(double(id)));
        }
        db->put(LocalDb::products, 4500, json::value("broken"));
        tx.commit();
    }
    EXPECT_THROW(await(catalog.index()), LocalDbTypeError);

    db->remove(LocalDb::products, 4500);
    const QList<Product> all = await(catalog.products(kProducts));
    ASSERT_EQ(all.size(), kProducts - kProducts / 10 - 2);
    for (qsizetype i = 1; i < all.size(); ++i) {
        ASSERT_LE(all[i - 1].name(), all[i].name());
        if (all[i - 1].name() == all[i].name()) {
            ASSERT_LT(all[i - 1].id(), all[i].id());
        }
    }
    EXPECT_EQ(all.last().id(), 8001);
    const std::optional<CodeMatch> match = await(catalog.findByCode(QStringLiteral("s8999")));
    ASSERT_TRUE(match.has_value());
    EXPECT_DOUBLE_EQ(match->product.stockIn(1), 8999);
    const Product group = await(catalog.findByCode(QStringLiteral("S2")))->product;
    ASSERT_EQ(group.variants().size(), 2);
    EXPECT_DOUBLE_EQ(group.stockIn(1), 4102 + 8203);

    // A sale of one variant: the same index as a full build over the stores.
    await(catalog.adjustStock(8203, 1, -3));
    EXPECT_DOUBLE_EQ(await(catalog.findByCode(QStringLiteral("S2")))->product.stockIn(1), 4102 + 8200);
    const CatalogIndex full = CatalogIndex::build(db->findText(LocalDb::products), db->findText(LocalDb::stock));
    EXPECT_EQ(writtenOut(*await(catalog.index())), writtenOut(full));
}

TEST(CatalogLargeBuild, StockReadInSlicesKeepsEachProductsWarehousesInStoreOrder)
{
    // A stock store read in several slices, with malformed records in every slice: each
    // product's stock holds its own warehouses in the store's key order (as text: "10" before
    // "2"), with its own quantities, and each malformed record is counted once. The same whether
    // the whole store is handed over at once or the store's own build hands it over batch by
    // batch while reading it (a product's records then fall on both sides of a batch's end).
    QTemporaryDir dir;
    auto db = LocalDb::open(dir.path());
    constexpr int kProducts = 5000;
    int malformed = 0;
    {
        LocalDb::Transaction tx(*db);
        for (qint64 id = 1; id <= kProducts; ++id) {
            db->putRow(LocalDb::products, json::object{{"id", id}, {"name", "Item " + std::to_string(id)}});
            for (const qint64 warehouse : {2, 10, 1})
                db->put(LocalDb::stock, LocalDb::stockKey(id, warehouse),
                        LocalDb::stockRecord(double(id * 100 + warehouse)));
            if (id % 400 == 0) {
                db->put(LocalDb::stock, QStringLiteral("%1:1:2").arg(id), LocalDb::stockRecord(1));
                db->put(LocalDb::stock, LocalDb::stockKey(id, 3), json::value(5)); // not a map
                malformed += 2;
            }
        }
        tx.commit();
    }

    const CatalogIndex whole = CatalogIndex::build(db->findText(LocalDb::products), db->findText(LocalDb::stock));
    CatalogStore catalog(*db);
    const std::shared_ptr<const CatalogIndex> batched = await(catalog.index());
    for (const CatalogIndex *index : {&whole, batched.get()}) {
        EXPECT_EQ(index->skippedStockRows(), malformed);
        ASSERT_EQ(index->browsable().size(), kProducts);
        for (const Product &product : index->browsable()) {
            std::string held;
            for (const auto &entry : product.stock())
                held += std::string(entry.key()) + "=" + Json::writeStd(entry.value()) + " ";
            const auto quantity = [&](int warehouse) {
                return Json::writeStd(json::value(double(product.id() * 100 + warehouse)));
            };
            ASSERT_EQ(held, "1=" + quantity(1) + " 10=" + quantity(10) + " 2=" + quantity(2) + " ") << product.id();
        }
    }
    EXPECT_EQ(writtenOut(*batched), writtenOut(whole));
}

TEST(CatalogLargeBuild, AStoreReadInManyBatchesGivesWhatItsTextsGiveWhole)
{
    // The store's own build hands its records over batch by batch, each batch's keys and texts
    // lying in memory that later batches use again once it is read: every product and stock
    // record comes out as the texts read whole give it. Texts of every length (odd ones put
    // the next text key on an odd place), names that need escaping or are not ASCII, warehouse
    // ids that are not ASCII.
    QTemporaryDir dir;
    auto db = LocalDb::open(dir.path());
    constexpr qint64 kProducts = 24000;
    {
        LocalDb::Transaction tx(*db);
        for (qint64 id = 1; id <= kProducts; ++id) {
            const std::string name = (id % 3 == 0 ? "\"عصير\" " : id % 3 == 1 ? "Tab\there \\ " : "Thé ")
                + std::to_string((id * 7919) % kProducts);
            db->putRow(LocalDb::products, json::object{{"id", id},
                                                       {"name", name},
                                                       {"sku", "S" + std::to_string(id)},
                                                       {"description", std::string(std::size_t(id % 37), 'x')}});
            db->put(LocalDb::stock, LocalDb::stockKey(id, 1), LocalDb::stockRecord(double(id % 11) + 0.5));
            if (id % 2 == 0)
                db->put(LocalDb::stock, QStringLiteral("%1:مخزن%2").arg(id).arg(id % 5),
                        json::object{{"quantity", id}, {"note", std::string(std::size_t(id % 5), 'n')}});
        }
        tx.commit();
    }

    CatalogStore catalog(*db);
    const std::shared_ptr<const CatalogIndex> batched = await(catalog.index());
    const CatalogIndex whole = CatalogIndex::build(db->findText(LocalDb::products), db->findText(LocalDb::stock));
    ASSERT_EQ(batched->browsable().size(), kProducts);
    EXPECT_EQ(batched->skippedStockRows(), 0);
    EXPECT_EQ(writtenOut(*batched), writtenOut(whole));
    const std::optional<CodeMatch> match = await(catalog.findByCode(QStringLiteral("S23998")));
    ASSERT_TRUE(match.has_value());
    EXPECT_DOUBLE_EQ(match->product.stockIn(1), 23998 % 11 + 0.5);
    const json::object stock = match->product.stock();
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(stock.begin()->key(), "1");
    EXPECT_EQ(std::next(stock.begin())->key(), "مخزن3");
    EXPECT_EQ(std::next(stock.begin())->value(), json::value(23998));
}

TEST(CatalogLargeBuild, EqualNamesKeepTheirKeyOrderWhereverTheNameOrderIsCut)
{
    // Enough products for the name order to be put together in several ranges side by side from
    // batches read apart, under few names, so that ranges begin amid runs of equal names: of
    // equal names the lower key comes first, as the database's sort gives them.
    constexpr qint64 kProducts = 30000;
    const std::string names[] = {"Tea", "Rice", "Milk", "tea", "Bread"};
    std::vector<StoredText<qint64>> products;
    std::vector<std::pair<std::string, qint64>> expected;
    for (qint64 id = 1; id <= kProducts; ++id) {
        const std::string &name = names[(id * 7 + id / 1000) % std::size(names)];
        products.push_back({id, QByteArray::fromStdString(Json::writeStd(json::object{{"id", id}, {"name", name}}))});
        expected.emplace_back(name, id);
    }
    std::sort(expected.begin(), expected.end());

    const CatalogIndex index = CatalogIndex::build(products, {});
    ASSERT_EQ(index.browsable().size(), kProducts);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(index.browsable()[qsizetype(i)].id(), expected[i].second) << "at " << i;
}

TEST(CatalogLargeBuild, GroupsSpreadOverTheWholeNameOrderKeepTheirVariantsInNameOrder)
{
    // Groups whose parents and variants lie far apart in name order, in a catalogue large
    // enough for the groups to be found slice by slice: each group lists its own variants in
    // name order, and the variants of an inactive parent are sold as products of their own.
    constexpr qint64 kProducts = 20000;
    const auto nameOf = [](qint64 id) { return "Item " + std::to_string(100000 + (id * 7919) % kProducts); };
    const auto parentOf = [](qint64 id) { return id % 50 >= 1 && id % 50 <= 3 ? id - id % 50 : 0; };
    std::vector<StoredText<qint64>> products;
    for (qint64 id = 1; id <= kProducts; ++id) {
        json::object row{{"id", id}, {"name", nameOf(id)}, {"is_active", id % 1000 != 0}};
        if (parentOf(id) > 0)
            row["parent_id"] = parentOf(id);
        products.push_back({id, QByteArray::fromStdString(Json::writeStd(row))});
    }

    const CatalogIndex index = CatalogIndex::build(products, {});
    qsizetype groups = 0;
    qsizetype orphans = 0;
    for (const Product &product : index.browsable()) {
        const qint64 id = product.id();
        if (parentOf(id) > 0) {
            ++orphans;
            EXPECT_EQ(parentOf(id) % 1000, 0) << id;
            continue;
        }
        if (id % 50 != 0)
            continue;
        ++groups;
        std::vector<std::string> expected{nameOf(id + 1), nameOf(id + 2), nameOf(id + 3)};
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> listed;
        for (const Product &variant : product.variants())
            listed.push_back(variant.name().toStdString());
        EXPECT_EQ(listed, expected) << id;
    }
    EXPECT_EQ(groups, kProducts / 50 - kProducts / 1000);
    EXPECT_EQ(orphans, 3 * (kProducts / 1000 - 1)); // the parent at 20000 has no variants
}

TEST_F(CatalogStoreTest, AProductOutlivesItsCatalogueAndItsCopiesChangeOnAnyThread)
{
    // What the till keeps of a product (a cart line, a draft) stays whole once the catalogue it
    // came from is let go, and copies of its map are made and changed on threads side by side.
    const Product juice = await(catalog->findByCode(QStringLiteral("AJ-1")))->product;
    const std::string asRead = Json::writeStd(juice.json());
    catalog.reset();
    CatalogWorkers::builds().waitForDone(); // where a catalogue let go of is freed

    std::vector<std::string> edited(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < edited.size(); ++t) {
        threads.emplace_back([&juice, &edited, t] {
            for (int round = 0; round < 300; ++round) {
                json::object copy = juice.json();
                copy["name"] = "Juice " + std::to_string(t);
                copy["barcodes"].as_array().push_back(barcode("EXTRA-BC"));
                edited[t] = Json::writeStd(copy);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(Json::writeStd(juice.json()), asRead);
    for (std::size_t t = 0; t < edited.size(); ++t) {
        json::object expected = Json::parseObject(QByteArray::fromStdString(asRead));
        expected["name"] = "Juice " + std::to_string(t);
        expected["barcodes"].as_array().push_back(barcode("EXTRA-BC"));
        EXPECT_EQ(edited[t], Json::writeStd(expected));
    }
}

TEST_F(CatalogStoreTest, AFailedBuildIsNotKeptForTheNextRead)
{
    // A record that is not a map fails the build. It is removed through another connection,
    // which tells this catalogue nothing: the next read must still build afresh.
    db->put(LocalDb::products, 99, json::value(5));
    EXPECT_THROW(await(catalog->index()), LocalDbError);
    EXPECT_THROW(await(catalog->findByCode(QStringLiteral("AJ-1"))), LocalDbError);

    const auto other = LocalDb::open(m_dir.path());
    other->remove(LocalDb::products, 99);
    other->waitForWrites();
    EXPECT_EQ(await(catalog->findByCode(QStringLiteral("AJ-1")))->product.id(), 1);
}

TEST_F(CatalogStoreTest, OnlyProductAndStockChangesRebuildTheIndex)
{
    const qint64 before = changes();
    const auto first = await(catalog->index());
    EXPECT_EQ(await(catalog->index()), first);
    await(catalog->findByCode(QStringLiteral("AJ-1")));
    await(catalog->products(60, std::nullopt, QStringLiteral("shi")));
    EXPECT_EQ(await(catalog->index()), first);

    db->putRow(LocalDb::categories, json::object{{"id", 1}, {"name", "Drinks"}});
    EXPECT_EQ(await(catalog->index()), first);
    EXPECT_EQ(changes(), before);

    setStock(1, 1, 20);
    EXPECT_EQ(changes(), before + 1);
    EXPECT_NE(await(catalog->index()), first);

    // One transaction of many writes is one change.
    {
        LocalDb::Transaction tx(*db);
        put({{"id", 70}, {"name", "Tea"}});
        put({{"id", 71}, {"name", "Coffee"}});
        tx.commit();
    }
    EXPECT_EQ(changes(), before + 2);
    EXPECT_EQ(await(catalog->products(100)).size(), 8);
}

TEST_F(CatalogStoreTest, StockReadsAndMovesTheLocalRecord)
{
    EXPECT_DOUBLE_EQ(await(catalog->stock(12, 2)), 1.5);
    EXPECT_DOUBLE_EQ(await(catalog->stock(12, 3)), 0);
    EXPECT_DOUBLE_EQ(await(catalog->stock(12, std::nullopt)), 0);

    await(catalog->adjustStock(12, 2, -2));
    await(catalog->adjustStock(30, 1, 0.75));
    EXPECT_DOUBLE_EQ(await(catalog->stock(12, 2)), -0.5);
    EXPECT_DOUBLE_EQ(await(catalog->stock(30, 1)), 0.75);
    // The index follows at once.
    EXPECT_DOUBLE_EQ(await(catalog->findByCode(QStringLiteral("SH")))->product.stockIn(2), -0.5);
}

// A scan after a sale is answered before the sold stock is taken in, but never with a stock
// figure that moved: each code reads as a catalogue built from nothing reads it, whether its
// product was sold, untouched, or the group or a sibling of a sold variant.
TEST_F(CatalogStoreTest, AScanAfterASaleReadsTheStockAsItStands)
{
    const std::pair<const char *, qint64> scans[] = {
        {"00123", 30}, {"SHIRT-L-BC", 11}, {"6221000000011", 1}, {"SH-M", 12}, {"SH", 10}, {"NO-SUCH-CODE", 0}};
    for (const auto &[code, id] : scans) {
        SCOPED_TRACE(code);
        await(catalog->index());
        // The sale: the juice and a variant of the shirt.
        await(catalog->adjustStock(1, 1, -1));
        await(catalog->adjustStock(12, 2, -0.25));
        const std::optional<CodeMatch> match = await(catalog->findByCode(QString::fromLatin1(code)));
        CatalogStore fresh(*db);
        const std::optional<CodeMatch> built = await(fresh.findByCode(QString::fromLatin1(code)));
        ASSERT_EQ(match.has_value(), id != 0);
        ASSERT_EQ(built.has_value(), id != 0);
        if (!match)
            continue;
        EXPECT_EQ(match->product.id(), id);
        const auto stockOf = [](const Product &product) {
            std::string text = Json::writeStd(json::value(product.stock()));
            for (const Product &variant : product.variants())
                text += Json::writeStd(json::value(variant.stock()));
            return text;
        };
        EXPECT_EQ(stockOf(match->product), stockOf(built->product));
    }
}

TEST_F(CatalogStoreTest, ProductIsTheRecordAsPulled)
{
    const std::optional<Product> shirt = await(catalog->product(10));
    ASSERT_TRUE(shirt.has_value());
    EXPECT_FALSE(shirt->isGroup());
    EXPECT_FALSE(shirt->trackStock());
    EXPECT_TRUE(shirt->stock().empty());
    EXPECT_FALSE(await(catalog->product(404)).has_value());
}

// The index keeps each product's map apart from the text it was read from: the record's entries
// in their stored order, nested maps and lists whole, and the stock store's figures under
// "stock" (where a record names "stock" itself, in that place).
TEST_F(CatalogStoreTest, AListedProductIsItsRecordInOrderWithTheStoresStock)
{
    put({{"name", "Dates Box"}, {"id", 50}, {"stock", {{"9", 99}}}, {"sku", "DT-1"},
         {"specs", {{"size", "1 kg"}, {"origin", "Siwa"}}}, {"barcodes", json::array{barcode("6221000000509", 6, 120)}},
         {"description", nullptr}});
    setStock(50, 1, 7);
    setStock(50, 3, 0.5);
    const std::shared_ptr<const CatalogIndex> index = await(catalog->index());

    const std::optional<CodeMatch> dates = index->findByCode(QStringLiteral("DT-1"));
    ASSERT_TRUE(dates.has_value());
    const json::object &map = dates->product.json();
    EXPECT_EQ(jsonKeys(map), QStringList({"name", "id", "stock", "sku", "specs", "barcodes", "description"}));
    EXPECT_EQ(Json::writeStd(map),
              Json::writeStd(json::object{{"name", "Dates Box"}, {"id", 50}, {"stock", {{"1", 7}, {"3", 0.5}}},
                                           {"sku", "DT-1"}, {"specs", {{"size", "1 kg"}, {"origin", "Siwa"}}},
                                           {"barcodes", json::array{barcode("6221000000509", 6, 120)}},
                                           {"description", nullptr}}));
    EXPECT_EQ(dates->product.optionLabel(), QStringLiteral("1 kg / Siwa"));

    // A record without a "stock" entry gets it last.
    const std::optional<CodeMatch> juice = index->findByCode(QStringLiteral("AJ-1"));
    ASSERT_TRUE(juice.has_value());
    EXPECT_EQ(jsonKeys(juice->product.json()),
              QStringList({"id", "name", "sku", "category_id", "sell_price", "barcodes", "stock"}));
    EXPECT_EQ(juice->product.stockIn(1), 24);
}

// Everything the getters of a product give, written out; a map's every key read one at a time.
std::string readings(const Product &p)
{
    const auto opt = [](const auto &value) {
        std::ostringstream out;
        if (value)
            out << *value;
        else
            out << "none";
        return out.str();
    };
    const auto text = [](const std::optional<QString> &value) { return value ? value->toStdString() : "none"; };
    std::ostringstream out;
    out << p.id() << "|" << p.name().toStdString() << "|" << text(p.sku()) << "|" << opt(p.categoryId()) << "|"
        << opt(p.parentId()) << "|" << p.isActive() << p.isFavorite() << p.allowNegative() << p.trackExpiry()
        << p.isWeighted() << p.trackStock() << "|" << p.sellPrice() << "|" << p.costPrice() << "|" << p.taxRate() << "|"
        << opt(p.wholesalePrice()) << "|" << opt(p.minPrice()) << "|" << opt(p.maxDiscountPercent()) << "|"
        << text(p.imageUrl()) << "|" << text(p.mainBarcode()) << "|" << Json::writeStd(json::value(p.specs())) << "|"
        << p.optionLabel().toStdString() << "|" << p.displayName().toStdString() << "|"
        << Json::writeStd(json::value(p.stock())) << "|" << p.stockIn(1) << "|" << p.stockIn(2) << "|"
        << p.stockIn(std::nullopt) << "|" << p.totalStock() << "|" << p.stockInBranch({1, 3}) << "|";
    for (const json::object &code : p.barcodes())
        out << Json::writeStd(json::value(code)) << ";";
    out << "|group " << p.isGroup() << " [";
    for (const Product &variant : p.variants())
        out << readings(variant) << ";";
    out << "]";
    return out.str();
}

// The index keeps its products in a form of its own and makes a product's map only when asked:
// what the getters read must be what they read from that map, whatever the record holds.
TEST_F(CatalogStoreTest, AListedProductReadsAsItsMapDoes)
{
    put({{"id", "60"}, {"name", "Odd Figures"}, {"sku", 6060}, {"sell_price", "12.5"}, {"cost_price", nullptr},
         {"tax_rate", "x"}, {"wholesale_price", "7"}, {"min_price", nullptr}, {"max_discount_percent", 10},
         {"type", "service"}, {"is_favorite", true}, {"track_stock", true}, {"category_id", "4"},
         {"image_url", "http://img.test/60.png"}, {"allow_negative", true}, {"track_expiry", 1},
         {"barcodes", json::array{json::object{{"barcode", 6221000000600}, {"multiplier", "6"}}, "junk"}}});
    // A record with a list of its own under "variants" (no group of the index).
    put({{"id", 61}, {"name", "Gift Set"}, {"sku", "GS"},
         {"variants", json::array{json::object{{"id", 611}, {"name", "Gift Set"}, {"specs", {{"box", "Red"}}}}}}});
    put({{"id", 62}, {"name", nullptr}, {"sku", "NN"}, {"specs", {{"size", 42}, {"wide", true}}},
         {"stock", {{"9", 99}}}});
    setStock(62, 2, 5);
    setStock(60, 1, 2);

    const std::shared_ptr<const CatalogIndex> index = await(catalog->index());
    QList<Product> all = index->browsable();
    all += index->variants();
    ASSERT_GE(all.size(), 12);
    for (const Product &product : all) {
        // Read before the map is made, so that the keys are read one by one.
        const std::string read = readings(product);
        const json::object &map = product.json();
        EXPECT_EQ(read, readings(Product(map))) << Json::writeStd(map);
        for (const json::key_value_pair &entry : map) {
            const std::string_view key(entry.key().data(), entry.key().size());
            const json::value *found = product.find(key);
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(Json::writeStd(*found), Json::writeStd(entry.value())) << key;
        }
        EXPECT_EQ(product.find("no_such_key"), nullptr);
        EXPECT_EQ(&product.json(), &map) << "the map is made once";
    }
}

// The index keeps a product's values in a compact form of its own: each kind of value the server
// may send must come back out exactly, in its place, and each stock record as the store holds it.
TEST_F(CatalogStoreTest, AListedProductKeepsEveryKindOfValueExactly)
{
    const std::string longText(300, 'x');
    const json::object record{
        {"id", 70},
        {"name", "\u0639\u0635\u064a\u0631 \u0645\u0627\u0646\u062c\u0648 \u0637\u0627\u0632\u062c \u0661\u0644"},
        {"sku", "MG-70"},
        {"zero", 0},
        {"negative", -1},
        {"smallest", std::numeric_limits<std::int64_t>::min()},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"beyond_signed", std::numeric_limits<std::uint64_t>::max()},
        {"fraction", -0.125},
        {"tiny", 5e-324},
        {"empty_text", ""},
        {"long_text", longText},
        {"flags", json::array{true, false, nullptr}},
        {"nested", json::object{{"list", json::array{1, json::array{}, json::object{}}}, {"", "empty key"}}},
        {"barcodes", json::array{barcode("MANGO-70", 6, 99.5), json::array{"not a map"}}}};
    put(record);
    db->put(LocalDb::stock, QStringLiteral("70:1"), json::object{{"quantity", "2.5"}});
    db->put(LocalDb::stock, QStringLiteral("70:2"), json::object{{"quantity", -3}});
    db->put(LocalDb::stock, QStringLiteral("70:3"), json::object{{"other", 1}});

    const std::shared_ptr<const CatalogIndex> index = await(catalog->index());
    const std::optional<CodeMatch> mango = index->findByCode(QStringLiteral("mango-70"));
    ASSERT_TRUE(mango.has_value());
    EXPECT_EQ(mango->quantity, 6);
    EXPECT_EQ(mango->price, 99.5);
    EXPECT_EQ(mango->product.name(), Json::qstr(record.at("name").get_string()));
    EXPECT_EQ(mango->product.stockIn(1), 2.5);
    EXPECT_EQ(mango->product.totalStock(), -0.5);

    json::object expected = record;
    expected["stock"] = json::object{{"1", "2.5"}, {"2", -3}, {"3", nullptr}};
    const json::object &map = mango->product.json();
    EXPECT_EQ(Json::writeStd(map), Json::writeStd(expected));
    for (const json::key_value_pair &entry : map) {
        const std::string_view key(entry.key().data(), entry.key().size());
        // The kind as well as the figure: 0 and 0.0, a signed and an unsigned number, differ.
        EXPECT_EQ(mango->product.value(key).get()->kind(), entry.value().kind()) << key;
    }
    EXPECT_TRUE(mango->product.value("no_such_key").absent());

    // Taken into the next index unchanged when only another product changes.
    put({{"id", 71}, {"name", "Other"}});
    const std::shared_ptr<const CatalogIndex> next = await(catalog->index());
    const std::optional<CodeMatch> again = next->findByCode(QStringLiteral("MANGO-70"));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->product.sameAs(mango->product));
    // And made anew with the stock alone changed.
    setStock(70, 2, 4);
    const std::shared_ptr<const CatalogIndex> moved = await(catalog->index());
    const std::optional<CodeMatch> restocked = moved->findByCode(QStringLiteral("MANGO-70"));
    ASSERT_TRUE(restocked.has_value());
    expected["stock"] = json::object{{"1", "2.5"}, {"2", 4}, {"3", nullptr}};
    EXPECT_EQ(Json::writeStd(restocked->product.json()), Json::writeStd(expected));
}

// Threads that ask a fresh catalogue's products for their maps at the same moment all get the
// same one map of each product, whole.
TEST(CatalogProductMaps, ThreadsAskingAtOnceGetOneMap)
{
    std::vector<StoredText<qint64>> records;
    std::vector<StoredText<QString>> stock;
    for (qint64 id = 1; id <= 600; ++id) {
        json::object row{{"id", id}, {"name", "Item " + std::to_string(id)}, {"sku", "S" + std::to_string(id)},
                         {"sell_price", double(id) / 4}, {"barcodes", json::array{barcode("BC")}}};
        if (id % 10 == 2)
            row["parent_id"] = id - 1; // the product before is a group of one
        records.push_back({id, Json::write(row)});
        stock.push_back({LocalDb::stockKey(id, 1), Json::write(LocalDb::stockRecord(double(id)))});
    }
    const CatalogIndex index = CatalogIndex::build(records, stock);
    QList<Product> all = index.browsable();
    all += index.variants();

    constexpr std::size_t kThreads = 4;
    std::vector<std::vector<const json::object *>> seen(kThreads);
    std::atomic<std::size_t> ready{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            // Half the threads from the front and half from the back, so that they meet.
            for (qsizetype i = 0; i < all.size(); ++i)
                seen[t].push_back(&all[t % 2 ? all.size() - 1 - i : i].json());
            if (t % 2)
                std::reverse(seen[t].begin(), seen[t].end());
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (std::size_t t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][std::size_t(i)], seen[0][std::size_t(i)]) << i;
        const Product &product = all[i];
        EXPECT_EQ(Json::writeStd(product.json()), Json::writeStd(Product(product.json()).json()));
        const std::size_t keys = 6 + (product.isGroup() ? 2 : 0) + (product.parentId() ? 1 : 0);
        EXPECT_EQ(product.json().size(), keys) << Json::writeStd(product.json());
    }
    // A group's map holds its variants' maps whole, the same as theirs.
    const Product group = index.code(QStringLiteral("S1"))->product;
    ASSERT_TRUE(group.isGroup());
    EXPECT_EQ(Json::writeStd(group.json().at("variants").at(0)), Json::writeStd(group.variants()[0].json()));
    EXPECT_DOUBLE_EQ(group.stockIn(1), 2);
}

TEST_F(CatalogStoreTest, LookupsAndContactsComeByName)
{
    db->putRow(LocalDb::brands, json::object{{"id", 1}, {"name", "Zest"}});
    db->putRow(LocalDb::brands, json::object{{"id", 2}, {"name", "Acme"}});
    const QList<json::object> brands = await(catalog->brands());
    ASSERT_EQ(brands.size(), 2);
    EXPECT_EQ(Json::text(brands[0], "name"), QStringLiteral("Acme"));
    EXPECT_TRUE(await(catalog->units()).isEmpty());

    db->putRow(LocalDb::contacts, json::object{{"id", 1}, {"name", "Samir"}, {"type", "customer"}, {"phone", "0100"}});
    db->putRow(LocalDb::contacts, json::object{{"id", 2}, {"name", "Basma"}, {"type", "both"}});
    db->putRow(LocalDb::contacts, json::object{{"id", 3}, {"name", "Nile Foods"}, {"type", "supplier"}});
    db->putRow(LocalDb::contacts, json::object{{"id", 4}, {"name", "Adel"}, {"type", "customer"}, {"phone", 1234}});

    const auto contactNames = [&](const char *search, const char *type) {
        QStringList out;
        for (const json::object &c : await(catalog->contacts(QString::fromUtf8(search), QString::fromUtf8(type))))
            out << Json::text(c, "name");
        return out;
    };
    EXPECT_EQ(contactNames("", "customer"), (QStringList{"Adel", "Basma", "Samir"}));
    EXPECT_EQ(contactNames("  ", "supplier"), (QStringList{"Basma", "Nile Foods"}));
    EXPECT_EQ(contactNames(" 010 ", "customer"), QStringList{"Samir"});
    EXPECT_EQ(contactNames("23", "customer"), QStringList{"Adel"});
    EXPECT_EQ(contactNames("samir", "customer"), QStringList{}); // letter case counts
}

TEST(CatalogCategoryIcons, KeysMapToGlyphsAndUnknownKeysToTheGenericOne)
{
    EXPECT_EQ(CatalogStore::categoryIconKeys().size(), 66);
    EXPECT_EQ(CatalogStore::categoryIconKeys().first(), QStringLiteral("category"));
    EXPECT_EQ(CatalogStore::categoryIconKeys().last(), QStringLiteral("other"));
    EXPECT_EQ(CatalogStore::categoryIcon(QStringLiteral("dairy")), QStringLiteral("egg_alt"));
    EXPECT_EQ(CatalogStore::categoryIcon(QStringLiteral("perfume")), QStringLiteral("water"));
    EXPECT_EQ(CatalogStore::categoryIcon(QStringLiteral("services")), QLatin1String(StoreProfile::kServicesIcon));

    const json::value known = "juice";
    const json::value unknown = "spaceships";
    const json::value number = 4;
    EXPECT_EQ(CatalogStore::categoryIcon(&known), QStringLiteral("emoji_food_beverage"));
    EXPECT_EQ(CatalogStore::categoryIcon(&unknown), QStringLiteral("category"));
    EXPECT_EQ(CatalogStore::categoryIcon(&number), QStringLiteral("category"));
    EXPECT_EQ(CatalogStore::categoryIcon(static_cast<const json::value *>(nullptr)), QStringLiteral("category"));
}

// Everything a reader can see of an index, written out: the products and variants as maps, the
// skipped stock rows, and what each code resolves to.
std::string describe(const CatalogIndex &index)
{
    static const char *const codes[] = {"6221000000011", "6221000000028", "6221000000035", "AJ-1",  "SH",
                                        "SH-L",          "SH-M",          "SHIRT-L-BC",    "JK-XL", "00123",
                                        "2000123025007", "2000777025007", "123",           "00777"};
    std::string out = writtenOut(index);
    for (const char *code : codes) {
        const std::optional<CodeMatch> match = index.findByCode(QString::fromLatin1(code));
        out += std::string(code) + " -> "
            + (match ? Json::writeStd(match->product.json()) + " x" + std::to_string(match->quantity) : "none") + "\n";
    }
    return out;
}

struct StockChange
{
    const char *name;
    std::function<void(LocalDb &, CatalogStore &)> apply;
};

void PrintTo(const StockChange &change, std::ostream *out)
{
    *out << change.name;
}

class CatalogStockOnly : public CatalogStoreTest, public ::testing::WithParamInterface<StockChange>
{
};

TEST_P(CatalogStockOnly, GivesTheIndexAFullBuildGives)
{
    const auto before = await(catalog->index());
    const qint64 changesBefore = changes();
    GetParam().apply(*db, *catalog);
    EXPECT_GT(changes(), changesBefore);

    const auto after = await(catalog->index());
    const CatalogIndex full = CatalogIndex::build(db->findText(LocalDb::products), db->findText(LocalDb::stock));
    EXPECT_EQ(describe(*after), describe(full));
    // No product was read again: one whose stock stayed is the very same map.
    ASSERT_EQ(before->browsable()[1].name(), "Free Sample");
    EXPECT_EQ(&after->browsable()[1].json(), &before->browsable()[1].json());
}

// After a change of the products, the records that did not change are not read again: their
// products are the previous index's own (with the stock made anew where it moved), and the index
// is the one a build from nothing gives.
TEST_F(CatalogStoreTest, AProductChangeSharesTheUnchangedProductsAndGivesTheIndexAFullBuildGives)
{
    const struct
    {
        const char *name;
        std::function<void()> apply;
    } changes[] = {
        {"a product renamed into another place",
         [&] { put({{"id", 31}, {"name", "Courgette"}, {"sku", "123"}, {"type", "weighted"}, {"sell_price", 20}}); }},
        {"a variant made inactive",
         [&] { put({{"id", 12}, {"name", "Shirt - M"}, {"sku", "SH-M"}, {"parent_id", 10}, {"is_active", false}}); }},
        {"a group's parent changed",
         [&] { put({{"id", 10}, {"name", "Shirts"}, {"sku", "SH"}, {"category_id", 9}, {"track_stock", false}}); }},
        {"a product and stock in one transaction",
         [&] {
             LocalDb::Transaction tx(*db);
             put({{"id", 40}, {"name", "Free Sample"}, {"sku", "00778"}, {"sell_price", 0}});
             setStock(1, 1, 30);
             setStock(11, 2, 6);
             tx.commit();
         }},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        const auto before = await(catalog->index());
        change.apply();
        const auto after = await(catalog->index());
        const CatalogIndex full = CatalogIndex::build(db->findText(LocalDb::products), db->findText(LocalDb::stock));
        EXPECT_EQ(describe(*after), describe(full));
        const auto named = [](const CatalogIndex &index, const QString &name) {
            for (const Product &product : index.browsable())
                if (product.name() == name)
                    return product;
            return Product();
        };
        const Product tomatoes = named(*after, QStringLiteral("Tomatoes"));
        ASSERT_EQ(tomatoes.name(), QStringLiteral("Tomatoes"));
        EXPECT_EQ(&tomatoes.json(), &named(*before, QStringLiteral("Tomatoes")).json());
    }
}

TEST_F(CatalogStoreTest, StockOfEveryKindAndAWarehouseNamedTwiceReadAsTheirRecordsSay)
{
    // A product's stock map is put together from what its records read to: a quantity of any
    // kind keeps it, one that is missing is null, and a warehouse named by two keys ("05:1"
    // comes before "5:1" in the store) keeps its first place and its last record. A build after
    // another product changed finds that stock as it was and keeps the very same product.
    const auto stockPut = [&](const char *key, json::object record) {
        db->put(LocalDb::stock, QString::fromLatin1(key), std::move(record));
    };
    {
        LocalDb::Transaction tx(*db);
        put({{"id", 5}, {"name", "Crate"}, {"sku", "CR"}});
        stockPut("05:1", LocalDb::stockRecord(7));
        stockPut("5:1", LocalDb::stockRecord(2));
        stockPut("5:2", {{"quantity", "12"}});
        stockPut("5:3", {{"quantity", json::array{1, 2.5}}});
        stockPut("5:4", {{"quantity", json::object{{"on_hand", 3}}}});
        stockPut("5:5", {{"quantity", -4}});
        stockPut("5:6", {{"quantity", std::numeric_limits<std::uint64_t>::max()}});
        stockPut("5:7", {{"note", "counted"}});
        tx.commit();
    }
    const json::object expected{{"1", LocalDb::stockRecord(2).at("quantity")},
                                {"2", "12"},
                                {"3", json::array{1, 2.5}},
                                {"4", json::object{{"on_hand", 3}}},
                                {"5", -4},
                                {"6", std::numeric_limits<std::uint64_t>::max()},
                                {"7", nullptr}};
    const Product before = await(catalog->findByCode(QStringLiteral("CR")))->product;
    EXPECT_EQ(Json::writeStd(before.stock()), Json::writeStd(expected));
    EXPECT_EQ(Json::writeStd(before.json().at("stock")), Json::writeStd(expected));

    put({{"id", 31}, {"name", "Courgette"}, {"sku", "123"}, {"type", "weighted"}, {"sell_price", 20}});
    const Product after = await(catalog->findByCode(QStringLiteral("CR")))->product;
    EXPECT_EQ(&after.json(), &before.json());
    const CatalogIndex full = CatalogIndex::build(db->findText(LocalDb::products), db->findText(LocalDb::stock));
    EXPECT_EQ(writtenOut(*await(catalog->index())), writtenOut(full));
}

void adjust(CatalogStore &catalog, qint64 product, qint64 warehouse, double delta)
{
    await(catalog.adjustStock(product, warehouse, delta));
}

void putStock(LocalDb &db, const char *key, double quantity)
{
    db.put(LocalDb::stock, QString::fromLatin1(key), LocalDb::stockRecord(quantity));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CatalogStockOnly,
    ::testing::Values(
        // A sale: a plain product, two variants of one group, an orphan with no record yet, weighed goods.
        StockChange{"OneSalesLines",
                    [](LocalDb &, CatalogStore &c) {
                        adjust(c, 1, 1, -2);
                        adjust(c, 11, 1, -1);
                        adjust(c, 12, 2, -0.5);
                        adjust(c, 21, 1, -1);
                        adjust(c, 30, 1, -0.75);
                    }},
        // "12:10" sorts between "12:1" and "12:2" in the store: the new entry takes that place.
        StockChange{"ANewWarehouseInItsPlace", [](LocalDb &, CatalogStore &c) { adjust(c, 12, 10, 3); }},
        StockChange{"TheSameRecordTwice",
                    [](LocalDb &, CatalogStore &c) {
                        adjust(c, 1, 1, -1);
                        adjust(c, 1, 1, -1);
                    }},
        // Records no shelf shows: a group's own, an inactive variant's, an inactive product's.
        StockChange{"RecordsNoProductShows",
                    [](LocalDb &, CatalogStore &c) {
                        adjust(c, 10, 1, 5);
                        adjust(c, 13, 1, 1);
                        adjust(c, 20, 1, 1);
                    }},
        StockChange{"APulledPage",
                    [](LocalDb &db, CatalogStore &) {
                        LocalDb::Transaction tx(db);
                        putStock(db, "1:1", 30);
                        putStock(db, "11:3", 2);
                        putStock(db, "x:1", 9); // skipped and counted
                        db.remove(LocalDb::stock, QStringLiteral("12:2"));
                        tx.commit();
                    }},
        StockChange{"ARecordRemoved",
                    [](LocalDb &db, CatalogStore &) { db.remove(LocalDb::stock, QStringLiteral("11:1")); }},
        // Its own write and another's in one transaction, told together.
        StockChange{"AnOwnWriteInsideATransaction",
                    [](LocalDb &db, CatalogStore &c) {
                        LocalDb::Transaction tx(db);
                        adjust(c, 11, 1, -3);
                        putStock(db, "1:2", 4);
                        tx.commit();
                    }}),
    [](const ::testing::TestParamInfo<StockChange> &info) { return std::string(info.param.name); });

// A pulled page of stock is taken in from its own records, as the database named them: the
// rest of the store is not read again. A record written behind the database's back (through
// another connection, which tells nobody) shows that: a whole-store read would take it in too.
// Pages of every size: a small one is taken in on the loop, a large one (past what the loop
// reads itself) by its keys on a worker; both leave the rest of the store unread.
TEST_F(CatalogStoreTest, APulledStockPageIsReadByItsKeysAlone)
{
    for (const int filler : {0, 300}) {
        SCOPED_TRACE(filler);
        await(catalog->index());
        {
            const std::unique_ptr<LocalDb> other = LocalDb::open(m_dir.path());
            other->put(LocalDb::stock, LocalDb::stockKey(1, 1), LocalDb::stockRecord(999));
        }
        {
            LocalDb::Transaction tx(*db);
            setStock(11, 1, 8);
            setStock(31, 2, 5);
            // Stock of products the catalogue does not hold, and one record removed.
            for (int id = 0; id < filler; ++id)
                setStock(1000 + id, 1, id);
            db->remove(LocalDb::stock, LocalDb::stockKey(12, 2));
            tx.commit();
        }
        const auto after = await(catalog->index());
        const auto named = [&](const QString &name) {
            for (const Product &product : after->browsable())
                if (product.name() == name)
                    return product;
            return Product();
        };
        EXPECT_DOUBLE_EQ(named("Shirt").stockIn(1), 12); // its variants' 8 and 4
        EXPECT_DOUBLE_EQ(named("Shirt").stockIn(2), 0);
        EXPECT_DOUBLE_EQ(named("Zucchini").stockIn(2), 5);
        EXPECT_DOUBLE_EQ(named("Apple Juice").stockIn(1), 24);
        EXPECT_EQ(after->skippedStockRows(), 0);
        setStock(1, 1, 24);
        setStock(12, 2, 1.5);
    }
}

// A page holding a record that is not a map, small or large: read by its keys it would be left
// out uncounted, so the whole store is read and the record counted as a full build counts it.
TEST_F(CatalogStoreTest, APageWithARecordThatIsNoMapIsCountedAsAFullBuildCountsIt)
{
    for (const int filler : {0, 300}) {
        SCOPED_TRACE(filler);
        await(catalog->index());
        {
            LocalDb::Transaction tx(*db);
            for (int id = 0; id < filler; ++id)
                setStock(1000 + id, 1, id);
            db->put(LocalDb::stock, LocalDb::stockKey(1, 1), json::value(5));
            tx.commit();
        }
        const auto after = await(catalog->index());
        EXPECT_EQ(after->skippedStockRows(), 1);
        EXPECT_DOUBLE_EQ(after->code(QStringLiteral("AJ-1"))->product.stockIn(1), 0);
        setStock(1, 1, 24);
    }
}

// A pool of one worker that the test keeps busy behind gates, so that a build waits in line
// until the test lets it go.
class HeldWorkers
{
public:
    HeldWorkers()
    {
        m_pool.setMaxThreadCount(1);
        hold();
    }
    ~HeldWorkers()
    {
        while (!m_gates.empty())
            openOne();
        m_pool.waitForDone();
    }

    QThreadPool *pool() { return &m_pool; }
    // Queues a gate behind whatever is queued now.
    void hold()
    {
        auto gate = std::make_shared<QSemaphore>();
        m_gates.push_back(gate);
        m_pool.start([gate] { gate->acquire(); });
    }
    void openOne()
    {
        m_gates.front()->release();
        m_gates.pop_front();
    }

private:
    QThreadPool m_pool;
    std::deque<std::shared_ptr<QSemaphore>> m_gates;
};

// A read started now and looked at later.
struct Read
{
    std::shared_ptr<const CatalogIndex> index;
    std::exception_ptr error;
    bool done = false;
};

QCoro::Task<> start(CatalogStore &catalog, Read &read)
{
    try {
        read.index = co_await catalog.index();
    } catch (...) {
        read.error = std::current_exception();
    }
    read.done = true;
}

bool finish(std::initializer_list<const Read *> reads)
{
    return QTest::qWaitFor([&] { return std::all_of(reads.begin(), reads.end(), [](const Read *r) { return r->done; }); },
                           5000);
}

TEST_F(CatalogStoreTest, ReadersDuringABuildGetThatBuildAndAChangeStartsAnother)
{
    HeldWorkers workers;
    CatalogStore held(*db, workers.pool());
    Read first, second, afterChange;
    start(held, first);
    start(held, second);
    EXPECT_FALSE(first.done) << "the build runs on a worker; readers wait for it without blocking";

    setStock(1, 1, 7);
    start(held, afterChange);
    workers.openOne();
    ASSERT_TRUE(finish({&first, &second, &afterChange}));
    ASSERT_TRUE(first.index && afterChange.index);
    EXPECT_EQ(first.index, second.index);
    EXPECT_NE(first.index, afterChange.index);
    EXPECT_DOUBLE_EQ(afterChange.index->code(QStringLiteral("AJ-1"))->product.stockIn(1), 7);
    // Until the next change every reader gets that last build.
    EXPECT_EQ(await(held.index()), afterChange.index);
}

TEST_F(CatalogStoreTest, AFailedBuildFailsOnlyItsOwnReaders)
{
    HeldWorkers workers;
    CatalogStore held(*db, workers.pool());
    db->put(LocalDb::products, 99, json::value(5)); // not a map: a build over it fails
    db->waitForWrites();
    Read failing, afterSale;
    start(held, failing);
    // The next gate is queued before the next build, so that the worker stops between them.
    workers.hold();
    // A sale during that build: the next build would take in just its stock, but has nothing
    // to start from once the first one fails, and reads everything itself.
    await(held.adjustStock(1, 1, -1));
    start(held, afterSale);

    workers.openOne(); // the first build runs and fails; the next gate holds the worker
    ASSERT_TRUE(finish({&failing}));
    EXPECT_TRUE(failing.error);
    EXPECT_FALSE(afterSale.done);

    // Mended behind the catalogue's back: no change is told.
    LocalDb::open(m_dir.path())->remove(LocalDb::products, 99);
    workers.openOne();
    ASSERT_TRUE(finish({&afterSale}));
    ASSERT_TRUE(afterSale.index) << "the failure stays with the build that met it";
    EXPECT_DOUBLE_EQ(afterSale.index->code(QStringLiteral("AJ-1"))->product.stockIn(1), 23);
    EXPECT_EQ(await(held.index()), afterSale.index);
}

// Each sale's build starts from the one before, often while that one still runs: a long line of
// them, the early ones long let go, still gives every reader the figures of its own sale.
TEST_F(CatalogStoreTest, ALongRunOfSalesGivesEachReaderItsOwnSale)
{
    constexpr int kSales = 200;
    std::vector<Read> reads(kSales);
    for (int sale = 0; sale < kSales; ++sale) {
        await(catalog->adjustStock(1, 1, -1));
        start(*catalog, reads[std::size_t(sale)]);
        // Now and then a reader waits for its build, so that the next starts from a finished one.
        if (sale % 7 == 0) {
            ASSERT_TRUE(finish({&reads[std::size_t(sale)]}));
        }
    }
    for (int sale = 0; sale < kSales; ++sale) {
        Read &read = reads[std::size_t(sale)];
        ASSERT_TRUE(finish({&read}));
        ASSERT_TRUE(read.index) << "sale " << sale;
        EXPECT_DOUBLE_EQ(read.index->code(QStringLiteral("AJ-1"))->product.stockIn(1), 24 - (sale + 1)) << "sale " << sale;
    }
}

} // namespace
