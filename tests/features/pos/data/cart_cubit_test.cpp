/*
 * Drives a CartCubit through adds, edits, parking, checkout, restore and undo, and checks the
 * CartState that comes out. The fixture hands the cubit a callback that stores each state it
 * persists and another that stores the product id at each stock limit, so a test can also prove
 * that nothing was published or refused. New lines go in at the front, so index 0 is the newest
 * line unless an add merged into an older one. Tests that need another kind of cart, or an empty
 * one, replace the fixture's cart through make(), while the recorded lists carry over.
 */
#include "features/pos/data/cart_cubit.h"

#include "features/pos/data/fresh_products.h"
#include "features/products/data/catalog_store.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using TestSupport::await;

namespace {

// Has to match the "1" key that item() writes into the stock map, or the cart would find no stock
// for these products.
constexpr qint64 kWarehouse = 1;

// A product of warehouse 1's shelf: `stock` units unless it is none.
Product item(qint64 id, double sellPrice, std::optional<double> stock, json::object extra = {})
{
    // The cost price is fixed at 1, which lets a test tell a purchase from a sale at 10 by the
    // unit price alone.
    json::object map{{"id", id}, {"name", "P" + std::to_string(id)}, {"sell_price", sellPrice}, {"cost_price", 1}};
    if (stock)
        map["stock"] = json::object{{"1", *stock}};
    // Applied last so that extra can replace a default: passing {"sell_price", "abc"} overrides
    // the number given as sellPrice.
    for (const auto &entry : extra)
        map[entry.key()] = entry.value();
    return Product(std::move(map));
}

// A sale cart limited by warehouse 1, recording every state it persists and every limit hit.
class CartCubitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the cart is made, so that the time stamped on a parked cart can be compared
        // with `now`.
        clock.setNow(now);
        cart = make(false);
    }

    // Builds an empty cart wired to the fixture's recorders. Calling it again replaces the cart
    // but not `persisted`, `limits` or `ids`, which is why loops clear `limits` themselves.
    std::unique_ptr<CartCubit> make(bool purchase)
    {
        CartCubitOptions options;
        // Counts up on each call, so two ids are never equal within a test; the checkout test
        // relies on that to see that a new id was taken.
        options.newId = [this] { return QStringLiteral("id-%1").arg(++ids); };
        auto made = std::make_unique<CartCubit>([this](const CartState &s) { persisted.push_back(s); }, purchase,
                                                clock, options);
        // Stock limits need a warehouse: with none set, the cart takes any quantity.
        made->setWarehouseId(kWarehouse);
        made->setOnLimit([this](const Product &p) { limits.push_back(p.id()); });
        return made;
    }

    const CartState &state() const { return cart->state(); }
    // Follows line order, newest first: adding 1 of one product and then 2 of another reads {2,
    // 1}.
    QList<double> quantities() const
    {
        QList<double> out;
        for (const CartLine &line : state().lines())
            out << line.quantity();
        return out;
    }

    const QDateTime now{QDate(2024, 5, 1), QTime(15, 5)};
    FakeClock clock;
    int ids = 0;
    std::vector<CartState> persisted;
    std::vector<qint64> limits;
    // Declared last and so destroyed first, while the clock and the lists that its callbacks write
    // to still exist.
    std::unique_ptr<CartCubit> cart;
};

} // namespace

TEST_F(CartCubitTest, MultiplierAppliesToTheNextAddOnly)
{
    const Product tea = item(1, 10, 50);
    cart->setMultiplier(3);
    EXPECT_EQ(state().multiplier(), 3);
    // 3 x 1 gives a quantity of 3, and the same add puts the multiplier back to 1.
    cart->add(tea, 1);
    EXPECT_EQ(quantities(), QList<double>{3});
    EXPECT_EQ(state().multiplier(), 1);

    cart->setMultiplier(0);
    EXPECT_EQ(state().multiplier(), 1) << "0 or less means 1";
    cart->setMultiplier(-2);
    EXPECT_EQ(state().multiplier(), 1);
}

