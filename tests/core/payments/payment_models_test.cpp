/*
 * Checks how a bill is settled: rounding cash down, reading typed amounts, splitting tenders over
 * the amount due, choosing an account for each method and suggesting notes. Sessions are built
 * from JSON text, because the rounding step, account rules and account list are read from there.
 * PaymentFigures::of() works out the due from the session and the tender rows, and result() turns
 * the same rows into payments, change and rounding. The tables compare doubles exactly, so a
 * result must be the very number written, while the random test allows a small tolerance on sums.
 */
#include "core/auth/session.h"
#include "core/utils/money.h"
#include "core/payments/payment_models.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Session sessionOf(const std::string &text)
{
    return Session(Json::parseObject(QByteArray::fromStdString(text)));
}

// The step is pasted in as raw JSON, so the caller also picks its type: 0.25 is a number, "0.25"
// with its quotes is text, and null is null.
Session withRounding(const char *step)
{
    return sessionOf(std::string(R"({"tenant":{"settings":{"cash_rounding":)") + step + "}}}");
}

// The amount is read as UTF-8 because some cases type it in Arabic or Persian digits.
Tender tender(const char *method, const char *amount, const char *reference = "")
{
    Tender t{QString::fromLatin1(method)};
    t.amount = QString::fromUtf8(amount);
    t.reference = QString::fromUtf8(reference);
    return t;
}

// Comparing the written list checks the number of payments, their order, their keys and their
// value types at once.
std::string paymentsJson(const PaymentResult &r)
{
    json::array list;
    for (const json::object &p : r.payments)
        list.push_back(p);
    return Json::writeStd(list);
}

} // namespace

