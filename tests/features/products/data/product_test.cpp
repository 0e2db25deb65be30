/*
 * Parses small JSON records into products and checks what their getters answer when a field is
 * missing, null, of another type or badly formed. The cases share no state, only the helper that
 * turns a literal into a product, so their order does not matter. Together they fix which bad
 * values fall back to a default and which stay unset.
 */
#include "features/products/data/product.h"

#include <gtest/gtest.h>

namespace {

Product productOf(const char *text)
{
    return Product(Json::parseObject(QByteArray(text)));
}

} // namespace

TEST(Product, TypeDecidesWeighingAndStockTracking)
{
    // A service tracks no stock even when its record says track_stock is true.
    struct Case { const char *map; bool weighted; bool tracksStock; };
    const Case cases[] = {
        {"{}", false, true},
        {R"({"type":"weighted"})", true, true},
        {R"({"type":"service","track_stock":true})", false, false},
        {R"({"track_stock":false})", false, false},
        {R"({"track_stock":"false"})", false, true}, // only a real false switches tracking off
        {R"({"type":null})", false, true},
    };
    for (const Case &c : cases) {
        const Product p = productOf(c.map);
        EXPECT_EQ(p.isWeighted(), c.weighted) << c.map;
        EXPECT_EQ(p.trackStock(), c.tracksStock) << c.map;
    }
}

TEST(Product, TolerantNumbersAndFlags)
{
    const Product p = productOf(R"({"id":"42","sell_price":"12.5","cost_price":null,"tax_rate":"abc",
        "min_price":null,"wholesale_price":"12.5","max_discount_percent":"x","category_id":7.9,
        "is_active":0,"is_favorite":"true","allow_negative":true})");
    EXPECT_EQ(p.id(), 42);
    EXPECT_EQ(p.sellPrice(), 12.5);
    EXPECT_EQ(p.costPrice(), 0);
    EXPECT_EQ(p.taxRate(), 0);
    // Null leaves an optional price unset, while the null cost above reads as 0.
    EXPECT_EQ(p.minPrice(), std::nullopt);
    EXPECT_EQ(p.wholesalePrice(), 12.5);
    // Text that is no number gives 0 here, not an unset value.
    EXPECT_EQ(p.maxDiscountPercent(), 0.0);
    EXPECT_EQ(p.categoryId(), 7);
    EXPECT_EQ(p.parentId(), std::nullopt);
    // The number 0 is not a JSON false, so the product stays active; likewise the text "true" does
    // not make a favourite.
    EXPECT_TRUE(p.isActive());
    EXPECT_FALSE(p.isFavorite());
    EXPECT_TRUE(p.allowNegative());
    // A fraction written as text gives 0, but the JSON number 7.9 is cut to 7.
    EXPECT_EQ(productOf(R"({"id":"2.5"})").id(), 0);
    EXPECT_EQ(productOf(R"({"id":7.9})").id(), 7);
}

TEST(Product, StockPerWarehouse)
{
    const Product p = productOf(R"({"stock":{"3":"4.5","5":2,"9":"n/a"}})");
    EXPECT_EQ(p.stockIn(3), 4.5);
    EXPECT_EQ(p.stockIn(4), 0);
    EXPECT_EQ(p.stockIn(std::nullopt), 0);
    // 4.5 + 2, with the unreadable "n/a" adding nothing.
    EXPECT_EQ(p.totalStock(), 6.5);
    // An empty set of warehouses means all of them, not none.
    EXPECT_EQ(p.stockInBranch({}), 6.5);
    EXPECT_EQ(p.stockInBranch({5, 4}), 2);
    EXPECT_EQ(productOf(R"({"stock":[1,2]})").totalStock(), 0);
}

TEST(Product, DisplayNameShowsOptionsOnce)
{
    // Options follow the record's order, size before colour; empty and null ones are left out, and
    // a name already ending in them is not extended.
    struct Case { const char *map; const char *display; };
    const Case cases[] = {
        {R"({"name":"Shirt","specs":{"size":"L","colour":"Red"}})", "Shirt - L / Red"},
        {R"({"name":"Shirt - L / Red","specs":{"size":"L","colour":"Red"}})", "Shirt - L / Red"},
        {R"({"name":"Shirt","specs":{"size":"","colour":null}})", "Shirt"},
        {R"({"name":"Shoe","specs":{"size":42,"colour":""}})", "Shoe - 42"},
        {R"({"specs":"L"})", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(productOf(c.map).displayName(), QString::fromUtf8(c.display)) << c.map;
}

TEST(Product, CodesAndVariants)
{
    const Product group = productOf(R"({"barcodes":[{"barcode":"622"},"junk"],"variants":[{"id":1},{"id":2}]})");
    EXPECT_EQ(group.mainBarcode(), QStringLiteral("622"));
    EXPECT_EQ(group.barcodes().size(), 2);
    // The malformed entry keeps its place as an empty object, so positions still match the record.
    EXPECT_TRUE(group.barcodes()[1].empty());
    EXPECT_TRUE(group.isGroup());
    EXPECT_EQ(group.variants()[1].id(), 2);
    EXPECT_FALSE(productOf(R"({"variants":[]})").isGroup());
    EXPECT_EQ(productOf("{}").mainBarcode(), std::nullopt);
}