TEST_F(CartCubitTest, EveryOtherOperationResetsMultiplierAndDropsCheckout)
{
    // Each entry runs against a fresh cart with one line, so the operations that take index 0 have
    // a line to work on.
    const std::pair<const char *, std::function<void(CartCubit &)>> operations[] = {
        {"setContact", [](CartCubit &c) { c.setContact(json::object{{"id", 4}}); }},
        {"setNotes", [](CartCubit &c) { c.setNotes(QStringLiteral("gift")); }},
        {"setNotes(none)", [](CartCubit &c) { c.setNotes(std::nullopt); }},
        {"setDiscount", [](CartCubit &c) { c.setDiscount(5); }},
        {"setQuantity", [](CartCubit &c) { c.setQuantity(0, 2); }},
        {"add", [](CartCubit &c) { c.add(item(2, 5, 9), 1); }},
        {"remove", [](CartCubit &c) { c.remove(0); }},
    };
    for (const auto &[name, operation] : operations) {
        cart = make(false);
        cart->add(item(1, 10, 50), 1);
        // Comes after the add, which would have used the multiplier up, and before beginCheckout,
        // which has to carry it over for the assertion below.
        cart->setMultiplier(4);
        cart->beginCheckout();
        // Checked before the operation runs, so that the 1 seen afterwards can only come from the
        // operation itself.
        ASSERT_EQ(state().multiplier(), 4) << "beginCheckout carries the multiplier over";
        operation(*cart);
        EXPECT_EQ(state().multiplier(), 1) << name;
        EXPECT_FALSE(state().checkoutId()) << name;
    }
}

TEST_F(CartCubitTest, StockRoomClampsOrRefusesWithinTolerance)
{
    struct Case
    {
        const char *name;
        double inCart, add;
        double expectedTotal;
        bool limited;
    };
    // The shelf holds 5. 4 + 1.0004 is over by 0.0004 and goes in whole; 4 + 1.0006 is over by
    // 0.0006, so the line is cut to 5 and the limit is reported.
    const Case cases[] = {
        {"within the 0.0005 tolerance", 4, 1.0004, 5.0004, false},
        {"just beyond it", 4, 1.0006, 5, true},
        {"clamped to what is left", 4, 2, 5, true},
        {"nothing left", 5, 1, 5, true},
    };
    for (const Case &c : cases) {
        cart = make(false);
        // The list outlives the cart of the previous case, and the count below is meant for this
        // case alone.
        limits.clear();
        const Product tea = item(1, 10, 5);
        cart->add(tea, c.inCart);
        cart->setMultiplier(2);
        // Half the amount under a multiplier of 2 asks for exactly c.add, which shows that the
        // limit applies to the multiplied quantity and not to the one passed in.
        cart->add(tea, c.add / 2);
        // value() with a default keeps a missing line from being read out of range; the size check
        // below then reports it. The comparison is near rather than exact because the total is a
        // floating-point sum.
        EXPECT_NEAR(state().lines().value(0, CartLine(tea, {})).quantity(), c.expectedTotal, 1e-9) << c.name;
        EXPECT_EQ(state().lines().size(), 1) << c.name;
        EXPECT_EQ(limits.size(), c.limited ? 1u : 0u) << c.name;
        EXPECT_EQ(state().multiplier(), 1) << c.name << ": reset even when nothing was added";
    }
}

TEST_F(CartCubitTest, NothingLimitsPurchasesFreeProductsOrACartWithoutWarehouse)
{
    struct Case
    {
        const char *name;
        bool purchase;
        std::optional<qint64> warehouse;
        Product product;
    };
    // Every product has a stock of 0, so 7 pieces can only get in if the limit is not applied at
    // all.
    const Case cases[] = {
        {"purchase", true, kWarehouse, item(1, 10, 0)},
        {"allow_negative", false, kWarehouse, item(1, 10, 0, {{"allow_negative", true}})},
        {"service", false, kWarehouse, item(1, 10, 0, {{"type", "service"}})},
        {"track_stock false", false, kWarehouse, item(1, 10, 0, {{"track_stock", false}})},
        {"no warehouse", false, std::nullopt, item(1, 10, 0)},
    };
    for (const Case &c : cases) {
        cart = make(c.purchase);
        // Replaces the warehouse that make() has just set; only the last case turns it into none.
        cart->setWarehouseId(c.warehouse);
        limits.clear();
        cart->add(c.product, 7);
        EXPECT_EQ(quantities(), QList<double>{7}) << c.name;
        EXPECT_TRUE(limits.empty()) << c.name;
    }
}

