/*
 * Checks how Product answers questions about the JSON map it wraps. Each test builds products from
 * short JSON texts and compares the getters, with stress on input that is missing, null or of the
 * wrong kind: numbers are read from text as well, flags count only as exact booleans, and a list
 * or map of the wrong shape reads as empty. Other tests cover groups with their variants, and that
 * the map itself is kept as it came.
 */
#include "features/products/data/product.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace {

Product product(const char *jsonText)
{
    return Product(Json::parseObject(QByteArray(jsonText)));
}


} // namespace

// Weighing depends on the type alone. Stock is tracked unless the type is service or track_stock
// is exactly false, so a weighted product with tracking off is still weighted.
TEST(Product, TypeDecidesWeighingAndStockTracking)
{
    struct Case { const char *json; bool weighted; bool tracks; };
    const Case cases[] = {
        {R"({})", false, true},                                      // no type: standard
        {R"({"type":null})", false, true},
        {R"({"type":"weighted"})", true, true},
        {R"({"type":"service"})", false, false},
        {R"({"type":"service","track_stock":true})", false, false},  // a service never tracks
        {R"({"type":"standard","track_stock":false})", false, false},
        {R"({"type":"weighted","track_stock":false})", true, false},
        {R"({"track_stock":0})", false, true},                       // only exactly false turns it off
        {R"({"track_stock":"false"})", false, true},
    };
    for (const Case &c : cases) {
        const Product p = product(c.json);
        EXPECT_EQ(p.isWeighted(), c.weighted) << c.json;
        EXPECT_EQ(p.trackStock(), c.tracks) << c.json;
    }
}

// Each flag has a resting value that only the exact opposite boolean changes: is_active rests at
// true, the other three at false. So 0 leaves a product active, and 1 does not make it a
// favourite.
TEST(Product, FlagsNeedExactBooleans)
{
    const Product defaults = product(R"({})");
    EXPECT_TRUE(defaults.isActive());
    EXPECT_FALSE(defaults.isFavorite());
    EXPECT_FALSE(defaults.allowNegative());
    EXPECT_FALSE(defaults.trackExpiry());

    const Product loose = product(R"({"is_active":0,"is_favorite":1,"allow_negative":"true","track_expiry":null})");
    EXPECT_TRUE(loose.isActive());
    EXPECT_FALSE(loose.isFavorite());
    EXPECT_FALSE(loose.allowNegative());
    EXPECT_FALSE(loose.trackExpiry());

    const Product exact = product(R"({"is_active":false,"is_favorite":true,"allow_negative":true,"track_expiry":true})");
    EXPECT_FALSE(exact.isActive());
    EXPECT_TRUE(exact.isFavorite());
    EXPECT_TRUE(exact.allowNegative());
    EXPECT_TRUE(exact.trackExpiry());
}

TEST(Product, NumbersAreReadTolerantly)
{
    const Product p = product(R"({"id":"42","sell_price":"12.5","cost_price":null,"tax_rate":14,
        "min_price":null,"wholesale_price":"12.5","max_discount_percent":"lots",
        "category_id":"7","parent_id":null})");
    EXPECT_EQ(p.id(), 42);
    EXPECT_DOUBLE_EQ(p.sellPrice(), 12.5);
    // A null cost reads as 0, but a null minimum price below reads as none: the optional getters
    // keep "not set" apart from zero.
    EXPECT_DOUBLE_EQ(p.costPrice(), 0);
    EXPECT_DOUBLE_EQ(p.taxRate(), 14);
    EXPECT_EQ(p.minPrice(), std::nullopt);
    EXPECT_EQ(p.wholesalePrice(), 12.5);
    EXPECT_EQ(p.maxDiscountPercent(), 0.0); // present but not a number: 0, not none
    EXPECT_EQ(p.categoryId(), 7);
    EXPECT_EQ(p.parentId(), std::nullopt);

    const Product bare = product(R"({"id":7.9})");
    // The fraction is cut off, not rounded: 7.9 gives 7.
    EXPECT_EQ(bare.id(), 7);
    EXPECT_EQ(bare.wholesalePrice(), std::nullopt);
    EXPECT_EQ(bare.categoryId(), std::nullopt);
    // A missing name is an empty string, while a missing SKU or image is none.
    EXPECT_EQ(bare.name(), QString());
    EXPECT_EQ(bare.sku(), std::nullopt);
    EXPECT_EQ(bare.imageUrl(), std::nullopt);
}

TEST(Product, StockByWarehouse)
{
    const Product p = product(R"({"stock":{"3":"4.5","7":2,"9":"bad"}})");
    EXPECT_DOUBLE_EQ(p.stockIn(3), 4.5);
    EXPECT_DOUBLE_EQ(p.stockIn(7), 2);
    // A warehouse without an entry holds 0, and so does asking for no warehouse at all.
    EXPECT_DOUBLE_EQ(p.stockIn(5), 0);
    EXPECT_DOUBLE_EQ(p.stockIn(std::nullopt), 0);
    // 4.5 + 2 + 0, as the unreadable entry for warehouse 9 counts as 0.
    EXPECT_DOUBLE_EQ(p.totalStock(), 6.5);
    // An empty list of warehouses means all of them, not none.
    EXPECT_DOUBLE_EQ(p.stockInBranch({}), p.totalStock());
    // Warehouse 5 is unknown and adds nothing to the 4.5 of warehouse 3.
    EXPECT_DOUBLE_EQ(p.stockInBranch({3, 5}), 4.5);
    EXPECT_DOUBLE_EQ(p.stockInBranch({3, 7}), 6.5);

    const Product none = product(R"({"stock":[1,2]})"); // not a map: no stock anywhere
    EXPECT_DOUBLE_EQ(none.totalStock(), 0);
    EXPECT_TRUE(none.stock().empty());
}

