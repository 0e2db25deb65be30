/*
 * Checks the rules behind the products list with no server, database or widget: how a segment or
 * sort choice becomes filters, which stock figure a cell shows, the margin and the exported row.
 * Products are parsed from short JSON texts that hold just the fields a case is about, so the
 * defaults for absent fields are tested along the way.
 */
#include "features/products/data/products_list_rules.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

using namespace ProductsListRules;

namespace {

Product productOf(const char *text)
{
    return Product(Json::parseObject(QByteArray(text)));
}

} // namespace

TEST(ProductsListRules, ASegmentSetsOrRemovesItsThreeFiltersTogether)
{
    struct Case
    {
        const char *segment;
        const char *expected;
    };
    // Each result names all three filters, with null for those not chosen, so moving from one
    // segment to another leaves none of them unsaid. The inactive segment is is_active false, not
    // a filter of its own.
    for (const Case c : {Case{"all", R"({"low_stock":null,"favorites":null,"is_active":null})"},
                         Case{"low_stock", R"({"low_stock":true,"favorites":null,"is_active":null})"},
                         Case{"favorites", R"({"low_stock":null,"favorites":true,"is_active":null})"},
                         Case{"inactive", R"({"low_stock":null,"favorites":null,"is_active":false})"}}) {
        SCOPED_TRACE(c.segment);
        EXPECT_EQ(json::value(segmentFilters(QString::fromLatin1(c.segment))), Json::parse(QByteArray(c.expected)));
    }
}

TEST(ProductsListRules, ASortValueSplitsIntoSortAndDirection)
{
    EXPECT_EQ(sortFilters(QStringLiteral("sell_price:desc")), (json::object{{"sort", "sell_price"}, {"dir", "desc"}}));
    EXPECT_EQ(sortFilters(QStringLiteral("created_at:asc")), (json::object{{"sort", "created_at"}, {"dir", "asc"}}));
    EXPECT_EQ(sortValues().size(), 5);
}

TEST(ProductsListRules, TheStockCellRule)
{
    struct Case
    {
        const char *what;
        const char *product;
        QList<qint64> branch;
        bool infinite;
        double quantity;
        bool low;
    };
    // The list holds the ids of the branch's warehouses. With {1}, stock 5 and 7 gives 5; with
    // none, 2 and 2 give 4. The group adds 2 and 4 from warehouse 1, leaves out the 9 in warehouse
    // 2, and 6 at level 6 is low although the group itself does not track stock.
    const QList<Case> cases = {
        {"a service keeps no stock", R"({"type":"service","stock":{"1":4}})", {1}, true, 0, false},
        {"above the level", R"({"reorder_level":3,"stock":{"1":5,"2":7}})", {1}, false, 5, false},
        {"at the level is low", R"({"reorder_level":5,"stock":{"1":5,"2":7}})", {1}, false, 5, true},
        {"a missing level counts as 0", R"({"stock":{"1":0}})", {1}, false, 0, true},
        {"no warehouse in the branch: all of them", R"({"reorder_level":3,"stock":{"1":2,"2":2}})", {}, false, 4, false},
        {"a group sums its variants in the branch",
         R"({"reorder_level":6,"track_stock":false,"variants":[{"stock":{"1":2,"2":9}},{"stock":{"1":4}}]})", {1}, false,
         6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const StockFigure figure = stockFigure(productOf(c.product), c.branch);
        EXPECT_EQ(figure.infinite, c.infinite);
        // With infinite stock the quantity and the low flag are not compared.
        if (!c.infinite) {
            EXPECT_DOUBLE_EQ(figure.quantity, c.quantity);
            EXPECT_EQ(figure.low, c.low);
        }
    }
}

TEST(ProductsListRules, MarginOfTheSellingPrice)
{
    // The margin is a share of the selling price: (120 - 100) / 120 is 16.7 percent, where a share
    // of the cost would be 20.
    EXPECT_EQ(QString::number(*marginPercent(productOf(R"({"sell_price":120,"cost_price":100})")), 'f', 1), "16.7");
    // A price given as text is read as a number, and selling below cost gives a negative margin:
    // (80 - 100) / 80 is -25 percent.
    EXPECT_LT(*marginPercent(productOf(R"({"sell_price":"80","cost_price":100})")), 0);
    // A selling price of 0 cannot be divided by, so there is no margin at all.
    EXPECT_FALSE(marginPercent(productOf(R"({"sell_price":0,"cost_price":100})")));
}

TEST(ProductsListRules, AnExportedRowHoldsTheTenValuesAsTheirKinds)
{
    const ExcelRow full = exportRow(productOf(
        R"({"name":"Tee","specs":{"size":"M"},"barcodes":[{"barcode":"6221"},{"barcode":"7"}],"sku":"T-1",
            "cost_price":"10.5","sell_price":20,"wholesale_price":15,"reorder_level":2,"stock":{"1":5,"2":2.5}})"));
    // Fatal, because the lines below index up to 9. Their std::get calls throw when a cell is of
    // another kind, so the kinds are checked with the values.
    ASSERT_EQ(full.size(), 10u);
    EXPECT_EQ(std::get<QString>(full[0]), "Tee - M");
    EXPECT_EQ(std::get<QString>(full[1]), "6221");
    EXPECT_EQ(std::get<QString>(full[2]), "T-1");
    EXPECT_EQ(std::get<QString>(full[3]), "");
    EXPECT_EQ(std::get<QString>(full[4]), "");
    EXPECT_EQ(std::get<ExcelMoney>(full[5]).amount, 10.5);
    EXPECT_EQ(std::get<ExcelMoney>(full[6]).amount, 20);
    EXPECT_EQ(std::get<ExcelMoney>(full[7]).amount, 15);
    EXPECT_EQ(std::get<ExcelQuantity>(full[8]).amount, 2);
    EXPECT_EQ(std::get<ExcelQuantity>(full[9]).amount, 7.5);

    const ExcelRow bare = exportRow(productOf(R"({"name":"Bag","wholesale_price":null})"));
    EXPECT_EQ(std::get<QString>(bare[1]), "");
    EXPECT_EQ(std::get<QString>(bare[2]), "");
    // A null wholesale price leaves the cell empty rather than 0, while stock that is absent is
    // exported as the quantity 0.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(bare[7]));
    EXPECT_EQ(std::get<ExcelQuantity>(bare[9]).amount, 0);
}