TEST_F(CartCubitTest, PurchaseUsesCostPriceAndSaleSellPrice)
{
    cart->add(item(1, 10, 5), 1);
    EXPECT_EQ(state().lines()[0].unitPrice(), 10);
    cart = make(true);
    cart->add(item(1, 10, 5), 1);
    EXPECT_EQ(state().lines()[0].unitPrice(), 1);
}

TEST_F(CartCubitTest, APriceThatCannotBeReadIsNeverSold)
{
    std::vector<qint64> unpriced;
    cart->setOnUnpriced([&](const Product &p) { unpriced.push_back(p.id()); });
    const std::pair<const char *, json::value> refused[] = {
        {"text", json::value("abc")},   {"null", json::value(nullptr)}, {"negative", json::value(-5)},
        {"too large", json::value(1e308)}, {"negative text", json::value("-5")}, {"a map", json::object{}},
        {"too large in text", json::value("1e400")},
    };
    // Each pass takes the next id, so id - 100 is also the number of refusals expected so far: the
    // first product is 101 and must leave one entry.
    qint64 id = 100;
    for (const auto &[name, price] : refused) {
        cart->add(item(++id, 0, 50, json::object{{"sell_price", price}}), 1);
        EXPECT_TRUE(state().lines().isEmpty()) << name;
        // Has to stop the test on failure, since back() on an empty vector is undefined.
        ASSERT_EQ(unpriced.size(), std::size_t(id - 100)) << name;
        EXPECT_EQ(unpriced.back(), id) << name;
    }
    // Built by hand because item() always writes a sell_price.
    json::object missing{{"id", 200}, {"name", "No price"}, {"stock", json::object{{"1", 5}}}};
    cart->add(Product(missing), 1);
    EXPECT_TRUE(state().lines().isEmpty());
    EXPECT_EQ(unpriced.back(), 200);
    // A pack code whose own price makes no sense is refused the same way.
    cart->add(item(201, 10, 50), 2, -4);
    EXPECT_TRUE(state().lines().isEmpty());
    EXPECT_EQ(unpriced.back(), 201);
    // NaN compares false with every number, so a check for negative prices alone would let it
    // through. The product's own price of 10 is fine; the pack price is what gets refused.
    cart->add(item(202, 10, 50), 2, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(state().lines().isEmpty());
    EXPECT_EQ(unpriced.back(), 202);

    // Readable prices sell, free goods and prices in text (as some servers send them) too.
    unpriced.clear();
    // The three lines end up in reverse order: 302 at index 0 with its Arabic-Indic digits read as
    // 12, 301 at 12.50, and 300 free at index 2.
    cart->add(item(300, 0, 50), 1);
    cart->add(item(301, 0, 50, json::object{{"sell_price", "12.50"}}), 1);
    cart->add(item(302, 0, 50, json::object{{"sell_price", "١٢"}}), 1);
    EXPECT_TRUE(unpriced.empty());
    ASSERT_EQ(state().lines().size(), 3);
    EXPECT_EQ(state().lines()[0].unitPrice(), 12);
    EXPECT_EQ(state().lines()[1].unitPrice(), 12.5);
    EXPECT_EQ(state().lines()[2].unitPrice(), 0);
    cart->add(item(303, 0, 50, json::object{{"sell_price", 0.005}}), 1);
    EXPECT_TRUE(unpriced.empty()) << "half a cent is charged as a cent";
    EXPECT_EQ(state().lines()[0].total(), 0.01);

    // Purchases are priced by the cost price the buyer types at the line: no refusal there.
    cart = make(true);
    // The callback belongs to the cart it was set on, so the new cart needs its own.
    cart->setOnUnpriced([&](const Product &p) { unpriced.push_back(p.id()); });
    cart->add(item(400, 0, 50, json::object{{"sell_price", "abc"}}), 1);
    EXPECT_EQ(state().lines().size(), 1);
    EXPECT_TRUE(unpriced.empty());
}

// A price under half a cent is a price: the line is priced as the cent rounding gives it, a
// thousand screws at 0.004 for 4.00 and one alone for 0.00.
TEST_F(CartCubitTest, APriceUnderHalfACentSellsAsTheCentsRoundIt)
{
    struct Case
    {
        const char *name;
        json::value sellPrice;
        double quantity;
        std::optional<double> packPrice;
        double unitPrice;
        double gross;
    };
    // The unit price keeps its full precision and only the line amount is rounded: 0.004 x 1000 =
    // 4.00, while 0.004 x 1 rounds to 0.00. The pack costs 0.001 for 2, so 0.0005 each, and 0.0005
    // x 2 also rounds to 0.00.
    const Case cases[] = {
        {"a thousand screws", 0.004, 1000, std::nullopt, 0.004, 4.00},
        {"in text", "0.004", 1000, std::nullopt, 0.004, 4.00},
        {"one screw", 0.004, 1, std::nullopt, 0.004, 0.00},
        {"a ten-millionth", 1e-7, 1, std::nullopt, 1e-7, 0.00},
        {"a pack under half a cent", 10, 2, 0.001, 0.0005, 0.00},
    };
    std::vector<qint64> unpriced;
    qint64 id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cart = make(false);
        cart->setOnUnpriced([&](const Product &p) { unpriced.push_back(p.id()); });
        // A stock of 5000 leaves room for the thousand, so no case is cut by the limit.
        cart->add(item(++id, 0, 5000, json::object{{"sell_price", c.sellPrice}}), c.quantity, c.packPrice);
        EXPECT_TRUE(unpriced.empty());
        ASSERT_EQ(state().lines().size(), 1);
        const CartLine &line = state().lines()[0];
        EXPECT_DOUBLE_EQ(line.unitPrice(), c.unitPrice);
        EXPECT_EQ(line.gross(), c.gross);
        EXPECT_EQ(line.total(), c.gross);
        // The products carry no tax and the cart no discount, so the cart total has to equal the
        // line's gross.
        EXPECT_EQ(state().totals().total(), c.gross);
        EXPECT_EQ(line.toPayload().at("quantity").to_number<double>(), c.quantity);
    }
}