// The label joins the values of the specs in their order, whatever the keys are, so 42 and true
// give "42 / true". Null and empty values are skipped. A name that already carries the label is
// not given it a second time.
TEST(Product, DisplayNameAddsTheOptionsOnce)
{
    struct Case { const char *json; const char *option; const char *display; };
    const Case cases[] = {
        {R"({"name":"Shirt","specs":{"size":"L","colour":"Red"}})", "L / Red", "Shirt - L / Red"},
        {R"({"name":"Shirt - L / Red","specs":{"size":"L","colour":"Red"}})", "L / Red", "Shirt - L / Red"},
        {R"({"name":"Shirt","specs":{"size":"","colour":""}})", "", "Shirt"},
        {R"({"name":"Shirt","specs":{"size":null,"colour":"Red"}})", "Red", "Shirt - Red"},
        {R"({"name":"Shoe","specs":{"size":42,"wide":true}})", "42 / true", "Shoe - 42 / true"},
        {R"({"name":"Shirt","specs":"L"})", "", "Shirt"},
        {R"({"name":"Shirt"})", "", "Shirt"},
    };
    for (const Case &c : cases) {
        const Product p = product(c.json);
        EXPECT_EQ(p.optionLabel(), u8(c.option)) << c.json;
        EXPECT_EQ(p.displayName(), u8(c.display)) << c.json;
    }
}

TEST(Product, GroupsAndVariants)
{
    const Product group = product(R"({"id":1,"name":"Shirt","variants":[
        {"id":11,"parent_id":1,"name":"Shirt","specs":{"size":"M"},"sell_price":100},
        {"id":12,"parent_id":"1","name":"Shirt","specs":{"size":"L"}},
        "junk"]})");
    EXPECT_TRUE(group.isGroup());
    const QList<Product> variants = group.variants();
    // The text "junk" still takes a place in the list, as a product with an empty map, so
    // positions match the delivered list.
    ASSERT_EQ(variants.size(), 3);
    EXPECT_EQ(variants[0].id(), 11);
    EXPECT_EQ(variants[0].parentId(), 1);
    EXPECT_EQ(variants[0].displayName(), u8("Shirt - M"));
    EXPECT_DOUBLE_EQ(variants[0].sellPrice(), 100);
    // The parent id came as the text "1" here and as a number in the first variant; both read as
    // 1.
    EXPECT_EQ(variants[1].parentId(), 1);
    EXPECT_TRUE(variants[2].json().empty());
    EXPECT_FALSE(variants[0].isGroup());

    // A product is a group only if variants is a list with entries: an empty list, a missing key,
    // null or a map does not make one.
    for (const char *single : {R"({"variants":[]})", R"({})", R"({"variants":null})", R"({"variants":{}})"})
        EXPECT_FALSE(product(single).isGroup()) << single;
}

TEST(Product, VariantsOutliveTheirGroup)
{
    QList<Product> variants;
    {
        const Product group = product(R"({"variants":[{"name":"Cap","specs":{"colour":"Blue"}}]})");
        // The group is destroyed at the closing brace, so the variants must keep their data alive
        // themselves; the name is read only after that.
        variants = group.variants();
    }
    ASSERT_EQ(variants.size(), 1);
    EXPECT_EQ(variants[0].displayName(), u8("Cap - Blue"));
}

TEST(Product, Barcodes)
{
    const Product p = product(R"({"barcodes":[{"barcode":"6221234567890","multiplier":1},
        {"barcode":"6221234567906","multiplier":12,"price":100,"label":"Box"},7]})");
    const QList<json::object> codes = p.barcodes();
    // The stray 7 is kept as an empty map, so the count stays 3.
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(Json::text(codes[1], ProductKey::label), u8("Box"));
    EXPECT_TRUE(codes[2].empty());
    // The main barcode is that of the first entry, not of the box of 12.
    EXPECT_EQ(p.mainBarcode(), u8("6221234567890"));

    EXPECT_EQ(product(R"({"barcodes":[]})").mainBarcode(), std::nullopt);
    EXPECT_EQ(product(R"({})").mainBarcode(), std::nullopt);
    EXPECT_TRUE(product(R"({"barcodes":"6221234567890"})").barcodes().isEmpty());
    // A barcode delivered as a number is read as its digits.
    EXPECT_EQ(product(R"({"barcodes":[{"barcode":12345}]})").mainBarcode(), u8("12345"));
}

// Written back, the text must match byte for byte: zeta stays before alpha and b before a, so the
// keys are not sorted at any level.
TEST(Product, KeepsTheMapAsDelivered)
{
    const QByteArray text = R"({"name":"Tea","zeta":1,"alpha":{"b":2,"a":1},"sku":"T-1"})";
    const Product p(Json::parse(text));
    EXPECT_EQ(Json::write(p.json()), text);
    EXPECT_EQ(p.sku(), u8("T-1"));
    // A value that is not a map gives an empty product, the same as the default constructor.
    EXPECT_TRUE(Product(json::value(5)).json().empty());
    EXPECT_TRUE(Product().json().empty());
}
