/*
 * Table-driven checks of two pure helpers: the rules that turn an invoice's JSON and a permission
 * test into the offered actions, types and balance, and the parser for scanned receipt codes. Each
 * table row carries its input and the exact expected value, and a loop compares the two. Nothing
 * here needs a server or a session, because `holding` stands in for the user's rights.
 */
#include "features/invoices/data/invoice_rules.h"
#include "features/invoices/data/receipt_code.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

InvoiceRules::Can holding(QStringList keys)
{
    // The lambda takes its own copy of the set, so the predicate stays valid after `keys` is gone.
    const QSet<QString> held(keys.begin(), keys.end());
    return [held](const QString &key) { return held.contains(key); };
}

} // namespace

TEST(InvoiceRulesTest, ActionsFollowStatusTypeDueAndRights)
{
    struct Case
    {
        const char *name;
        json::object invoice;
        QStringList rights;
        InvoiceRules::Actions expected;
    };
    const QStringList all{"payments.collect", "sales.return", "purchases.return", "sales.cancel", "purchases.create"};
    // `Actions` reads as payment, return, cancel, in that order. Each right opens its own action:
    // with only `payments.collect` and a due of "35.5", the result is {true, false, false}.
    // Returns can only be cancelled, and a cancelled invoice offers nothing even with all the
    // rights.
    const Case cases[] = {
        {"cancelled sale offers nothing", {{"type", "sale"}, {"status", "cancelled"}, {"due", 20}}, all, {}},
        {"completed sale with due", {{"type", "sale"}, {"status", "completed"}, {"due", 150}}, all, {true, true, true}},
        {"missing type reads as a sale", {{"status", "completed"}, {"due", 0}}, {"sales.return"}, {false, true, false}},
        {"sales return: cancel only, by sales.cancel", {{"type", "sale_return"}, {"status", "completed"}}, all, {false, false, true}},
        {"purchase return: cancel by purchases.create", {{"type", "purchase_return"}, {"status", "completed"}},
         {"purchases.create"}, {false, false, true}},
        {"purchase with due 0 takes no payment", {{"type", "purchase"}, {"status", "completed"}, {"due", 0}}, all, {false, true, true}},
        {"purchase return right alone", {{"type", "purchase"}, {"status", "completed"}, {"due", nullptr}},
         {"sales.return"}, {false, false, false}},
        {"due as text", {{"type", "sale"}, {"status", "completed"}, {"due", "35.5"}}, {"payments.collect"}, {true, false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InvoiceRules::actions(c.invoice, holding(c.rights)), c.expected) << c.name;
}

TEST(InvoiceRulesTest, BalancePrefersNetDueAndOnlyCancelledReadsCancelled)
{
    // A negative `net_due` still wins over `due`; only a null one falls back, here to 35.
    EXPECT_EQ(InvoiceRules::balance({{"net_due", -20}, {"due", 0}}), -20);
    EXPECT_EQ(InvoiceRules::balance({{"net_due", nullptr}, {"due", 35}}), 35);
    EXPECT_EQ(InvoiceRules::balance({}), 0);
    EXPECT_TRUE(InvoiceRules::readsCancelled({{"status", "cancelled"}}));
    EXPECT_FALSE(InvoiceRules::readsCancelled({{"status", "draft"}}));
    EXPECT_FALSE(InvoiceRules::readsCancelled({}));
}

TEST(InvoiceRulesTest, TypesAndAllFollowTheViewRights)
{
    struct Case
    {
        QStringList rights;
        QStringList types;
        bool all;
    };
    // The order of the types is compared too: sales come before purchases, and each return follows
    // its own kind.
    const Case cases[] = {
        {{"sales.view", "purchases.view"}, {"sale", "sale_return", "purchase", "purchase_return"}, true},
        {{"purchases.view"}, {"purchase", "purchase_return"}, false},
        {{"sales.view"}, {"sale", "sale_return"}, false},
        {{}, {}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(InvoiceRules::allowedTypes(holding(c.rights)), c.types) << c.rights.join(',').toStdString();
        EXPECT_EQ(InvoiceRules::offersAll(holding(c.rights)), c.all) << c.rights.join(',').toStdString();
    }
}

TEST(ReceiptCodeTest, PayloadsNameTheirTypeAndAnythingElseIsANumber)
{
    struct Case
    {
        const char *code;
        const char *chosen;
        ReceiptLookup expected;
    };
    // A payload needs the exact upper-case prefix and exactly three parts; otherwise the whole
    // text is the number and the chosen type stands. In a valid payload the type is reduced to its
    // family, so `purchase_return` gives `purchase`, and an unknown word such as `refund` gives
    // `sale` even when `purchase` was chosen.
    const Case cases[] = {
        {"TAVLINO:sale:1001", "purchase", {"sale", "1001"}},
        {"TAVLINO:purchase_return:R-7", "sale", {"purchase", "R-7"}},
        {"TAVLINO:sale_return:R-8", "purchase", {"sale", "R-8"}},
        {"TAVLINO:refund:9", "purchase", {"sale", "9"}},
        {"TAVLINO:sale:10:5", "purchase", {"purchase", "TAVLINO:sale:10:5"}},
        {"Tavlino:sale:5", "sale", {"sale", "Tavlino:sale:5"}},
        {"000123", "purchase", {"purchase", "000123"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(receiptLookup(QString::fromLatin1(c.code), QString::fromLatin1(c.chosen)), c.expected) << c.code;
}