TEST_F(CartCubitTest, PricedAddGetsItsOwnLineAtThePackUnitPrice)
{
    const Product juice = item(1, 10, 50);
    cart->add(juice, 1);
    // 30 for a pack of 2 makes 15 each. The product already has a line at 10, but merging would
    // lose one of the two prices, so the pack opens a new line on top.
    cart->add(juice, 2, 30);
    ASSERT_EQ(state().lines().size(), 2);
    EXPECT_EQ(state().lines()[0].quantity(), 2);
    EXPECT_EQ(state().lines()[0].unitPrice(), 15);
    EXPECT_EQ(state().lines()[1].unitPrice(), 10) << "the plain line is untouched";
}

TEST_F(CartCubitTest, ClampedPricedAddKeepsTheUnitPriceOfThePack)
{
    // "2 for 30" with only 1.5 on the shelf: 1.5 at 15, not 1.5 at 20 (which charges the whole
    // pack for three quarters of it).
    cart->add(item(1, 10, 1.5), 2, 30);
    ASSERT_EQ(state().lines().size(), 1);
    EXPECT_EQ(state().lines()[0].quantity(), 1.5);
    EXPECT_EQ(state().lines()[0].unitPrice(), 15);
    EXPECT_EQ(state().lines()[0].gross(), 22.5);
    EXPECT_EQ(limits.size(), 1u);
}

TEST_F(CartCubitTest, MultipliedPackIsChargedPerPack)
{
    cart->setMultiplier(3);
    // 3 packs of 2 are 6 pieces at 30 / 2 = 15, or 90 in all: the pack price is divided by the
    // pack's own quantity, before the multiplier. Dividing by 6 would charge one pack for three.
    cart->add(item(1, 10, 50), 2, 30);
    EXPECT_EQ(state().lines()[0].quantity(), 6);
    EXPECT_EQ(state().lines()[0].gross(), 90);
}

