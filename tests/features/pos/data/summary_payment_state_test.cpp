/*
 * Drives SummaryPaymentState the way a payment panel would: a session sets the store's methods and
 * rounding, update() brings the bill, typing changes the tender rows, and result() yields either
 * the payments to book or a refusal text. TenderRows wraps that order of calls, so a test starts
 * with one cash row already filled. The tests compare the text shown in a row with the amount
 * finally booked, which differ when change is given.
 */
#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/pos/data/summary_payment_state.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

namespace {

const AppLocalizations &englishTexts()
{
    return AppLocalizations::forLocale(TestUi::english());
}

// A store with cash rounding of 0.5, InstaPay asking for a reference it requires, the wallet
// under its own caption, bank transfers off, and a cash and a bank account.
Session roundingStore(const char *rounding = "0.5")
{
    // The JSON is split so that the rounding step lands between its quotes as text.
    return Session(Json::parseObject(QByteArray(R"({
        "tenant":{"settings":{"cash_rounding":")") + rounding + R"(","payment_methods":{
            "card":{"enabled":true,"reference":"optional"},
            "instapay":{"enabled":true,"reference":"required"},
            "wallet":{"enabled":true,"reference":"required","label":"Wallet number"}}}},
        "current_branch_id":1,
        "cash_accounts":[{"id":7,"branch_id":1,"system_key":"cash","is_default":true},
                         {"id":9,"branch_id":1,"system_key":"bank"}]})"));
}

// Reads the amount that will be booked, not the text typed in the row. The row must exist, so
// callers assert the number of payments first.
double bookedAt(const PaymentResult &result, qsizetype row)
{
    return Fmt::toDouble(Json::find(result.payments.at(row), "amount"));
}

struct TenderRows
{
    explicit TenderRows(double total, bool hasContact = false, bool purchase = false, const char *rounding = "0.5")
    {
        // The session goes in before the first bill, so the row is already rounded by the store's
        // setting when a test reads it.
        state.setSession(roundingStore(rounding));
        update(total, hasContact, purchase);
    }
    // Contact and purchase are sent anew each time, so a call with a total alone sets both back to
    // false.
    void update(double total, bool hasContact = false, bool purchase = false)
    {
        state.update({total, hasContact, purchase});
    }
    QString amount(qsizetype row) const { return state.tenders().at(row).amount; }
    // An empty string means the payment was accepted. This runs result() itself, so an accepted
    // call has the same effect on the state as finishing the sale.
    QString refusal(bool canCredit = true)
    {
        auto outcome = state.result(englishTexts(), canCredit);
        const QString *text = std::get_if<QString>(&outcome);
        return text ? *text : QString();
    }
    // A refusal is reported as a failure and an empty result is returned, so the caller's size
    // check fails instead of std::get throwing.
    PaymentResult accepted(bool canCredit = true)
    {
        auto outcome = state.result(englishTexts(), canCredit);
        if (const QString *text = std::get_if<QString>(&outcome))
            ADD_FAILURE() << "refused: " << text->toStdString();
        return std::holds_alternative<PaymentResult>(outcome) ? std::get<PaymentResult>(outcome) : PaymentResult{};
    }
    SummaryPaymentState state;
};

TEST(SummaryPaymentState, FirstRowFollowsTheDueUntilTyped)
{
    TenderRows rows(150);
    EXPECT_EQ(rows.amount(0), QStringLiteral("150.00"));

    rows.state.typeAmount(0, QStringLiteral("200"));
    EXPECT_TRUE(rows.state.firstEdited());
    EXPECT_DOUBLE_EQ(rows.state.figures().settlement.change(), 50);
    // More items: the typed amount stays.
    rows.update(180);
    EXPECT_EQ(rows.amount(0), QStringLiteral("200"));

    const PaymentResult result = rows.accepted();
    ASSERT_EQ(result.payments.size(), 1);
    EXPECT_EQ(Json::integer(result.payments[0], "account_id"), 7);
    EXPECT_EQ(Json::text(result.payments[0], "method"), QStringLiteral("cash"));
    // The customer hands over 200 for a bill of 180: 180 is booked and 20 goes back as change.
    EXPECT_EQ(bookedAt(result, 0), 180);
    EXPECT_DOUBLE_EQ(result.change, 20);
    // Finishing lets the row follow again on the next change.
    EXPECT_FALSE(rows.state.firstEdited());
}

TEST(SummaryPaymentState, AnEmptiedCartStartsOverWithTheLastMethod)
{
    TenderRows rows(300);
    ASSERT_TRUE(rows.state.setMethod(QStringLiteral("card")));
    rows.state.typeReference(0, QStringLiteral("1234"));
    ASSERT_TRUE(rows.state.add());
    rows.state.typeAmount(0, QStringLiteral("100"));

    // A total of 0 drops the second row, the reference and the typed amount but keeps the card.
    // The row then follows the next bill again, 42.5.
    rows.update(0);
    ASSERT_EQ(rows.state.tenders().size(), 1);
    EXPECT_EQ(rows.state.tenders()[0].method, QStringLiteral("card"));
    EXPECT_TRUE(rows.state.tenders()[0].reference.isEmpty());
    EXPECT_FALSE(rows.state.firstEdited());
    rows.update(42.5);
    EXPECT_EQ(rows.amount(0), QStringLiteral("42.50"));
}

TEST(SummaryPaymentState, CashRoundingOnlyForOneCashRowOfASale)
{
    // 12.30 rounds down to 12.00 by 0.5.
    TenderRows cash(12.3);
    EXPECT_EQ(cash.amount(0), QStringLiteral("12.00"));
    EXPECT_DOUBLE_EQ(cash.state.figures().rounding, 0.3);
    EXPECT_TRUE(cash.state.showsQuickAmounts());
    // The suggestions start at the rounded due, 12, not at the bill of 12.30.
    EXPECT_EQ(cash.state.quickAmounts(), (QList<double>{12, 20, 50, 100}));

    TenderRows card(12.3);
    ASSERT_TRUE(card.state.setMethod(QStringLiteral("card")));
    EXPECT_EQ(card.amount(0), QStringLiteral("12.30"));
    EXPECT_DOUBLE_EQ(card.state.figures().rounding, 0);
    EXPECT_FALSE(card.state.showsQuickAmounts());

    TenderRows purchase(12.3, true, true);
    EXPECT_EQ(purchase.amount(0), QStringLiteral("12.30"));
    EXPECT_FALSE(purchase.state.showsQuickAmounts());

    TenderRows split(12.3);
    // A second row ends the rounding even before an amount is typed in it, so the cash row goes
    // back to 12.30.
    ASSERT_TRUE(split.state.add());
    EXPECT_EQ(split.amount(0), QStringLiteral("12.30"));
    EXPECT_FALSE(split.state.showsQuickAmounts());
}

TEST(SummaryPaymentState, NonCashNeverExceedsTheBill)
{
    TenderRows rows(300);
    ASSERT_TRUE(rows.state.setMethod(QStringLiteral("card")));
    rows.state.typeAmount(0, QStringLiteral("500"));
    EXPECT_EQ(rows.amount(0), QStringLiteral("300.00"));

    // Nothing is left for a second non-cash row.
    const auto wallet = rows.state.add();
    ASSERT_TRUE(wallet);
    rows.state.changeMethod(*wallet, QStringLiteral("wallet"));
    // The card already covers 300 of 300, so the typed 20 is cut to nothing and the field is left
    // empty.
    rows.state.typeAmount(*wallet, QStringLiteral("20"));
    EXPECT_EQ(rows.amount(*wallet), QString());

    // Cash beside a card is change, not a refusal.
    TenderRows mixed(80);
    const auto card = mixed.state.add();
    ASSERT_TRUE(card);
    EXPECT_EQ(mixed.state.tenders()[*card].method, QStringLiteral("card"));
    mixed.state.typeAmount(0, QStringLiteral("50"));
    mixed.state.typeAmount(*card, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(mixed.state.figures().settlement.change(), 20);
    const PaymentResult result = mixed.accepted();
    ASSERT_EQ(result.payments.size(), 2);
    // 50 cash and 50 card against 80 leave 20 change. It comes out of the cash, which books 30,
    // while the card keeps its full 50.
    EXPECT_EQ(bookedAt(result, 0), 30);
    EXPECT_EQ(bookedAt(result, 1), 50);
}

TEST(SummaryPaymentState, RowsAndMethods)
{
    TenderRows rows(100);
    // Bank transfers are off in this store: four methods.
    EXPECT_EQ(rows.state.freeMethods(0),
              (QStringList{"cash", "card", "instapay", "wallet"}));
    EXPECT_TRUE(rows.state.canAdd());
    const auto second = rows.state.add();
    ASSERT_EQ(second, 1);
    // A row's list contains its own method but not one held by another row: card has gone from row
    // 0, and cash is not offered to row 1.
    EXPECT_EQ(rows.state.freeMethods(0), (QStringList{"cash", "instapay", "wallet"}));
    EXPECT_EQ(rows.state.freeMethods(1), (QStringList{"card", "instapay", "wallet"}));
    // The new row reads nothing yet.
    EXPECT_FALSE(rows.state.canAdd());
    EXPECT_FALSE(rows.state.setMethod(QStringLiteral("card")));
    EXPECT_FALSE(rows.state.setMethod(QStringLiteral("bank")));

    rows.state.typeAmount(1, QStringLiteral("10"));
    // Row 0 was never typed in, so it takes what the other row leaves: 100 - 10 = 90.
    EXPECT_EQ(rows.amount(0), QStringLiteral("90.00"));
    EXPECT_TRUE(rows.state.canAdd());
    rows.state.changeMethod(1, QStringLiteral("instapay"));
    rows.state.typeReference(1, QStringLiteral("77"));
    // Passing no method keeps instapay but clears the reference.
    rows.state.changeMethod(1, std::nullopt);
    EXPECT_EQ(rows.state.tenders()[1].method, QStringLiteral("instapay"));
    EXPECT_TRUE(rows.state.tenders()[1].reference.isEmpty());

    ASSERT_TRUE(rows.state.add());
    rows.state.typeAmount(2, QStringLiteral("5"));
    ASSERT_TRUE(rows.state.add());
    rows.state.typeAmount(3, QStringLiteral("5"));
    // Every method is in use.
    EXPECT_FALSE(rows.state.canAdd());
    EXPECT_FALSE(rows.state.add());

    // The first row cannot be removed, so the count stays at 4.
    rows.state.remove(0);
    EXPECT_EQ(rows.state.tenders().size(), 4);
    rows.state.remove(1);
    EXPECT_EQ(rows.state.tenders().size(), 3);
    // With the row of 10 gone, the two rows of 5 remain and the first row takes 100 - 5 - 5 = 90.
    EXPECT_EQ(rows.amount(0), QStringLiteral("90.00"));
}

TEST(SummaryPaymentState, QuickAmountFinishesWithChange)
{
    TenderRows rows(37.5);
    EXPECT_EQ(rows.state.quickAmounts(), (QList<double>{37.5, 50, 100, 200}));
    // A quick amount replaces the row's text: 50 for a bill of 37.5 gives 12.5 change, and 37.5 is
    // booked.
    rows.state.quick(50);
    EXPECT_EQ(rows.amount(0), QStringLiteral("50.00"));
    const PaymentResult result = rows.accepted();
    EXPECT_DOUBLE_EQ(result.change, 12.5);
    ASSERT_EQ(result.payments.size(), 1);
    EXPECT_EQ(bookedAt(result, 0), 37.5);
}

TEST(SummaryPaymentState, ARestNeedsACustomerAndCredit)
{
    struct Case
    {
        bool hasContact;
        bool purchase;
        bool canCredit;
        const char *refusal; // empty: accepted
    };
    // Each case pays 100 of 150, leaving a rest of 50. Without a contact the refusal asks for one,
    // worded for a sale or a purchase; with one, a sale still needs the right to credit.
    const Case cases[] = {
        {false, false, true, "Choose customer"},
        {true, false, false, "Credit sale"},
        {true, false, true, ""},
        {false, true, false, "Choose supplier"},
        // A purchase may always leave a rest on its supplier.
        {true, true, false, ""},
    };
    for (const Case &c : cases) {
        TenderRows rows(150, c.hasContact, c.purchase);
        rows.state.typeAmount(0, QStringLiteral("100"));
        const std::string label = std::to_string(c.hasContact) + std::to_string(c.purchase) + std::to_string(c.canCredit);
        EXPECT_EQ(rows.refusal(c.canCredit), QString::fromUtf8(c.refusal)) << label;
        if (!*c.refusal) {
            // refusal() has already finished this payment once. No update comes in between, so the
            // typed 100 still stands and is booked again.
            const PaymentResult result = rows.accepted(c.canCredit);
            ASSERT_EQ(result.payments.size(), 1) << label;
            EXPECT_EQ(bookedAt(result, 0), 100) << label;
            EXPECT_EQ(result.rounding, 0) << label;
        }
    }
}

TEST(SummaryPaymentState, ALowerBillCutsTypedNonCashAgain)
{
    TenderRows rows(100);
    ASSERT_TRUE(rows.state.setMethod(QStringLiteral("card")));
    rows.state.typeAmount(0, QStringLiteral("100"));
    // A line removed: the card cannot stay above the bill, even though it was typed.
    rows.update(60);
    // The new bill of 60 cuts the typed 100, so nothing is left over that a card could not give
    // back as change.
    EXPECT_EQ(rows.amount(0), QStringLiteral("60.00"));
    EXPECT_EQ(rows.state.figures().settlement.tooMuch(), 0);
}

TEST(SummaryPaymentState, RequiredReferencesOnlyOnRowsThatBook)
{
    TenderRows rows(100);
    const auto second = rows.state.add();
    ASSERT_TRUE(second);
    rows.state.changeMethod(*second, QStringLiteral("instapay"));
    EXPECT_TRUE(rows.state.asksReference(*second));
    EXPECT_FALSE(rows.state.asksReference(0));
    EXPECT_EQ(rows.state.referenceLabel(englishTexts(), *second), QStringLiteral("Transfer reference *"));
    // A row at 0 asks for nothing.
    EXPECT_EQ(rows.refusal(), QString());

    TenderRows typed(100);
    ASSERT_TRUE(typed.state.add());
    typed.state.changeMethod(1, QStringLiteral("wallet"));
    EXPECT_EQ(typed.state.referenceLabel(englishTexts(), 1), QStringLiteral("Wallet number *"));
    typed.state.typeAmount(1, QStringLiteral("40"));
    typed.state.typeReference(1, QStringLiteral("   "));
    // Blanks do not count as a reference. The star marks a required field in the label and is left
    // out of the message.
    EXPECT_EQ(typed.refusal(), QStringLiteral("Enter Wallet number"));
    typed.state.typeReference(1, QStringLiteral(" 0100 "));
    const PaymentResult result = typed.accepted();
    ASSERT_EQ(result.payments.size(), 2);
    // The reference is booked without its surrounding spaces.
    EXPECT_EQ(Json::text(result.payments[1], "reference"), QStringLiteral("0100"));
    // The card asks for a reference but may go without one.
    TenderRows card(100);
    ASSERT_TRUE(card.state.setMethod(QStringLiteral("card")));
    // The store gives the card no caption of its own, so the standard text is shown, without a
    // star because the reference is optional.
    EXPECT_EQ(card.state.referenceLabel(englishTexts(), 0), QStringLiteral("Approval code / last 4 digits"));
    EXPECT_EQ(card.refusal(), QString());
}

} // namespace
