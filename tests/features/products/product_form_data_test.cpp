/*
 * Checks how a product form is filled from a product, or from nothing, and turned back into the
 * map that is sent, and how new barcodes are made. In the main test a JSON text becomes a Product,
 * then a form, which a case may edit before toFields() builds the map; the result is compared as
 * text, so key order and number kinds count too. Further tests cover the values a form opens with,
 * its tracking of unsaved changes, and codes drawn at random but not already in the local
 * catalogue.
 */
#include "features/products/data/product_form_data.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/product.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

Product formProduct(const char *jsonText)
{
    return Product(Json::parseObject(QByteArray(jsonText)));
}

// JSON text that tells an integer from a real number (1 against 1.0), since the server reads
// them apart in a multiplier.
std::string shape(const json::value &value)
{
    // Arrays and maps are walked by recursion, so a real number is marked at any depth.
    switch (value.kind()) {
    case json::kind::double_: {
        std::string text = Json::writeStd(value);
        // Text with neither a point nor an exponent would look like an integer, so a real 6
        // becomes 6.0 while an integer 6 stays 6.
        return text.find_first_of(".e") == std::string::npos ? text + ".0" : text;
    }
    case json::kind::array: {
        std::string out = "[";
        for (const json::value &item : value.get_array())
            out += (out.size() > 1 ? "," : "") + shape(item);
        // A size above 1 means that something follows the opening bracket, so the comma goes only
        // between items.
        return out + "]";
    }
    case json::kind::object: {
        std::string out = "{";
        // Entries keep the order of the map, so the expected texts also fix the order of the
        // fields sent.
        for (const auto &entry : value.get_object())
            out += (out.size() > 1 ? "," : "") + Json::writeStd(json::value(entry.key())) + ":" + shape(entry.value());
        return out + "}";
    }
    default: return Json::writeStd(value);
    }
}

// The SKU T-1 differs from the first barcode A on purpose, to show which of them the form takes as
// its code. The spaces around the name check trimming, and 6.0 checks that a real multiplier stays
// real.
const char *const kTwoBarcodes =
    R"({"id":5,"name":" Tea ","sku":"T-1","sell_price":12,"cost_price":8.5,"barcodes":[)"
    R"({"barcode":"A","multiplier":1},{"barcode":"B","multiplier":6.0,"price":60,"label":"Box"}]})";

} // namespace