TEST_F(CartCubitTest, CodeWithoutQuantityAddsNothing)
{
    // A pack barcode whose multiplier did not read gives quantity 0; dividing its price by it
    // would put an endless unit price in the cart.
    cart->setMultiplier(2);
    cart->add(item(1, 10, 50), 0, 30);
    EXPECT_TRUE(state().isEmpty());
    // The multiplier is used up although nothing went in, so it cannot leak into the next add.
    EXPECT_EQ(state().multiplier(), 1);
}

TEST_F(CartCubitTest, SerialTrackedPiecesGetALineEachNewestOnTop)
{
    // track_serials keeps the second phone from merging with the first, as each piece needs a
    // serial number of its own. The lines end up as 7, 8, 7.
    const Product phone = item(7, 900, 10, {{"track_serials", true}});
    cart->add(phone, 1);
    cart->add(item(8, 5, 10), 1);
    cart->add(phone, 1);
    ASSERT_EQ(state().lines().size(), 3);
    EXPECT_EQ(state().lines()[0].product().id(), 7);
    EXPECT_EQ(state().lines()[2].product().id(), 7);
    EXPECT_EQ(cart->lastIndex(), 0);
    // The cubit's own quantities() sums per product across lines, here 1 + 1.
    EXPECT_EQ(cart->quantities().value(7), 2);

    // A plain product merges into its existing line, which keeps its place.
    cart->add(item(8, 5, 10), 2);
    EXPECT_EQ(state().lines().size(), 3);
    EXPECT_EQ(state().lines()[1].quantity(), 3);
    // lastIndex follows the line that received the add, not the top of the list.
    EXPECT_EQ(cart->lastIndex(), 1);
}

TEST_F(CartCubitTest, SetQuantityRemovesAtZeroAndShrinksTheDiscount)
{
    const Product tea = item(1, 25, 10);
    cart->add(tea, 2);
    // 40 off a gross of 2 x 25 = 50. At one piece the gross is only 25, so setQuantity must bring
    // the discount down to 25 or the line would go negative.
    cart->updateLine(0, state().lines()[0].withValues({.discount = 40}));
    cart->setQuantity(0, 1);
    EXPECT_EQ(state().lines()[0].discount(), 25);
    cart->setQuantity(0, 0);
    EXPECT_TRUE(state().isEmpty());
}

TEST_F(CartCubitTest, UpdateLineWithoutRoomChangesNothing)
{
    // Lines of one product whose own stock figures differ (one from a draft written before
    // the shelf emptied): the other line already takes all that the edited line's stock has.
    CartState::Fields draft;
    draft.lines = {CartLine(item(1, 10, 2), {.quantity = 1, .unitPrice = 10}),
                   CartLine(item(1, 10, 9), {.quantity = 2, .unitPrice = 10})};
    ASSERT_TRUE(cart->restore(CartState(draft)));
    // Counted after the restore, so that only what updateLine publishes can change the number.
    const std::size_t before = persisted.size();
    // The other line holds 2 and this line's stock is 2, which leaves room for 0. Clamping to that
    // would remove the line, so the whole edit is refused, price included.
    cart->updateLine(0, state().lines()[0].withValues({.quantity = 2, .unitPrice = 1}));
    EXPECT_EQ(limits.size(), 1u);
    EXPECT_EQ(persisted.size(), before) << "nothing published";
    EXPECT_EQ(state().lines()[0].unitPrice(), 10) << "the other edits are dropped too";
    EXPECT_EQ(state().lines()[0].quantity(), 1);
}

