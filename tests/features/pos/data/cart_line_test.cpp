/*
 * Checks the calculations of a single CartLine, without a cart around it. Tables of product JSON
 * and line values go through the money chain, where gross less discount gives net, net gives tax,
 * and both add up to the total, and then through the serial, stock and discount rules. The
 * remaining tests cover withValues, which returns an edited copy, and the two JSON forms of a
 * line.
 */
#include "features/pos/data/cart_line.h"

#include <gtest/gtest.h>

namespace {

// Takes raw JSON so that a case can give a field an unusual type, such as a tax rate in text, or
// leave it out altogether.
Product productOf(const char *text)
{
    return Product(Json::parseObject(QByteArray(text)));
}

} // namespace

TEST(CartLine, MoneyOfALine)
{
    struct Case { const char *product; double qty, price, discount; double gross, net, tax, total; };
    // Each step rounds to cents before the next one uses it. 3 x 33.335 = 100.005 becomes 100.01,
    // and 14% of that is 14.0014, so 14.00. 0.333 x 12.5 = 4.1625 becomes 4.16, less 0.5 is 3.66,
    // and 5% gives 0.18 for a total of 3.84. A tax rate that cannot be read counts as 0.
    const Case cases[] = {
        {R"({"tax_rate":14})", 2, 50, 0, 100, 100, 14, 114},
        {R"({"tax_rate":0})", 1, 30, 5, 30, 25, 0, 25},
        {R"({"tax_rate":"14"})", 3, 33.335, 0, 100.01, 100.01, 14.00, 114.01},
        {"{}", 2, 9.99, 0, 19.98, 19.98, 0, 19.98},
        {R"({"tax_rate":"abc"})", 1, 10, 0, 10, 10, 0, 10},
        {R"({"tax_rate":5})", 0.333, 12.5, 0.5, 4.16, 3.66, 0.18, 3.84},
        {R"({"tax_rate":14})", 1, 10.05, 0, 10.05, 10.05, 1.41, 11.46}, // 1.407 rounds up
    };
    for (const Case &c : cases) {
        const CartLine line(productOf(c.product), {.quantity = c.qty, .unitPrice = c.price, .discount = c.discount});
        EXPECT_EQ(line.gross(), c.gross) << c.product << " " << c.qty << "x" << c.price;
        EXPECT_EQ(line.net(), c.net) << c.product << " " << c.qty << "x" << c.price;
        EXPECT_EQ(line.tax(), c.tax) << c.product << " " << c.qty << "x" << c.price;
        EXPECT_EQ(line.total(), c.total) << c.product << " " << c.qty << "x" << c.price;
    }
}

TEST(CartLine, SerialsNeededPerWholePiece)
{
    struct Case { const char *product; double qty; int serials; bool needs; };
    // Only whole pieces need a serial, so 2.5 asks for 2. The flag has to be a JSON boolean: the
    // text "true" does not turn tracking on.
    const Case cases[] = {
        {R"({"track_serials":true})", 2.5, 2, true},
        {R"({"track_serials":true})", 2.5, 3, false},
        {R"({"track_serials":true})", 2, 2, false},
        {R"({"track_serials":true})", 2, 0, true},
        {R"({"track_serials":"true"})", 2, 0, false},
        {"{}", 2, 0, false},
    };
    for (const Case &c : cases) {
        QStringList serials;
        for (int i = 0; i < c.serials; ++i)
            serials.append(QString::number(i));
        const CartLine line(productOf(c.product), {.quantity = c.qty, .unitPrice = 1, .serials = serials});
        EXPECT_EQ(line.needsSerials(), c.needs) << c.product << " qty " << c.qty << " serials " << c.serials;
    }
}

