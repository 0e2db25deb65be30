/*
 * Checks the invoice figures worked out from a list of cart lines and an entered discount. Fixed
 * examples pin down the rounding, the cut of a discount that is too large and the effect of the
 * discount on tax. A cart state is then shown to give the same figures for its current lines while
 * leaving held carts out. Finally thousands of random carts are tested against rules that must
 * hold for any input, with amounts compared as whole cents.
 */
#include "core/utils/money.h"
#include "features/pos/data/cart_state.h"
#include "features/pos/data/cart_totals.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The tax rate is all these tests need from a product, so it has no id, name or stock.
Product taxed(double rate)
{
    json::object map;
    map["tax_rate"] = rate;
    return Product(std::move(map));
}

// Turns an amount into a whole number of cents, so that sums can be compared without
// floating-point drift.
qint64 cents(double amount)
{
    return std::llround(amount * 100);
}

} // namespace

TEST(CartTotals, InvoiceDiscountShrinksEachLineTax)
{
    const QList<CartLine> lines = {
        CartLine(taxed(14), {.quantity = 2, .unitPrice = 50}),
        CartLine(taxed(0), {.quantity = 1, .unitPrice = 30, .discount = 5}),
    };
    // The lines come to 100 and 30 - 5 = 25. A discount of 12.50 on 125 is 10 %, so the tax of 14
    // shrinks to 12.60, and 125 - 12.50 + 12.60 = 125.10.
    const CartTotals t(lines, 12.5);
    EXPECT_EQ(t.subtotal(), 125.00);
    EXPECT_EQ(t.discount(), 12.50);
    EXPECT_EQ(t.tax(), 12.60);
    EXPECT_EQ(t.total(), 125.10);
    EXPECT_EQ(lines[0].tax(), 14.00) << "the invoice discount never changes a line's own values";
}

TEST(CartTotals, DiscountIsCutToTheSubtotal)
{
    const QList<CartLine> one = {CartLine(taxed(14), {.quantity = 1, .unitPrice = 19.99})};
    struct Case { QList<CartLine> lines; double entered; double subtotal, discount, tax, total; };
    // The discount is rounded to cents and cut to the subtotal before tax is worked out. For 2.005
    // that gives 2.01, although the double lies just below 2.005; tax is then 14 % of 17.98, or
    // 2.52, and the total 20.50. A discount of 25 on 19.99 becomes 19.99, which leaves neither tax
    // nor total.
    const Case cases[] = {
        {one, 0, 19.99, 0, 2.80, 22.79},
        {one, 19.99, 19.99, 19.99, 0, 0},
        {one, 25, 19.99, 19.99, 0, 0},
        {one, 19.994, 19.99, 19.99, 0, 0},
        {one, 2.005, 19.99, 2.01, 2.52, 20.50},
        {{}, 10, 0, 0, 0, 0},
        {{}, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const CartTotals t(c.lines, c.entered);
        EXPECT_EQ(t.subtotal(), c.subtotal) << "entered " << c.entered;
        EXPECT_EQ(t.discount(), c.discount) << "entered " << c.entered;
        EXPECT_EQ(t.tax(), c.tax) << "entered " << c.entered;
        EXPECT_EQ(t.total(), c.total) << "entered " << c.entered;
    }
}

TEST(CartTotals, StateComputesTotalsAndKeepsHeldCartsApart)
{
    const CartState fresh;
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_EQ(fresh.multiplier(), 1);
    EXPECT_EQ(fresh.totals().total(), 0);
    EXPECT_FALSE(fresh.checkoutId().has_value());

    const QList<CartLine> lines = {CartLine(taxed(14), {.quantity = 2, .unitPrice = 50})};
    const HeldCart parked(lines, std::nullopt, 4, QDateTime(QDate(2025, 3, 1), QTime(10, 30)));
    const CartState waiting({.held = {parked}});
    // A cart counts as empty by its own lines only, even with another one parked.
    EXPECT_TRUE(waiting.isEmpty());

    CartState::Fields next = waiting.fields();
    next.lines = lines;
    next.discount = 50;
    const CartState state(std::move(next));
    EXPECT_FALSE(state.isEmpty());
    EXPECT_EQ(state.totals().subtotal(), 100);
    // Half of the 100 is discounted, so half of the 14 tax remains: 100 - 50 + 7 = 57.
    EXPECT_EQ(state.totals().tax(), 7);
    EXPECT_EQ(state.totals().total(), 57);
    EXPECT_EQ(state.held().size(), 1);
    // The parked cart keeps its own discount of 4: 100 - 4 + 14 x 0.96 = 109.44.
    EXPECT_EQ(CartTotals(parked.lines(), parked.discount()).total(), 109.44);
}

// Thousands of carts of every shape: the invoice figures must always hold together to the cent.
TEST(CartTotals, InvariantsOverRandomCarts)
{
    // A fixed seed makes a failing cart come up again on the next run with the same standard
    // library. It is printed with each failure.
    const unsigned seed = 0x7A71;
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // 14 is listed three times, so it is drawn for three lines in eight.
    const double rates[] = {0, 5, 10, 12.5, 14, 14, 14, 22};

    for (int cart = 0; cart < 5000; ++cart) {
        QList<CartLine> lines;
        const int count = pick(0, 12);
        for (int i = 0; i < count; ++i) {
            // Counted goods, weighed goods (three decimals) and odd prices with a third decimal.
            const double qty = pick(0, 3) == 0 ? pick(1, 5000) / 1000.0 : pick(1, 30);
            const double price = pick(0, 4) == 0 ? pick(1, 999999) / 1000.0 : pick(1, 250000) / 100.0;
            // Built without a discount first, because the gross amount is needed to keep the
            // random line discount from exceeding it.
            const CartLine undiscounted(taxed(rates[pick(0, 7)]), {.quantity = qty, .unitPrice = price});
            const double discount = pick(0, 2) == 0 ? pick(0, static_cast<int>(cents(undiscounted.gross()))) / 100.0 : 0;
            lines.append(undiscounted.withValues({.discount = discount}));
        }
        const CartTotals plain(lines, 0);
        // Reaches a little over 120 % of the subtotal, so the cut is tested too: for 100.00 the
        // largest value is 120.01. One cart in four has no discount.
        const double entered = pick(0, 3) == 0 ? 0 : pick(0, static_cast<int>(cents(plain.subtotal()) * 6 / 5 + 1)) / 100.0;
        const CartTotals t(lines, entered);
        const auto where = [&] { return ::testing::Message() << "seed " << seed << " cart " << cart << " entered " << entered; };

        qint64 netCents = 0;
        for (const CartLine &line : lines)
            netCents += cents(line.net());
        ASSERT_EQ(cents(t.subtotal()), netCents) << where();
        for (double v : {t.subtotal(), t.discount(), t.tax(), t.total()})
            ASSERT_EQ(roundCents(v), v) << where() << " a figure is not whole cents: " << v;
        ASSERT_EQ(t.total(), roundCents(t.subtotal() - t.discount() + t.tax())) << where();
        ASSERT_GE(t.discount(), 0) << where();
        ASSERT_LE(t.discount(), t.subtotal()) << where();
        ASSERT_GE(t.tax(), 0) << where();
        ASSERT_LE(t.tax(), plain.tax()) << where();
        ASSERT_GE(t.total(), 0) << where();
        // An empty cart also lands here, as both figures are 0.
        if (t.discount() == t.subtotal()) {
            ASSERT_EQ(t.total(), 0) << where();
        }
        if (entered == 0) {
            ASSERT_EQ(t.tax(), plain.tax()) << where();
        }
    }
}