TEST_F(CartCubitTest, ClampedUpdateCapsTheDiscountAtTheNewGross)
{
    const Product tea = item(1, 10, 3);
    cart->add(tea, 3);
    // Asked: 4 at 10 less 35. Only 3 fit; a discount of 35 on 30 would leave net and tax negative.
    cart->updateLine(0, state().lines()[0].withValues({.quantity = 4, .discount = 35}));
    const CartLine &line = state().lines()[0];
    EXPECT_EQ(line.quantity(), 3);
    EXPECT_EQ(line.discount(), 30);
    EXPECT_EQ(line.net(), 0);
    EXPECT_EQ(limits.size(), 1u);

    // A discount that still fits stays as typed.
    cart->updateLine(0, line.withValues({.quantity = 5, .discount = 12}));
    // Read from state() again, because `line` refers to the list as it was before this update. 5
    // was cut to 3 once more, and 12 fits within 30.
    EXPECT_EQ(state().lines()[0].discount(), 12);
}

TEST_F(CartCubitTest, NudgeStepsTheLastAddedProduct)
{
    // Has to run before the first add, since the check is that no state has been persisted yet.
    cart->nudgeLast(1);
    EXPECT_TRUE(persisted.empty()) << "an empty cart does nothing";

    const Product tomatoes = item(30, 60, 10, {{"type", "weighted"}});
    cart->add(item(1, 10, 10), 1);
    cart->add(tomatoes, 0.25);
    cart->add(item(2, 10, 10), 1);
    cart->add(tomatoes, 0.25); // merged: lastProductId is the tomatoes, whose line is at 1
    ASSERT_EQ(cart->lastIndex(), 1);
    // A weighted product steps by 0.25: the two adds made 0.5, and one step up gives 0.75.
    cart->nudgeLast(+1);
    EXPECT_EQ(state().lines()[1].quantity(), 0.75);
    // Three steps down take off 3 x 0.25 = 0.75, which leaves 0 and removes the line.
    cart->nudgeLast(-3);
    EXPECT_EQ(state().lines().size(), 2) << "the weighed line went at 0";

    // Merges into the line of product 2, now at index 0, making it 2; the nudge then brings it to
    // 3.
    cart->add(item(2, 10, 10), 1);
    cart->nudgeLast(+1);
    EXPECT_EQ(state().lines()[0].quantity(), 3) << "whole pieces step by 1";
}

TEST_F(CartCubitTest, HoldAndResumeSwapCarts)
{
    cart->hold();
    EXPECT_TRUE(persisted.empty()) << "an empty cart is not parked";

    cart->add(item(1, 10, 10), 2);
    cart->setContact(json::object{{"id", 5}, {"name", "Mona"}});
    cart->setDiscount(3);
    cart->setNotes(QStringLiteral("later"));
    // Gives the open cart a checkout id, so that the check below can show hold() dropping it.
    cart->beginCheckout();
    cart->hold();
    ASSERT_EQ(state().held().size(), 1);
    EXPECT_TRUE(state().isEmpty());
    EXPECT_FALSE(state().contact());
    EXPECT_FALSE(state().notes());
    EXPECT_FALSE(state().checkoutId());
    EXPECT_EQ(state().held()[0].at(), now);
    EXPECT_EQ(state().held()[0].discount(), 3);

    // Resuming into an empty cart parks nothing.
    cart->resume(0, {});
    // The empty map means there are no fresh products, so the lines come back just as they were
    // parked.
    EXPECT_TRUE(state().held().isEmpty());
    EXPECT_EQ(quantities(), QList<double>{2});
    EXPECT_EQ(Json::text(*state().contact(), "name"), "Mona");
    EXPECT_EQ(state().discount(), 3);
    EXPECT_FALSE(state().notes()) << "notes are not kept";

    // Resuming with lines open parks the open cart last.
    cart->hold();
    cart->add(item(2, 7, 10), 1);
    cart->hold();
    cart->add(item(3, 4, 10), 1);
    // The first parked cart leaves the list before the open one joins it: from [1, 2] with 3 open,
    // 1 becomes the open cart and [2, 3] stay held.
    cart->resume(0, {});
    ASSERT_EQ(state().held().size(), 2);
    EXPECT_EQ(state().lines()[0].product().id(), 1);
    EXPECT_EQ(state().held()[0].lines()[0].product().id(), 2);
    EXPECT_EQ(state().held()[1].lines()[0].product().id(), 3);
}

