/*
 * Checks the rules behind the variant picker without any widgets: how variants are laid out as a
 * table or a list, how much stock is left, which typed quantities become picks, and how wide the
 * dialog gets. The variants are built as JSON and read back through a parent Product, so the rules
 * see them as a product hands them out. Rows, columns and picks are compared as ordered lists,
 * which makes their order part of what is tested.
 */
#include "features/products/data/variant_choice.h"

#include <gtest/gtest.h>

namespace {

// Two pieces in warehouse 1 and three in warehouse 2, five in all.
json::object variant(qint64 id, json::object specs, json::object extra = {})
{
    json::object map{{"id", id}, {"specs", std::move(specs)}, {"stock", json::object{{"1", 2}, {"2", 3}}}};
    // Assigning by key adds a field or replaces a default, so a test can override the stock as
    // well.
    for (const auto &entry : extra)
        map[entry.key()] = entry.value();
    return map;
}

QList<Product> variantsOf(json::array list)
{
    return Product(json::object{{"id", 1}, {"name", "Tee"}, {"variants", std::move(list)}}).variants();
}

TEST(VariantAxes, ColoursMakeTheRowsOfATwoOptionTable)
{
    // The size is written before the colour in these specs, yet the colours must still become the
    // rows. Variants 4 and 5 are both blue M and compete for one cell.
    const QList<Product> variants = variantsOf({variant(2, {{"size", "M"}, {"color", "Red"}}),
                                                variant(3, {{"size", "L"}, {"color", "Red"}}),
                                                variant(4, {{"size", "M"}, {"color", "Blue"}}),
                                                variant(5, {{"size", "M"}, {"color", "Blue"}})});
    const VariantAxes axes = VariantAxes::of(variants);
    EXPECT_EQ(axes.rows, (QStringList{"Red", "Blue"}));
    EXPECT_EQ(axes.columns, (QStringList{"M", "L"}));
    EXPECT_FALSE(axes.cells.contains(VariantAxes::key("Blue", "L"))) << "an empty place in the table";
    EXPECT_EQ(axes.cells.value(VariantAxes::key("Blue", "M")).id(), 5) << "a later variant of a pair wins";
}

TEST(VariantAxes, WhichLayout)
{
    // Empty rows and columns together mean that the variants are shown as a list.
    struct Case
    {
        const char *what;
        json::array variants;
        QStringList rows;
        QStringList columns;
    };
    const Case cases[] = {
        {"one option: a list", {variant(2, {{"size", "M"}}), variant(3, {{"size", "L"}})}, {}, {}},
        {"three options: a list", {variant(2, {{"a", "1"}, {"b", "2"}, {"c", "3"}})}, {}, {}},
        {"no colour: rows follow the second name met",
         {variant(2, {{"size", "M"}, {"fit", "Slim"}}), variant(3, {{"size", "L"}, {"fit", "Wide"}})},
         {"Slim", "Wide"},
         {"M", "L"}},
        {"Arabic colour name", {variant(2, {{"المقاس", "M"}, {"اللون", "أحمر"}})}, {"أحمر"}, {"M"}},
        {"a missing option sits under the empty value",
         {variant(2, {{"color", "Red"}, {"size", "M"}}), variant(3, {{"color", "Red"}})},
         {"Red"},
         {"M", ""}},
        {"a number as its text", {variant(2, {{"color", "Red"}, {"size", 42}})}, {"Red"}, {"42"}},
    };
    for (const Case &c : cases) {
        const VariantAxes axes = VariantAxes::of(variantsOf(c.variants));
        EXPECT_EQ(axes.rows, c.rows) << c.what;
        EXPECT_EQ(axes.columns, c.columns) << c.what;
    }
}

TEST(VariantChoice, StockLeftAndSoldOut)
{
    const QList<Product> variants = variantsOf({variant(2, {}), variant(3, {}, {{"allow_negative", true}}),
                                                variant(4, {}, {{"track_stock", false}})});
    // In warehouse 1, variant 2 has 2 in stock and 2 in the cart: a sale leaves 2 - 2 = 0, while a
    // purchase counts 2 + 2 = 4. With no warehouse the stock is 2 + 3 = 5, less 2, so 3.
    const QHash<qint64, double> inCart{{2, 2}, {3, 5}};
    EXPECT_EQ(VariantChoice::left(variants[0], inCart, 1, false), 0);
    EXPECT_EQ(VariantChoice::left(variants[0], inCart, 1, true), 4) << "a purchase adds what is on it";
    EXPECT_EQ(VariantChoice::left(variants[0], inCart, std::nullopt, false), 3) << "no warehouse: all of them";
    // A tiny remainder above zero still counts as sold out, so rounding in fractional quantities
    // doesn't keep a variant on sale.
    EXPECT_TRUE(VariantChoice::soldOut(variants[0], 0.0004, false));
    EXPECT_FALSE(VariantChoice::soldOut(variants[0], 0.0004, true)) << "never on a purchase";
    EXPECT_FALSE(VariantChoice::soldOut(variants[1], -3, false)) << "negative stock allowed";
    EXPECT_FALSE(VariantChoice::soldOut(variants[2], -1, false)) << "no stock kept";
}

TEST(VariantChoice, PurchaseTakesOnlyQuantitiesAboveZeroInOrder)
{
    const QList<Product> variants = variantsOf({variant(2, {}), variant(3, {}), variant(4, {}), variant(5, {})});
    // Picks follow the order of the variants, not of the typed texts, so 2 comes before 5. Spaces
    // around a number are accepted, while zero, an empty text and one that is no number are
    // dropped.
    const QList<VariantPick> picks =
        VariantChoice::purchasePicks(variants, {{5, " 1 "}, {3, "0"}, {2, "2.5"}, {4, "x"}});
    ASSERT_EQ(picks.size(), 2);
    EXPECT_EQ(picks[0].first.id(), 2);
    EXPECT_EQ(picks[0].second, 2.5);
    EXPECT_EQ(picks[1].first.id(), 5);
    EXPECT_TRUE(VariantChoice::purchasePicks(variants, {{2, ""}}).isEmpty());
}

TEST(VariantChoice, DialogSizes)
{
    const VariantChoice::Size grid = VariantChoice::sizeFor(true, 3, 1440);
    EXPECT_EQ(grid.contentWidth, 92 + 96 * 3);
    EXPECT_DOUBLE_EQ(grid.cellWidth, 88);
    // Ten entries are cut to six, so the width is 96 * 6 = 576.
    EXPECT_EQ(VariantChoice::sizeFor(false, 10, 1440).contentWidth, 96 * 6) << "a list counts at most six across";
    EXPECT_EQ(VariantChoice::sizeFor(true, 12, 400).contentWidth, 300) << "never narrower than 300";
    // Sharing 300 - 92 among twelve columns would give about 17 each, but cells stop shrinking at
    // 64, so the table grows wider than its content area.
    EXPECT_DOUBLE_EQ(VariantChoice::sizeFor(true, 12, 400).cellWidth, 64);
}

} // namespace