TEST(ProductFormData, FieldsSentForEachKindOfForm)
{
    // The map after the defaults, for the keys a case does not name.
    const std::string flags = R"("track_stock":true,"track_expiry":false,"track_serials":false,)"
                              R"("allow_negative":false,"is_favorite":false,"is_active":true)";
    struct Case
    {
        const char *name;
        // Both an empty optional and a null pointer mean a form without a product.
        std::optional<const char *> product;
        std::optional<qint64> parent;
        std::function<void(ProductFormData &)> edit;
        bool includeCost;
        bool includeOpening;
        std::string expected;
    };
    // The code of a loaded product is its first barcode, here A rather than the SKU T-1, and it
    // goes out twice: as the SKU and as the first barcode with the integer 1. Typing C replaces A
    // in both places and leaves B alone; clearing the code drops the SKU and A, so B comes first.
    // Weighed goods differ: their code is the SKU 12345, and barcode A stays a separate row, its
    // missing multiplier sent as 1.0.
    const QList<Case> cases = {
        {"new form, nothing typed", {}, {}, {}, false, false,
         R"({"name":"","type":"standard","sell_price":0,"tax_rate":0,"reorder_level":0,)" + flags
             + R"(,"specs":{},"barcodes":[]})"},
        {"loaded with two barcodes, unchanged", kTwoBarcodes, {}, {}, true, true,
         R"({"name":"Tea","sku":"A","type":"standard","sell_price":"12.0","cost_price":"8.5","tax_rate":0,"reorder_level":0,)"
             + flags + R"(,"specs":{},"barcodes":[{"barcode":"A","multiplier":1},{"barcode":"B","multiplier":6.0,"price":60.0,"label":"Box"}]})"},
        {"code changed drops the first barcode", kTwoBarcodes, {}, [](ProductFormData &f) { f.code = QStringLiteral(" C "); },
         false, false,
         R"({"name":"Tea","sku":"C","type":"standard","sell_price":"12.0","tax_rate":0,"reorder_level":0,)" + flags
             + R"(,"specs":{},"barcodes":[{"barcode":"C","multiplier":1},{"barcode":"B","multiplier":6.0,"price":60.0,"label":"Box"}]})"},
        {"code emptied", kTwoBarcodes, {}, [](ProductFormData &f) { f.code.clear(); }, false, false,
         R"({"name":"Tea","type":"standard","sell_price":"12.0","tax_rate":0,"reorder_level":0,)" + flags
             + R"(,"specs":{},"barcodes":[{"barcode":"B","multiplier":6.0,"price":60.0,"label":"Box"}]})"},
        {"weighed goods keep their code as sku", R"({"type":"weighted","sku":"12345","barcodes":[{"barcode":"A"}]})", {}, {},
         false, false,
         R"({"name":"","sku":"12345","type":"weighted","sell_price":0,"tax_rate":0,"reorder_level":0,)" + flags
             + R"(,"specs":{},"barcodes":[{"barcode":"A","multiplier":1.0}]})"},
        {"a variant sends its code as sku only", nullptr, 40,
         [](ProductFormData &f) {
             // With a parent id of 40 the code goes out as the SKU and the barcode list stays
             // empty. Size and colour land in the specs, trimmed.
             f.code = QStringLiteral("V-1");
             f.size = QStringLiteral(" M ");
             f.color = QStringLiteral("Red");
         },
         false, false,
         R"({"name":"","parent_id":40,"sku":"V-1","type":"standard","sell_price":0,"tax_rate":0,"reorder_level":0,)" + flags
             + R"(,"specs":{"size":"M","color":"Red"},"barcodes":[]})"},
        {"rows: equal to the code, empty, unreadable multiplier and price", nullptr, {},
         [](ProductFormData &f) {
             f.code = QStringLiteral("X");
             // X is dropped because the code already sends it as the first barcode, and the blank
             // row is dropped too. For P, the unreadable multiplier abc becomes 1.0 and the
             // unreadable price x becomes null. For Q, a blank price leaves the key out, which is
             // not the same as null.
             f.barcodeRows = {{QStringLiteral("X")}, {QStringLiteral("  ")},
                              {QStringLiteral("P"), QStringLiteral("abc"), QStringLiteral("x")},
                              {QStringLiteral("Q"), QStringLiteral("12"), QStringLiteral(" "), QStringLiteral(" Pack ")}};
         },
         false, false,
         R"({"name":"","sku":"X","type":"standard","sell_price":0,"tax_rate":0,"reorder_level":0,)" + flags
             + R"(,"specs":{},"barcodes":[{"barcode":"X","multiplier":1},{"barcode":"P","multiplier":1.0,"price":null},)"
               R"({"barcode":"Q","multiplier":12.0,"label":"Pack"}]})"},
        {"a service never tracks stock; cost left out without the right", nullptr, {},
         [](ProductFormData &f) {
             f.type = QStringLiteral("service");
             // Set to true, yet sent as false, since the type decides.
             f.trackStock = true;
             f.costPrice = QStringLiteral("9");
             // Price text is sent as typed, even when it is not a number. Opening fields are asked
             // for in this case, but none was filled in, so none is sent.
             f.sellPrice = QStringLiteral("abc");
         },
         false, true,
         R"({"name":"","type":"service","sell_price":"abc","tax_rate":0,"reorder_level":0,"track_stock":false,)"
         R"("track_expiry":false,"track_serials":false,"allow_negative":false,"is_favorite":false,"is_active":true,"specs":{},"barcodes":[]})"},
        {"both flags with every optional value", nullptr, {},
         [](ProductFormData &f) {
             f.name = QStringLiteral("Rice");
             f.categoryId = 3;
             f.brandId = 4;
             f.unitId = 5;
             f.costPrice = QStringLiteral("7");
             f.wholesalePrice = QStringLiteral("9");
             f.minPrice = QStringLiteral("8");
             f.maxDiscountPercent = QStringLiteral("100");
             f.taxRate = QStringLiteral("14");
             f.reorderLevel = QStringLiteral("2.5");
             f.description = QStringLiteral(" bag ");
             // A typed 0 is a value and is sent as the text 0, whereas the untouched sell price
             // goes out as the number 0.
             f.openingStock = QStringLiteral("0");
             f.openingExpiresAt = QStringLiteral("2027-01-31");
         },
         true, true,
         R"({"name":"Rice","type":"standard","category_id":3,"brand_id":4,"unit_id":5,"sell_price":0,"cost_price":"7",)"
         R"("wholesale_price":"9","min_price":"8","max_discount_percent":"100","tax_rate":"14","reorder_level":"2.5",)"
             + flags + R"(,"description":"bag","specs":{},"barcodes":[],"opening_stock":"0","opening_expires_at":"2027-01-31"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Product> loaded = c.product && *c.product ? std::optional(formProduct(*c.product)) : std::nullopt;
        ProductFormData form(loaded ? &*loaded : nullptr, c.parent);
        // A case without an edit holds an empty function, and calling that would throw.
        if (c.edit)
            c.edit(form);
        EXPECT_EQ(shape(form.toFields(c.includeCost, c.includeOpening)), c.expected);
    }
}

// Prices open as text that keeps a real number's fraction: 12 is shown as 12.0 and 10.25 as it is.
TEST(ProductFormData, LoadedValuesAndDefaultTax)
{
    const Product tea = formProduct(R"({"sell_price":12,"cost_price":0,"tax_rate":"14","wholesale_price":10.25,)"
                                R"("specs":{"size":"L","color":"Red"},"brand_id":"7","track_stock":false,"is_active":0})");
    const ProductFormData form(&tea, std::nullopt, QStringLiteral("5"));
    EXPECT_EQ(form.sellPrice, "12.0");
    EXPECT_EQ(form.costPrice, "");  // zero opens empty
    EXPECT_EQ(form.taxRate, "14.0"); // the product's own, not the default
    EXPECT_EQ(form.wholesalePrice, "10.25");
    EXPECT_EQ(form.size, "L");
    EXPECT_EQ(form.color, "Red");
    EXPECT_EQ(form.brandId, 7);
    EXPECT_FALSE(form.trackStock);
    EXPECT_TRUE(form.isActive); // only exactly false turns it off
    // Without a product the default tax is taken over as given, with no .0 added.
    EXPECT_EQ(ProductFormData(nullptr, std::nullopt, QStringLiteral("14")).taxRate, "14");

    // A row keeps the kind of its multiplier in the text, so 6 and 6.0 stay apart.
    EXPECT_EQ(BarcodeRow::from(Json::parseObject(R"({"barcode":"A","multiplier":6})")).multiplier, "6");
    EXPECT_EQ(BarcodeRow::from(Json::parseObject(R"({"barcode":"A","multiplier":6.0})")).multiplier, "6.0");
    // A barcode that is a number and not text is read as empty here.
    EXPECT_EQ(BarcodeRow::from(Json::parseObject(R"({"barcode":7})")).barcode, "");
}

TEST(ProductFormData, DirtyUntilMarkedCleanAndCleanAgainAfterAnUndoneEdit)
{
    const Product tea = formProduct(kTwoBarcodes);
    ProductFormData form(&tea, std::nullopt);
    // A form counts as changed until markClean() is first called, even if nothing was edited.
    EXPECT_TRUE(form.dirty());
    form.markClean();
    EXPECT_FALSE(form.dirty());

    form.sellPrice = QStringLiteral("12"); // the field tidies 12.0 to 12: a change of what is sent
    EXPECT_TRUE(form.dirty());
    // Putting the old text back makes the form clean again, so dirty() compares values and does
    // not just remember that an edit took place.
    form.sellPrice = QStringLiteral("12.0");
    EXPECT_FALSE(form.dirty());

    form.isFavorite = true;
    EXPECT_TRUE(form.dirty());
    form.isFavorite = false;
    form.matrix.colors.append(QStringLiteral("Red")); // the grid is not part of the product map
    EXPECT_FALSE(form.dirty());
}

TEST(BarcodeEditor, GeneratesInStoreEan13Codes)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString code = BarcodeEditor::generate();
        // Checked first and fatal, because the loop below indexes thirteen characters.
        ASSERT_EQ(code.size(), 13) << code.toStdString();
        ASSERT_TRUE(code.startsWith(QStringLiteral("29")));
        int sum = 0;
        for (int d = 0; d < 13; ++d) {
            ASSERT_TRUE(code.at(d).isDigit());
            // EAN-13 weights the digits 1, 3, 1, 3 from the left. With the check digit included,
            // the sum must be a multiple of 10.
            sum += code.at(d).digitValue() * (d % 2 == 0 ? 1 : 3);
        }
        EXPECT_EQ(sum % 10, 0) << code.toStdString();
        seen.insert(code);
    }
    // Drawn from the seeded process-wide generator, not a fixed sequence.
    EXPECT_GT(seen.size(), 190);
    // The digits at weight 1 add up to 20 and those at weight 3 to 23, so 20 + 69 = 89, and 1 is
    // missing to reach 90.
    EXPECT_EQ(BarcodeEditor::checkDigit(QStringLiteral("400638133393")), 1);
}

TEST(BarcodeEditor, DrawsAgainWhileTheLocalCatalogueKnowsTheCode)
{
    QTemporaryDir dir;
    const std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    CatalogStore catalog(*db);
    // Generators with the same seed give the same sequence, so seed 7 foretells the first two
    // codes that generateUnused() will draw below.
    QRandomGenerator first(7);
    const QString taken = BarcodeEditor::generate(&first);
    const QString next = BarcodeEditor::generate(&first);
    // Only the first code is stored, and after the catalogue was built, so the lookup has to see
    // rows added later.
    db->putRow(LocalDb::products, json::object{{"id", 1}, {"name", "Tea"},
                                               {"barcodes", json::array{json::object{{"barcode", Json::jval(taken)}}}}});

    QRandomGenerator again(7);
    // The first draw gives the taken code again and is rejected; the second must be the answer.
    EXPECT_EQ(TestSupport::await(BarcodeEditor::generateUnused(catalog, &again)), next);
    QRandomGenerator fresh(8);
    EXPECT_NE(TestSupport::await(BarcodeEditor::generateUnused(catalog, &fresh)), taken);
}