TEST_F(CartCubitTest, ResumeRepricesOnlyLinesAtTheOldListPrice)
{
    const Product old = item(1, 10, 10);
    const Product other = item(2, 10, 10);
    cart->add(old, 1);
    // Each line is edited right after its add, while it is still at index 0. The final order is 3,
    // 2, 1, so the checks below read product 1 at index 2.
    cart->updateLine(0, state().lines()[0].withValues({.unitPrice = 10.0005}));
    cart->add(other, 1);
    cart->updateLine(0, state().lines()[0].withValues({.unitPrice = 9.5}));
    cart->add(item(3, 10, 10), 1);
    cart->hold();

    // Keyed by product id. Both fresh products cost 11, but only a line still at its parked
    // product's list price of 10 takes that over.
    cart->resume(0, {{1, item(1, 11, 10)}, {2, item(2, 11, 10)}});
    const QList<CartLine> &lines = state().lines();
    EXPECT_EQ(lines[2].unitPrice(), 11) << "10.0005 still is the old price 10";
    EXPECT_EQ(lines[1].unitPrice(), 9.5) << "a typed price stays";
    EXPECT_EQ(lines[0].unitPrice(), 10) << "a product not in the map stays as parked";
    EXPECT_EQ(lines[2].product().sellPrice(), 11) << "and the line holds the fresh product";
}

TEST_F(CartCubitTest, ResumedCartTakesCurrentStockFromTheCatalogue)
{
    // Declared before the database, so the database is destroyed before its directory is removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    CatalogStore catalog(*db);
    db->put(LocalDb::products, 1, json::object{{"id", 1}, {"name", "Tea"}, {"sell_price", 10}});
    // The parent of the variant below. It has no price or stock of its own and is not in the cart.
    db->put(LocalDb::products, 10, json::object{{"id", 10}, {"name", "Shirt"}});
    db->put(LocalDb::products, 11, json::object{{"id", 11}, {"name", "Shirt - L"}, {"parent_id", 10}, {"sell_price", 90}});
    // Stock lives in a table of its own, keyed by product and warehouse, so a product record by
    // itself says nothing about quantity.
    db->put(LocalDb::stock, LocalDb::stockKey(1, kWarehouse), LocalDb::stockRecord(8));
    db->put(LocalDb::stock, LocalDb::stockKey(11, kWarehouse), LocalDb::stockRecord(4));

    // Parked while the shelf held 2 of each.
    cart->add(item(1, 10, 2), 2);
    cart->add(item(11, 90, 2), 1);
    cart->hold();

    // Joins the stored products with their stock records, giving the tea 8 and the shirt 4 in
    // place of the 2 that the parked lines remember.
    const QHash<qint64, Product> fresh = await(freshProducts(catalog, state().held()[0].lines()));
    ASSERT_EQ(fresh.size(), 2);
    cart->resume(0, fresh);
    limits.clear();
    // Index 1 is the tea and index 0 the shirt. 6 and 3 are both above the parked stock of 2 but
    // within the current 8 and 4, so they pass only if resume took over the fresh products.
    cart->setQuantity(1, 6);
    cart->setQuantity(0, 3);
    EXPECT_EQ(quantities(), (QList<double>{3, 6}));
    EXPECT_TRUE(limits.empty());

    // The bare stored record carries no stock: a cart resumed with it could not grow at all.
    const std::optional<Product> bare = await(catalog.product(1));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->stockIn(kWarehouse), 0);
}

TEST_F(CartCubitTest, BeginCheckoutIsKeptUntilTheCartChanges)
{
    cart->add(item(1, 10, 10), 1);
    const QString first = cart->beginCheckout();
    // Asking again without a change in between returns the same id, so a repeated attempt still
    // counts as the same checkout.
    EXPECT_EQ(cart->beginCheckout(), first);
    EXPECT_EQ(state().checkoutId(), first);
    EXPECT_EQ(persisted.back().checkoutId(), first) << "the draft writer sees the id";

    // Any change to the cart drops the id, and the next beginCheckout has to take a new one.
    cart->setDiscount(1);
    const QString second = cart->beginCheckout();
    EXPECT_NE(second, first);
}

