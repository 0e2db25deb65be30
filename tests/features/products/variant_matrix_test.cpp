/*
 * Checks the grid of colours and sizes behind a product's variants: loading existing variants into
 * it, listing the cells still to be created, and moving a cell between the two states. Cells are
 * identified by the colour and size joined with a bar, and either side may be empty. Quantities
 * are kept apart from the chosen colours and sizes, so newCells combines the two when it is
 * called.
 */
#include "features/products/data/variant_matrix.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace {

Product matrixVariant(const char *jsonText)
{
    return Product(Json::parseObject(QByteArray(jsonText)));
}

using Cells = QList<VariantMatrix::Cell>;

} // namespace

TEST(VariantMatrix, LoadsColoursAndSizesFromTheVariantsSpecs)
{
    VariantMatrix matrix;
    // Seven variants give six keys, as 1 and 7 share "Red|M". An option that is neither colour nor
    // size is joined to the size, giving "XL Cotton", and specs that are not a map end up under
    // "|" without adding a colour or size.
    matrix.load({matrixVariant(R"({"id":1,"specs":{"color":"Red","size":"M"}})"),
                 matrixVariant(R"({"id":2,"specs":{"color":"Red","size":"L"}})"),
                 matrixVariant(R"({"id":3,"specs":{"color":"Blue","size":"M"}})"),
                 matrixVariant(R"({"id":4,"specs":{"اللون":"أحمر","المقاس":40}})"),
                 matrixVariant(R"({"id":5,"specs":{"size":"XL","material":"Cotton","color":"Blue"}})"),
                 matrixVariant(R"({"id":6,"specs":"not a map"})"),
                 matrixVariant(R"({"id":7,"specs":{"color":"Red","size":"M"}})")});
    EXPECT_EQ(matrix.colors, (QStringList{"Red", "Blue", u8("أحمر")}));
    EXPECT_EQ(matrix.sizes, (QStringList{"M", "L", "40", "XL Cotton"}));
    // A later variant of the same cell replaces the earlier one in its place.
    EXPECT_EQ(matrix.existingKeys(), (QStringList{"Red|M", "Red|L", "Blue|M", u8("أحمر|40"), "Blue|XL Cotton", "|"}));
    EXPECT_EQ(matrix.existingAt("Red|M").id(), 7);

    for (const char *value : {"Red", "Blue", "M", "L", "40"})
        EXPECT_TRUE(matrix.locked(u8(value))) << value;
    EXPECT_FALSE(matrix.locked("S"));
    // Locking goes by the whole size, here "XL Cotton", not by its parts.
    EXPECT_FALSE(matrix.locked("Cotton"));
}

TEST(VariantMatrix, NewCellsFollowColoursThenSizesAndSkipExistingOnes)
{
    struct Case
    {
        const char *name;
        QStringList colors;
        QStringList sizes;
        Cells expected;
    };
    const QList<Case> cases = {
        {"sizes only", {}, {"S", "M"}, {{"", "S", 0}, {"", "M", 2}}},
        {"colours only", {"Red", "Blue"}, {}, {{"Red", "", 0}, {"Blue", "", 0}}},
        {"both, an existing cell left out", {"Red", "Blue"}, {"S", "M"}, {{"Red", "S", 3}, {"Blue", "S", 0}, {"Blue", "M", -1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VariantMatrix matrix;
        matrix.load({matrixVariant(R"({"id":9,"specs":{"color":"Red","size":"M"}})")});
        matrix.colors = c.colors;
        matrix.sizes = c.sizes;
        // The same four quantities are set in each case, and only those matching a chosen cell
        // show up. A cell without one gets 0, and the negative one is kept as it is.
        matrix.setQty("", "M", 2);
        matrix.setQty("Red", "S", 3);
        matrix.setQty("Blue", "M", -1);
        matrix.setQty("Green", "S", 5); // no longer chosen: not counted
        EXPECT_FALSE(matrix.isEmpty());
        EXPECT_EQ(matrix.newCells(), c.expected);
    }
    EXPECT_TRUE(VariantMatrix().isEmpty());
    // With no colours there is still one row with an empty name, which gives sizes on their own a
    // place.
    EXPECT_EQ(VariantMatrix().rows(), QStringList{QString()});
}

TEST(VariantMatrix, ACreatedVariantBecomesAnExistingCell)
{
    VariantMatrix matrix;
    matrix.colors = {"Red", "Blue"};
    matrix.setQty("Red", "", 4);
    matrix.addExisting("Red|", matrixVariant(R"({"id":31,"specs":{"color":"Red"}})"));
    EXPECT_EQ(matrix.newCells(), (Cells{{"Blue", "", 0}}));
    EXPECT_TRUE(matrix.locked("Red"));
    // The quantity 4 set earlier survives the time the cell counted as existing, so the cell comes
    // back with it and in its old place.
    matrix.removeExisting("Red|");
    EXPECT_EQ(matrix.newCells(), (Cells{{"Red", "", 4}, {"Blue", "", 0}}));
}