TEST(CartLine, ShortByComparesTheLineAloneWithStock)
{
    struct Case { const char *product; std::optional<qint64> warehouse; double qty; double shortBy; };
    // A warehouse without an entry counts as 0 in stock, so 2 are short by 2. Negative stock adds
    // to the shortage: 0.5 - (-1) = 1.5. The last case needs rounding, as 0.3 - 0.1 is not exactly
    // 0.2 in floating point.
    const Case cases[] = {
        {R"({"stock":{"3":3.4}})", 3, 5, 1.6},
        {R"({"stock":{"3":3.4}})", 3, 3.4, 0},
        {R"({"stock":{"3":3.4}})", 4, 2, 2},
        {R"({"stock":{"3":"-1"}})", 3, 0.5, 1.5},
        {R"({"stock":{"3":3.4}})", std::nullopt, 5, 0},
        {R"({"stock":{"3":3.4},"allow_negative":true})", 3, 5, 0},
        {R"({"stock":{"3":3.4},"type":"service"})", 3, 5, 0},
        {R"({"stock":{"3":0.1},"type":"weighted"})", 3, 0.3, 0.2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CartLine(productOf(c.product), {.quantity = c.qty}).shortBy(c.warehouse), c.shortBy) << c.product;
}

TEST(CartLine, DiscountCap)
{
    const CartLine capped(productOf(R"({"max_discount_percent":10})"), {.quantity = 1, .unitPrice = 99.99});
    // 10% of 99.99 is 9.999, rounded to 10.00. Passing true ignores the percentage and allows the
    // whole gross.
    EXPECT_EQ(capped.discountCap(false), 10.00);
    EXPECT_EQ(capped.discountCap(true), 99.99);
    // null means no percentage limit, so the cap is the gross of 3 x 2.5, while the "0" below is a
    // real limit that allows no discount.
    EXPECT_EQ(CartLine(productOf(R"({"max_discount_percent":null})"), {.quantity = 3, .unitPrice = 2.5}).discountCap(false), 7.5);
    EXPECT_EQ(CartLine(productOf(R"({"max_discount_percent":"0"})"), {.quantity = 3, .unitPrice = 2.5}).discountCap(false), 0);
}

TEST(CartLine, WithValuesKeepsWhatIsNotGiven)
{
    const CartLine line(productOf(R"({"id":5})"), {.quantity = 2, .unitPrice = 10, .discount = 1,
                                                   .serials = {"A"}, .batchNo = "B1", .expiresAt = "2026-01-31"});
    const CartLine edited = line.withValues({.quantity = 3, .batchNo = "B2"});
    EXPECT_EQ(edited.quantity(), 3);
    EXPECT_EQ(edited.unitPrice(), 10);
    EXPECT_EQ(edited.discount(), 1);
    EXPECT_EQ(edited.serials(), QStringList{"A"});
    EXPECT_EQ(edited.batchNo(), QStringLiteral("B2"));
    EXPECT_EQ(edited.expiresAt(), QStringLiteral("2026-01-31"));
    // Compares addresses, not contents: an edited line must point at the same product JSON instead
    // of copying it.
    EXPECT_EQ(&edited.product().json(), &line.product().json()) << "the product is shared, never replaced";
    EXPECT_EQ(line.quantity(), 2) << "the original line is untouched";
    // An empty list counts as a given value and clears the serials; only a field left out is kept.
    EXPECT_EQ(line.withValues({.serials = QStringList{}}).serials(), QStringList{});
}

TEST(CartLine, PayloadAndReceiptKeysInOrder)
{
    const Product shirt = productOf(R"({"id":"17","name":"Shirt","specs":{"size":"L"},"tax_rate":"14"})");
    struct Case { CartLine line; const char *payload; const char *receipt; };
    // The payload leaves out a discount that is not above 0, empty serials and an absent batch or
    // expiry, but keeps a batch given as empty text. The receipt always writes its full set of
    // keys. In the second case 1.5 x 9.99 = 14.985 rounds to 14.99, less 0.5 is 14.49, tax is 2.03
    // and the total 16.52.
    const Case cases[] = {
        {CartLine(shirt, {.quantity = 2, .unitPrice = 50}),
         R"({"product_id":17,"quantity":2,"unit_price":50})",
         R"({"product_id":17,"name":"Shirt - L","quantity":2,"unit_price":50,"discount":0,"tax_rate":14,)"
         R"("tax_amount":14,"total":114,"serials":[]})"},
        {CartLine(shirt, {.quantity = 1.5, .unitPrice = 9.99, .discount = 0.5, .serials = {"S1", "S2"},
                          .batchNo = "", .expiresAt = "2026-05-01"}),
         R"({"product_id":17,"quantity":1.5,"unit_price":9.99,"discount":0.5,"serials":["S1","S2"],)"
         R"("batch_no":"","expires_at":"2026-05-01"})",
         R"({"product_id":17,"name":"Shirt - L","quantity":1.5,"unit_price":9.99,"discount":0.5,"tax_rate":14,)"
         R"("tax_amount":2.03,"total":16.52,"serials":["S1","S2"]})"},
        {CartLine(productOf("{}"), {.quantity = 1, .unitPrice = 5, .discount = -1}),
         R"({"product_id":0,"quantity":1,"unit_price":5})",
         R"({"product_id":0,"name":"","quantity":1,"unit_price":5,"discount":-1,"tax_rate":0,)"
         R"("tax_amount":0,"total":6,"serials":[]})"},
    };
    for (const Case &c : cases) {
        // Compared as written text, so the order of the keys counts as well as their values.
        EXPECT_EQ(Json::write(c.line.toPayload()), QByteArray(c.payload));
        EXPECT_EQ(Json::write(c.line.toReceiptItem()), QByteArray(c.receipt));
    }
}

TEST(CartLine, BatchAndExpiryGivenAsNoneAreClearedAndLeaveThePayload)
{
    const CartLine line(Product(json::object{{"id", 5}}),
                        {.quantity = 2, .unitPrice = 10, .batchNo = "B1", .expiresAt = "2026-01-31"});
    // The type is spelled out so that the field counts as given, with none as its value. That
    // differs from leaving it out, which keeps the old batch as the last check shows.
    const CartLine cleared = line.withValues({.batchNo = std::optional<QString>{}, .expiresAt = std::optional<QString>{}});
    EXPECT_FALSE(cleared.batchNo());
    EXPECT_FALSE(cleared.expiresAt());
    EXPECT_EQ(Json::write(cleared.toPayload()), QByteArray(R"({"product_id":5,"quantity":2,"unit_price":10})"));
    EXPECT_EQ(line.withValues({.quantity = 3}).batchNo(), QStringLiteral("B1")) << "not given: kept";
}
