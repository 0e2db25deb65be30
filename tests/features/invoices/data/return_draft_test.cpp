/*
 * Exercises the draft behind a return: how quantities step, what is refunded, what body is sent
 * and when a return is refused. The small builders `line` and `invoice` make just enough JSON for
 * a draft, which is then changed through the same calls that plus and minus buttons would use.
 * Quantities chosen in the draft feed both the refund and the body, so the later tests depend on
 * the stepping that the first one pins down.
 */
#include "features/invoices/data/return_draft.h"

#include "support/json_keys.h"

#include <gtest/gtest.h>

namespace {

// `total` includes `tax`. The unit price is always 0, so a refund can only come out right if it is
// worked out from the line's total.
json::object line(qint64 id, double quantity, double returned, double total, double tax = 0)
{
    return json::object{{"id", id},          {"name", "Line"},   {"quantity", quantity}, {"returned_quantity", returned},
                        {"unit_price", 0},   {"tax_amount", tax}, {"total", total}};
}

// A null contact means a walk-in customer. With the default subtotal of 0 there is no discount
// rate to work out, and a refund must then be the plain share of the line.
json::object invoice(json::array items, json::value contact = nullptr, const char *type = "sale",
                     const char *status = "completed", double subtotal = 0, double discount = 0)
{
    return json::object{{"id", 41},          {"number", "INV-41"}, {"type", type},         {"status", status},
                        {"contact", contact}, {"subtotal", subtotal}, {"discount_total", discount},
                        {"items", std::move(items)}};
}

// Presses plus (or minus) and reads the quantity after each press, until the button is off.
std::vector<double> pressWhileEnabled(ReturnDraft &draft, const json::object &row, bool up)
{
    std::vector<double> seen;
    // The loop ends only when the draft turns the button off, so a limit that is never reached
    // would hang the test.
    while (up ? draft.canRaise(row) : draft.canLower(row)) {
        up ? draft.raise(row) : draft.lower(row);
        seen.push_back(draft.chosen(ReturnDraft::lineId(row)));
    }
    return seen;
}

} // namespace

TEST(ReturnDraftTest, StepsStopAtWhatIsLeftToReturn)
{
    struct Case
    {
        const char *name;
        double quantity, returned;
        std::vector<double> up, down;
    };
    // Steps are whole units until less than one is left, and then take the rest: 2.5 goes 1, 2,
    // 2.5 and comes down 1.5, 0.5, 0. Quantities are held to three decimals, so 1.2345 less 0.2
    // gives 1.035. The vectors are compared exactly, so the result must be rounded after a step as
    // well: a bare 1.035 - 1 isn't the same double as 0.035.
    const Case cases[] = {
        {"three sold, one back", 3, 1, {1, 2}, {1, 0}},
        {"two and a half left", 2.5, 0, {1, 2, 2.5}, {1.5, 0.5, 0}},
        {"all returned before", 4, 4, {}, {}},
        {"a fraction left over", 1.2345, 0.2, {1, 1.035}, {0.035, 0}},
    };
    for (const Case &c : cases) {
        const json::object row = line(7, c.quantity, c.returned, 100);
        ReturnDraft draft(invoice(json::array{row}));
        EXPECT_EQ(pressWhileEnabled(draft, row, true), c.up) << c.name;
        EXPECT_EQ(pressWhileEnabled(draft, row, false), c.down) << c.name;
    }
    EXPECT_DOUBLE_EQ(ReturnDraft::returnable(line(1, 3, 1, 0)), 2);
}

TEST(ReturnDraftTest, RefundTakesTheInvoiceDiscountOffTheNetButNotTheTax)
{
    // One of two units is half the line: 100 net and 14 tax. The invoice discount of 100 on 1000
    // takes 10% off the net only, giving 90 + 14 = 104.
    const json::object taxed = line(1, 2, 0, 228, 28);
    ReturnDraft discounted(invoice(json::array{taxed}, nullptr, "sale", "completed", 1000, 100));
    discounted.choose(taxed, 1);
    EXPECT_DOUBLE_EQ(discounted.refundTotal(), 104);

    const json::object thirds = line(2, 3, 0, 100);
    ReturnDraft plain(invoice(json::array{thirds}));
    // Each amount is rounded from the full share, not built from a rounded unit: two thirds of 100
    // is 66.67, where twice 33.33 would be 66.66.
    const double expected[] = {0, 33.33, 66.67, 100};
    for (int n = 0; n <= 3; ++n) {
        // `choose` sets the quantity outright, so one draft can serve all four rounds without
        // adding up.
        plain.choose(thirds, n);
        EXPECT_DOUBLE_EQ(plain.refundTotal(), expected[n]) << n;
    }
}