TEST(Payment, CashRoundDown)
{
    struct Case { double amount, step, result; };
    // 12.30 by 0.25 holds 49 whole steps, which gives 12.25, and an amount below one step becomes
    // 0. A zero, negative or 0.004 step leaves the amount as it is, and so does a negative amount.
    const Case cases[] = {
        {12.30, 0.25, 12.25}, {99.99, 1, 99.00}, {10.00, 0.5, 10.00}, {12.30, 0, 12.30},
        {12.30, -1, 12.30},   {0, 0.25, 0},      {-5.10, 0.25, -5.10}, {12.30, 0.004, 12.30},
        {12.30, 0.005, 12.30}, {0.2, 0.25, 0},   {1234.56, 0.5, 1234.5}, {0.29, 0.1, 0.2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cashRoundDown(c.amount, c.step), c.result) << c.amount << " by " << c.step;
}

TEST(Payment, TendersReadTypedText)
{
    struct Case { const char *typed; double amount; };
    // Text that is no number reads as 0 rather than failing. Eastern digits are accepted with a
    // plain dot, but the Arabic decimal separator makes the whole text unreadable.
    const Case cases[] = {
        {"12.5", 12.5}, {"  20 ", 20}, {"", 0}, {"abc", 0}, {".", 0}, {"١٢٫٥", 0},
        {"١٢.٥", 12.5}, {"۱۰۰", 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tender("cash", c.typed).amountValue(), c.amount) << c.typed;
    EXPECT_EQ(tender("card", "1", "  77 ").trimmedReference(), QStringLiteral("77"));
}

TEST(Payment, SettlementCases)
{
    using P = Settlement::Pair;
    struct Case {
        QList<P> pairs; double due;
        QList<double> applied; double change, remaining, tooMuch;
    };
    // Non-cash rows are booked in full and cash covers the rest. With cash 5, wallet 10 and cash
    // 30 on a due of 30, the wallet leaves 20 for cash; the 15 of change takes all of the first
    // cash row and 10 of the last. Card 70 and cash 5 on 60 returns the 5 and reports 10 too much.
    // 0.1 plus 0.2 must settle 0.3 exactly, although the plain sum of the doubles is slightly
    // larger.
    const Case cases[] = {
        {{{"cash", 20}}, 12.25, {12.25}, 7.75, 0, 0},
        {{{"cash", 10}}, 12.25, {10}, 0, 2.25, 0},
        {{{"cash", 50}, {"card", 50}}, 80, {30, 50}, 20, 0, 0},
        {{{"card", 100}, {"cash", 0}}, 80, {100, 0}, 0, 0, 20},
        {{{"card", 70}, {"cash", 5}}, 60, {70, 0}, 5, 0, 10},
        {{{"cash", 5}, {"wallet", 10}, {"cash", 30}}, 30, {0, 10, 20}, 15, 0, 0},
        {{{"cash", 150}}, 150, {150}, 0, 0, 0},
        {{{"cash", 0}}, 0, {0}, 0, 0, 0},
        {{{"cash", 0.1}, {"cash", 0.2}}, 0.3, {0.1, 0.2}, 0, 0, 0},
        {{{"m_x", 33.33}, {"cash", 33.33}, {"card", 33.33}}, 100, {33.33, 33.33, 33.33}, 0, 0.01, 0},
        {{}, 12, {}, 0, 12, 0},
    };
    for (const Case &c : cases) {
        const Settlement s(c.pairs, c.due);
        EXPECT_EQ(s.applied(), c.applied) << "due " << c.due;
        EXPECT_EQ(s.change(), c.change) << "due " << c.due;
        EXPECT_EQ(s.remaining(), c.remaining) << "due " << c.due;
        EXPECT_EQ(s.tooMuch(), c.tooMuch) << "due " << c.due;
    }
}

TEST(Payment, RoundingOnlyForOneCashRowOnASale)
{
    struct Case { const char *step; bool purchase; QList<Tender> rows; double due, rounding; };
    // The rows carry no amounts, so the rounding here depends on the methods and the number of
    // rows, not on what was typed. A step given as text works like a number; an unreadable, null
    // or 0.001 step rounds nothing.
    const Case cases[] = {
        {"0.25", false, {tender("cash", "")}, 12.25, 0.05},
        {R"("0.25")", false, {tender("cash", "")}, 12.25, 0.05},
        {"0.25", false, {tender("cash", ""), tender("card", "")}, 12.30, 0},
        {"0.25", true, {tender("cash", "")}, 12.30, 0},
        {"0.25", false, {tender("card", "")}, 12.30, 0},
        {R"("1")", false, {tender("cash", "")}, 12, 0.30},
        {R"("abc")", false, {tender("cash", "")}, 12.30, 0},
        {"null", false, {tender("cash", "")}, 12.30, 0},
        {"0.001", false, {tender("cash", "")}, 12.30, 0},
        {"0.25", false, {}, 12.30, 0},
    };
    for (const Case &c : cases) {
        const PaymentFigures f = PaymentFigures::of(withRounding(c.step), 12.30, c.purchase, c.rows);
        EXPECT_EQ(f.due, c.due) << c.step << " rows " << c.rows.size() << " purchase " << c.purchase;
        EXPECT_EQ(f.rounding, c.rounding) << c.step << " rows " << c.rows.size() << " purchase " << c.purchase;
    }
}

TEST(Payment, ResultOfAFinishedCheckout)
{
    // The card rule names account 8 as text, yet the payment carries the number 8. Cash has no
    // rule and goes to account 5 of the current branch.
    const Session s = sessionOf(R"({"current_branch_id":1,"tenant":{"settings":{"cash_rounding":"0.25",
        "payment_methods":{"card":{"account_id":"8"}}}},
        "cash_accounts":[{"id":5,"branch_id":1},{"id":8,"system_key":"bank"}]})");

    struct Case { QList<Tender> rows; const char *payments; double change, rounding; };
    // In the first case 12.30 becomes 12.25, so 20 in cash leaves 7.75. In the third the zero cash
    // row produces no payment, but as a second row it still prevents rounding, and the blank
    // reference is left out. In the last, card 5 leaves 7.30 for cash, so 10 returns 2.70.
    const Case cases[] = {
        // Exact cash with rounding: the customer is given the 5 piastres.
        {{tender("cash", "20")}, R"([{"account_id":5,"method":"cash","amount":12.25}])", 7.75, 0.05},
        // Part paid: nothing is rounded, the open part carries the whole bill.
        {{tender("cash", "10")}, R"([{"account_id":5,"method":"cash","amount":10}])", 0, 0},
        {{tender("cash", "0"), tender("card", "12.30", "  ")}, R"([{"account_id":8,"method":"card","amount":12.3}])", 0, 0},
        {{tender("card", "5", " A1 "), tender("cash", "10")},
         R"([{"account_id":8,"method":"card","amount":5,"reference":"A1"},{"account_id":5,"method":"cash","amount":7.3}])",
         2.7, 0},
    };
    for (const Case &c : cases) {
        const PaymentFigures f = PaymentFigures::of(s, 12.30, false, c.rows);
        const PaymentResult r = f.result(s, c.rows);
        EXPECT_EQ(paymentsJson(r), c.payments);
        EXPECT_EQ(r.change, c.change) << c.payments;
        EXPECT_EQ(r.rounding, c.rounding) << c.payments;
        EXPECT_FALSE(r.autoPrint);
    }
}