TEST_F(CartCubitTest, ClearAndCompletedKeepHeldCarts)
{
    cart->add(item(1, 10, 10), 1);
    cart->hold();
    cart->add(item(2, 10, 10), 1);
    cart->setContact(json::object{{"id", 3}});
    cart->setDiscount(-5);
    EXPECT_EQ(state().discount(), 0) << "negative discounts become 0";

    // Empties the open cart and keeps the given invoice as the last one; parked carts are not part
    // of the sale and stay.
    cart->completed(json::object{{"number", "INV-1"}});
    EXPECT_TRUE(state().isEmpty());
    EXPECT_FALSE(state().contact());
    EXPECT_EQ(state().held().size(), 1);
    EXPECT_EQ(Json::text(*state().lastInvoice(), "number"), "INV-1");

    cart->add(item(2, 10, 10), 1);
    cart->clear();
    EXPECT_TRUE(state().isEmpty());
    EXPECT_EQ(state().held().size(), 1);
    EXPECT_TRUE(state().lastInvoice()) << "clear keeps the last invoice for a reprint";
}

TEST_F(CartCubitTest, RestoreAppliesOnlyToAnUntouchedOpenCart)
{
    CartState::Fields draft;
    draft.lines = {CartLine(item(1, 10, 10), {.quantity = 2, .unitPrice = 10})};
    EXPECT_TRUE(cart->restore(CartState(draft)));
    EXPECT_EQ(quantities(), QList<double>{2});
    EXPECT_FALSE(cart->restore(CartState(draft))) << "lines present";

    cart = make(false);
    // Adding and then holding leaves the open cart empty, so the refusal can only be due to the
    // parked cart.
    cart->add(item(5, 1, 10), 1);
    cart->hold();
    EXPECT_FALSE(cart->restore(CartState(draft))) << "held carts present";

    cart = make(false);
    // A closed cubit refuses the draft even though it has neither lines nor parked carts.
    cart->close();
    EXPECT_FALSE(cart->restore(CartState(draft)));
}

namespace {

TEST_F(CartCubitTest, UndoBringsBackTheKeptCartAndDropsLaterChanges)
{
    cart->add(item(1, 10, 5), 1);
    cart->add(item(2, 20, 5), 2);
    // A copy rather than a reference, so the edits that follow cannot alter the state to return
    // to.
    const CartState kept = state();
    cart->remove(0);
    cart->add(item(3, 30, 5), 1);
    const size_t before = persisted.size();

    // The cart went from [2, 1] to [3, 1]. Undo puts the kept state back as a whole, so product 2
    // returns to the front and the later add of 3 is gone, all in a single publish.
    EXPECT_TRUE(cart->undoTo(kept));
    EXPECT_EQ(quantities(), (QList<double>{2, 1}));
    EXPECT_EQ(state().lines()[0].product().id(), 2) << "the removed line is back at its place";
    EXPECT_EQ(persisted.size(), before + 1) << "the draft follows the restored cart";
}

TEST_F(CartCubitTest, UndoIsRefusedOnceASaleCompletedSinceTheKeptCart)
{
    // A held cart that is resumed and sold must not come back either.
    cart->add(item(1, 10, 5), 1);
    cart->hold();
    cart->add(item(2, 20, 5), 1);
    cart->add(item(3, 30, 5), 1);
    const CartState kept = state();
    // An undoable edit followed by a sale: going back to `kept` now would reopen lines that were
    // already sold.
    cart->remove(0);
    cart->completed(json::object{{"id", 900}});

    EXPECT_FALSE(cart->undoTo(kept));
    EXPECT_TRUE(state().lines().isEmpty());
    ASSERT_TRUE(state().lastInvoice());
    EXPECT_EQ(state().lastInvoice()->at("id").as_int64(), 900) << "the last invoice is kept";
    EXPECT_EQ(state().held().size(), 1);

    // Kept after that sale, the same undo works again.
    cart->resume(0, {});
    // This copy already includes the completed sale, so returning to it brings back nothing that
    // was sold.
    const CartState keptAfter = state();
    cart->clear();
    EXPECT_TRUE(cart->undoTo(keptAfter));
    EXPECT_EQ(quantities(), QList<double>{1});
}

} // namespace
