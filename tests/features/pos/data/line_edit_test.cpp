/*
 * Turns typed text into cart line values and checks each step of that path. LineEditTexts::of
 * fills the fields from a CartLine, a test overwrites some of them, and LineEdit reads them back
 * as a discount cap check, a new line or a change to the cart. A field that can't be read has its
 * own fallback, so the tests change few fields at a time. The two products are shared: one sold in
 * pieces with a 10 % discount limit, one sold by weight.
 */
#include "features/pos/data/line_edit.h"

#include "features/pos/data/cart_cubit.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

Product productOf(json::object map)
{
    return Product(std::move(map));
}

const Product kLimited = productOf({{"id", 1}, {"name", "Shirt"}, {"sell_price", 100}, {"max_discount_percent", 10}});
const Product kWeighed = productOf({{"id", 2}, {"name", "Cheese"}, {"type", "weighted"}, {"sell_price", 80}});

TEST(LineRights, WhoMayChangePriceDiscountAndTheCap)
{
    struct Case
    {
        bool purchase, priceOverride, discount, owner;
        LineRights expected;
    };
    // The first four values follow the order of the fields in Case. The last row sets purchase
    // alone and still expects all three rights.
    const Case cases[] = {
        {false, false, false, false, {false, false, false}},
        {false, true, false, false, {true, false, false}},
        {false, false, true, false, {false, true, false}},
        {false, false, true, true, {false, true, true}},
        {true, false, false, false, {true, true, true}},
    };
    for (const Case &c : cases) {
        const LineRights rights = LineRights::of(c.purchase, c.priceOverride, c.discount, c.owner);
        EXPECT_EQ(rights.canPrice, c.expected.canPrice);
        EXPECT_EQ(rights.canDiscount, c.expected.canDiscount);
        EXPECT_EQ(rights.unlimited, c.expected.unlimited);
    }
}

TEST(LineEdit, OpeningTexts)
{
    // The expiry is left unset here, so its field must open empty, while the serials are joined
    // with one on each row.
    const LineEditTexts texts = LineEditTexts::of(
        CartLine(kLimited, {.quantity = 3, .unitPrice = 12.5, .discount = 5, .serials = {"A", "B"}, .batchNo = "B1"}));
    EXPECT_EQ(texts.quantity, "3");
    EXPECT_EQ(texts.price, "12.5");
    EXPECT_EQ(texts.discount, "5.0") << "a discount always shows a fraction";
    EXPECT_EQ(texts.serials, "A\nB");
    EXPECT_EQ(texts.batch, "B1");
    EXPECT_EQ(texts.expiry, "");
    EXPECT_EQ(LineEditTexts::of(CartLine(kLimited, {.quantity = 1, .unitPrice = 1})).discount, "")
        << "no discount, empty field";
}

TEST(LineEdit, TheDiscountCapFollowsTheTypedQuantityAndPrice)
{
    const CartLine line(kLimited, {.quantity = 1, .unitPrice = 100});
    LineEditTexts texts = LineEditTexts::of(line);
    texts.discount = "15";
    // The result is the cap itself, not the excess: 1 x 100 allows 10, so 15 gives 10 and not 5.
    // An empty result means the discount fits.
    EXPECT_EQ(LineEdit::discountOverCap(line, texts, false), 10.0) << "10 % of 100";
    EXPECT_FALSE(LineEdit::discountOverCap(line, texts, true)) << "the owner may give up to the gross";
    texts.quantity = "2";
    EXPECT_FALSE(LineEdit::discountOverCap(line, texts, false)) << "10 % of 200 allows 15";
    // With both fields unreadable the gross falls back to 1 x 100, because the line was never
    // changed, only its texts.
    texts.quantity = "";
    texts.price = "x";
    EXPECT_EQ(LineEdit::discountOverCap(line, texts, false), 10.0) << "unreadable: the line's own values";
    texts.discount = "10.0005";
    EXPECT_FALSE(LineEdit::discountOverCap(line, texts, false)) << "within a tenth of a cent";
}

TEST(LineEdit, SavedValues)
{
    const CartLine units(kLimited, {.quantity = 1, .unitPrice = 100, .batchNo = "B1", .expiresAt = "2027-01-01"});
    LineEditTexts texts = LineEditTexts::of(units);
    // Quantity, serials, batch and discount each take another reading rule; the expiry text stays
    // as opened and must survive.
    texts.quantity = "2.5";
    // Commas and line breaks both separate serials, spaces are trimmed, and the blank row and the
    // trailing comma add no entry.
    texts.serials = "A1, A2\n\nA3,";
    texts.batch = "  ";
    texts.discount = "abc";
    const CartLine saved = LineEdit::saved(units, texts);
    EXPECT_EQ(saved.quantity(), 3) << "pieces round halves away from zero";
    EXPECT_EQ(saved.serials(), (QStringList{"A1", "A2", "A3"}));
    EXPECT_FALSE(saved.batchNo()) << "an emptied batch clears it";
    EXPECT_EQ(saved.expiresAt(), QStringLiteral("2027-01-01"));
    EXPECT_EQ(saved.discount(), 0) << "an unreadable discount counts as 0";

    const CartLine weighed(kWeighed, {.quantity = 1, .unitPrice = 80});
    LineEditTexts weight = LineEditTexts::of(weighed);
    // A weighed product keeps its fraction, where pieces would be rounded to a whole number.
    weight.quantity = "0.375";
    EXPECT_EQ(LineEdit::saved(weighed, weight).quantity(), 0.375);
    weight.quantity = "";
    EXPECT_EQ(LineEdit::saved(weighed, weight).quantity(), 1) << "an emptied quantity keeps the old one";
}

TEST(LineEdit, SerialsWantedByTheHint)
{
    EXPECT_EQ(LineEdit::serialsWanted("2.6"), 3);
    // Rounding halves to the even number would give 2 here.
    EXPECT_EQ(LineEdit::serialsWanted("2.5"), 3);
    EXPECT_EQ(LineEdit::serialsWanted("x"), 1);
}

TEST(LineEdit, SavingZeroRemovesTheLineAndNothingElse)
{
    FakeClock clock;
    CartCubit cart(nullptr, false, clock);
    cart.add(kLimited, 1);
    cart.add(kWeighed, 1);
    ASSERT_EQ(cart.state().lines().size(), 2);
    // The line added last stands first, so this is the cheese. It is a copy, since saving changes
    // the list it came from.
    const CartLine top = cart.state().lines()[0];
    LineEditTexts texts = LineEditTexts::of(top);
    texts.quantity = "0";
    LineEdit::save(cart, 0, top, texts);
    ASSERT_EQ(cart.state().lines().size(), 1);
    EXPECT_EQ(cart.state().lines()[0].product().id(), kLimited.id());

    // Index 0 now means the shirt, so the line and its texts are read again before the second
    // save.
    const CartLine left = cart.state().lines()[0];
    texts = LineEditTexts::of(left);
    texts.quantity = "4";
    texts.price = "90";
    LineEdit::save(cart, 0, left, texts);
    EXPECT_EQ(cart.state().lines()[0].quantity(), 4);
    EXPECT_EQ(cart.state().lines()[0].unitPrice(), 90);
}

} // namespace