TEST(Payment, AccountForEachMethod)
{
    // Accounts 6 and 7 share the system key `bank`; the cases expect 6, the first of them, whose
    // id is given as text.
    const std::string accounts = R"("cash_accounts":[{"id":1,"branch_id":2},{"id":3,"branch_id":1},
        {"id":4,"system_key":"wallet"},{"id":"6","system_key":"bank"},{"id":7,"system_key":"bank"}])";
    // The rules cover a text id, an account that is not in the list, one that overrides the
    // branch's own cash account, and an id that cannot be read.
    const Session full = sessionOf(R"({"current_branch_id":1,"tenant":{"settings":{"payment_methods":{
        "instapay":{"account_id":"1"},"card":{"account_id":99},"cash":{"account_id":4},"m_z":{"account_id":"x"}}}},)"
        + accounts + "}");
    // With one account and no rules, every method tried ends at that account.
    const Session bare = sessionOf(R"({"current_branch_id":1,"cash_accounts":[{"id":3,"branch_id":1}]})");
    struct Case { const Session *session; const char *method; std::optional<qint64> account; };
    const Case cases[] = {
        {&full, "instapay", 1}, // its own account, even in another branch
        {&full, "card", 6},     // a rule naming an account that is gone falls back to the system key
        {&full, "cash", 4},
        {&full, "wallet", 4},
        {&full, "bank", 6},
        {&full, "m_z", 6},
        {&bare, "instapay", 3},
        {&bare, "wallet", 3},
        {&bare, "cash", 3},
        {&bare, "m_z", 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accountFor(*c.session, QString::fromLatin1(c.method)), c.account) << c.method;
    EXPECT_EQ(accountFor(Session(), QStringLiteral("card")), std::nullopt);
}

TEST(Payment, QuickNotes)
{
    struct Case { double due; QList<double> notes; };
    // At most three notes come back, each above the due: a due of 5 starts at 10. 99.9995 counts
    // as 100 and so starts at 200, while 4.998 is far enough below 5 for that note to be offered.
    const Case cases[] = {
        {37.50, {50, 100, 200}}, {1234, {1250, 1300}}, {1200, {}}, {0, {5, 10, 20}},
        {4.998, {5, 10, 20}},    {5, {10, 20, 50}},    {99.9995, {200, 500, 1000}}, {180, {200, 500, 1000}},
        {960, {1000}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quickNotes(c.due), c.notes) << c.due;
}

// Random tenders of every mix against random dues: change and an open rest never come together,
// and change only ever comes out of cash.
TEST(Payment, SettlementInvariantsOverRandomTenders)
{
    // The seed is fixed so that a failure can be repeated. All rounds draw from one generator, so
    // a failing round is reached only by running those before it.
    const unsigned seed = 0x5E771E;
    std::mt19937 random(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char *methods[] = {"cash", "card", "bank", "wallet", "m_lx8kuc1n"};

    for (int round = 0; round < 20000; ++round) {
        QList<Settlement::Pair> pairs;
        const int rows = pick(1, 4);
        double cash = 0;
        for (int i = 0; i < rows; ++i) {
            // About a quarter of the rows are forced to 0, and the others are drawn in whole
            // hundredths up to 600.00, so the inputs are amounts that money can have.
            const double amount = pick(0, 3) == 0 ? 0 : pick(0, 60000) / 100.0;
            const QString method = QString::fromLatin1(methods[pick(0, 4)]);
            pairs.append({method, amount});
            if (method == QLatin1String("cash"))
                cash += amount;
        }
        const double due = pick(0, 100000) / 100.0;
        const Settlement s(pairs, due);
        const auto where = [&] { return ::testing::Message() << "seed " << seed << " round " << round << " due " << due; };

        ASSERT_FALSE(s.change() > 0 && s.remaining() > 0) << where();
        ASSERT_GE(s.change(), 0) << where();
        ASSERT_GE(s.remaining(), 0) << where();
        ASSERT_GE(s.tooMuch(), 0) << where();
        ASSERT_LE(s.change(), cash + 0.001) << where();
        ASSERT_EQ(s.applied().size(), pairs.size()) << where();

        double taken = 0;
        double booked = 0;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const double applied = s.applied()[i];
            // Rounding an applied amount to money again must change nothing, so no stray fractions
            // get booked.
            ASSERT_EQ(fixedMoney(applied), applied) << where();
            if (pairs[i].first == QLatin1String("cash")) {
                ASSERT_GE(applied, 0) << where();
                ASSERT_LE(applied, pairs[i].second) << where();
            } else {
                ASSERT_EQ(applied, pairs[i].second) << where() << " non-cash rows are booked in full";
            }
            taken += pairs[i].second - applied;
            booked += applied;
        }
        // Non-cash rows add nothing to `taken`, as they were just shown to be booked in full, so
        // the sum is what the cash rows gave back.
        ASSERT_NEAR(taken, s.change(), 0.001) << where() << " change must come out of the cash rows";
        // For example, card 70 and cash 5 on a due of 60 book 70, which is 60 minus 0 remaining
        // plus 10 too much.
        ASSERT_NEAR(booked, due - s.remaining() + s.tooMuch(), 0.001) << where();
        if (s.tooMuch() > 0) {
            ASSERT_NEAR(s.change(), cash, 0.001) << where() << " all cash goes back before non-cash is too much";
        }
    }
}