TEST(ReturnDraftTest, BodyFollowsTheCustomerAndTheCashSwitch)
{
    const json::object first = line(11, 2, 0, 50);
    const json::object second = line(12, 1, 0, 30);
    const json::object third = line(13, 1, 0, 20);
    const json::object customer{{"id", 4}, {"name", "Mona"}};
    struct Case
    {
        const char *name;
        json::value contact;
        bool cash;
        const char *type;
        QStringList keys;
        bool pays;
    };
    // The cash switch matters only when there is a customer. Without cash, both `refund_in_full`
    // and `payments` are left out of the body, rather than sent as false or empty.
    const Case cases[] = {
        {"walk-in always paid out, even with the switch off", nullptr, false, "sale",
         {"uuid", "type", "original_invoice_id", "refund_in_full", "items", "payments"}, true},
        {"customer paid in cash", customer, true, "purchase",
         {"uuid", "type", "original_invoice_id", "refund_in_full", "items", "payments"}, true},
        {"customer's account", customer, false, "sale", {"uuid", "type", "original_invoice_id", "items"}, false},
    };
    for (const Case &c : cases) {
        ReturnDraft draft(invoice(json::array{first, second, third}, c.contact, c.type));
        draft.setCash(c.cash);
        // Changed in this order; the second goes back to nothing and drops out.
        draft.raise(third);
        draft.raise(second);
        draft.raise(first);
        draft.lower(second);
        const json::object body = draft.body(QStringLiteral("u-1"), 3);
        EXPECT_EQ(jsonKeys(body), c.keys) << c.name;
        EXPECT_EQ(Json::text(body, "type"), QString::fromLatin1(c.type) + QStringLiteral("_return")) << c.name;
        EXPECT_EQ(Json::integer(body, "original_invoice_id"), 41);
        const json::array &items = body.at("items").as_array();
        ASSERT_EQ(items.size(), 2u) << c.name;
        EXPECT_EQ(Json::integer(items[0].as_object(), "original_item_id"), 13);
        EXPECT_EQ(Json::integer(items[1].as_object(), "original_item_id"), 11);
        // A whole quantity must still be a JSON double; an integer 1 would fail here.
        EXPECT_TRUE(items[1].as_object().at("quantity").is_double());
        if (c.pays) {
            const json::object &payment = body.at("payments").as_array().at(0).as_object();
            EXPECT_EQ(jsonKeys(payment), (QStringList{"account_id", "method", "amount"}));
            EXPECT_EQ(Json::integer(payment, "account_id"), 3);
            EXPECT_EQ(Json::text(payment, "method"), QStringLiteral("cash"));
            EXPECT_DOUBLE_EQ(Json::num(payment, "amount"), 45);
        }
    }
}

TEST(ReturnDraftTest, NothingChosenSendsNoPaymentAndOnlyLiveSalesAndPurchasesReturn)
{
    // This is a walk-in, who would normally be paid out, but a refund of 0 must not produce a
    // payment.
    ReturnDraft empty(invoice(json::array{line(1, 1, 0, 10)}));
    EXPECT_EQ(empty.refundTotal(), 0);
    EXPECT_FALSE(empty.body(QStringLiteral("u"), 1).contains("payments"));

    struct Case
    {
        const char *type;
        const char *status;
        ReturnDraft::Refusal refusal;
        const char *permission;
    };
    // Any type other than `sale` asks for the purchase permission, even `sale_return` and an empty
    // type. `voided` is refused in the same way as `cancelled`.
    const Case cases[] = {
        {"sale", "completed", ReturnDraft::Refusal::none, "sales.return"},
        {"purchase", "completed", ReturnDraft::Refusal::none, "purchases.return"},
        {"sale", "cancelled", ReturnDraft::Refusal::cancelled, "sales.return"},
        {"purchase", "voided", ReturnDraft::Refusal::cancelled, "purchases.return"},
        {"sale_return", "completed", ReturnDraft::Refusal::notReturnableType, "purchases.return"},
        {"", "completed", ReturnDraft::Refusal::notReturnableType, "purchases.return"},
    };
    for (const Case &c : cases) {
        const ReturnDraft draft(invoice({}, nullptr, c.type, c.status));
        EXPECT_EQ(draft.refusal(), c.refusal) << c.type << " " << c.status;
        EXPECT_EQ(draft.permission(), QLatin1String(c.permission)) << c.type;
    }
}
