/*
 * Checks the rules that decide what a finance user may open and what the finance sheets send: tabs
 * and actions by permission, and the request bodies for accounts, expense types, expenses,
 * transfers and payments. The functions under test take plain values, JSON lists or a session and
 * return a result, so no service runs and the tests share only two small builders. Most tests walk
 * a table of cases. Bodies are compared through their key lists, so both the order of the keys and
 * the absence of an optional one are part of what is checked.
 */
#include "core/auth/session.h"
#include "features/finance/data/finance_rules.h"
#include "support/sessions.h"
#include "support/json_keys.h"

#include <gtest/gtest.h>

namespace {

using Tab = FinanceAccess::Tab;


// Makes a chart account. Without a parent it is a root, which is what the rules look for when they
// place a new account; the name is the same for all because no rule here depends on it.
json::object account(qint64 id, const char *code, const char *type, json::value parent = nullptr)
{
    return json::object{{"id", id}, {"code", code}, {"name", "A"}, {"type", type}, {"parent_id", parent}};
}

// Both arguments are pasted in as raw JSON, an object of methods and an array of boxes, so they
// must be well formed. The user works in branch 1, which makes boxes with branch_id 1 the branch's
// own. The first piece is a QByteArray so that + joins text.
Session storeSession(const char *methods, const char *cashAccounts)
{
    return Session(Json::parseObject(QByteArray(R"({"user":{"id":1,"default_branch_id":1},"current_branch_id":1,)")
                                     + R"("tenant":{"settings":{"payment_methods":)" + methods + "}},"
                                     + R"("cash_accounts":)" + cashAccounts + "}"));
}

} // namespace

// Tabs are compared as a list, so their order counts as well as their presence.
TEST(FinanceAccess, PermissionSetsGiveTabsAndActions)
{
    struct Case
    {
        const char *name;
        QStringList permissions;
        QList<Tab> tabs;
        bool transfer;
        bool expense;
    };
    // A permission's name does not tell its tab: shifts.manage opens none, while reports.finance
    // opens the shifts. accounts.view opens every tab but payments and allows neither action, and
    // accounts.manage allows transfers without opening a tab.
    const Case cases[] = {
        {"payments.view alone", {"payments.view"}, {Tab::payments}, false, false},
        {"expenses.manage alone", {"expenses.manage"}, {Tab::cashBoxes, Tab::expenses}, false, true},
        {"shifts.manage alone", {"shifts.manage"}, {}, false, false},
        {"payments.collect alone", {"payments.collect"}, {Tab::cashBoxes}, false, false},
        {"reports.finance alone", {"reports.finance"}, {Tab::shifts}, false, false},
        {"accounts.view", {"accounts.view"}, {Tab::cashBoxes, Tab::expenses, Tab::shifts, Tab::journal, Tab::chart},
         false, false},
        {"accounts.manage without view", {"accounts.manage"}, {}, true, false},
    };
    for (const Case &c : cases) {
        const Session session = TestSessions::withPermissions(c.permissions);
        EXPECT_EQ(FinanceAccess::tabsFor(session), c.tabs) << c.name;
        EXPECT_EQ(FinanceAccess::canTransfer(session), c.transfer) << c.name;
        EXPECT_EQ(FinanceAccess::canAddExpense(session), c.expense) << c.name;
    }
}

// The parent is the root account of the draft's own type, found in the chart, and the branch is
// sent for a cash box alone.
TEST(AccountDraft, BodyKeepsKeyOrderParentOnlyWithARootAndBranchOnlyForCash)
{
    // Account 1 is the asset root and 5 the expense root. Account 2 is an asset too, but it has a
    // parent and so must not be picked; there is no liability at all.
    const QList<json::object> chart{account(1, "1000", "asset"), account(2, "1001", "asset", 1),
                                    account(5, "5000", "expense")};
    struct Case
    {
        const char *name;
        AccountDraft draft;
        QStringList keys;
        // Empty means that the body has no parent_id key, as the key list of the same case shows.
        std::optional<qint64> parent;
    };
    const Case cases[] = {
        {"cash box", {" 1002 ", " Till 2 ", "asset", true},
         {"code", "name", "type", "is_cash", "parent_id", "branch_id"}, 1},
        {"plain asset", {"1003", "Stock", "asset", false}, {"code", "name", "type", "is_cash", "parent_id"}, 1},
        {"liability without a root", {"2001", "Loan", "liability", false}, {"code", "name", "type", "is_cash"}, {}},
        // The switch shows only for assets; a flag left on when the type changed books no box.
        {"cash flag left on an expense", {"5001", "Rent", "expense", true},
         {"code", "name", "type", "is_cash", "parent_id"}, 5},
    };
    for (const Case &c : cases) {
        const json::object body = c.draft.body(chart, 7);
        EXPECT_EQ(jsonKeys(body), c.keys) << c.name;
        EXPECT_EQ(Json::intOpt(body, "parent_id"), c.parent) << c.name;
        // A branch_id among the expected keys marks the case as a cash box, so is_cash must be
        // true in exactly those cases.
        EXPECT_EQ(Json::flag(body, "is_cash"), c.keys.contains("branch_id")) << c.name;
    }
    // The first draft again, this time for its values: " 1002 " and " Till 2 " must arrive
    // trimmed, and the 7 passed in must come back as the branch.
    const json::object cash = cases[0].draft.body(chart, 7);
    EXPECT_EQ(Json::text(cash, "code"), "1002");
    EXPECT_EQ(Json::text(cash, "name"), "Till 2");
    EXPECT_EQ(Json::intOpt(cash, "branch_id"), 7);
}

// The new code is one above the highest integer code in the sheet, raised further while any
// account in the chart already has it.
TEST(NewExpenseTypeCode, FollowsTheSheetsHighestIntegerCodePastTakenCodes)
{
    // Builds expense types with ids from 101 up, all under parent 9, from nothing but their codes.
    const auto types = [](std::initializer_list<const char *> codes) {
        QList<json::object> out;
        qint64 id = 100;
        for (const char *code : codes)
            out.append(account(++id, code, "expense", 9));
        return out;
    };
    struct Case
    {
        const char *name;
        QList<json::object> sheet;
        QList<json::object> chart;
        qint64 code;
    };
    // X1 is ignored, so 5101 leads to 5102, and an asset that holds 5102 pushes it to 5103. An
    // empty sheet starts at 5001, but one with only text codes counts its highest as 0 and gives
    // 1, or 2 when 1 is taken.
    const Case cases[] = {
        {"integers and a text code", types({"5100", "5101", "X1"}), {}, 5102},
        {"the next one taken by any account", types({"5100", "5101", "X1"}), {account(3, "5102", "asset")}, 5103},
        {"no types", {}, {}, 5001},
        {"only text codes", types({"rent", "misc"}), {}, 1},
        {"only text codes, 1 taken", types({"rent"}), {account(3, "1", "asset")}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(newExpenseTypeCode(c.sheet, c.chart), c.code) << c.name;

    const json::object body = newExpenseTypeBody(5102, "  Fuel ", {account(9, "5000", "expense")});
    EXPECT_EQ(jsonKeys(body), (QStringList{"code", "name", "type", "is_cash", "parent_id"}));
    EXPECT_EQ(Json::text(body, "code"), "5102");
    EXPECT_EQ(Json::text(body, "name"), "Fuel");
    // The same account 5000 now has a parent of its own, so it is no root and the key is left out.
    // The root is known by its missing parent, not by its code.
    EXPECT_FALSE(newExpenseTypeBody(1, "Fuel", {account(9, "5000", "expense", 1)}).contains("parent_id"));
}

// The two optional inputs are treated differently: a blank note drops its key, while an unchosen
// box keeps its key with null. An amount of 0 is still written; this function does not judge it.
TEST(ExpenseBody, SendsTheNoteOnlyWhenNotBlank)
{
    EXPECT_EQ(jsonKeys(expenseBody("u-1", 101, 2, 12.5, "  taxi  ")),
              (QStringList{"uuid", "expense_account_id", "paid_from_account_id", "amount", "note"}));
    const json::object blank = expenseBody("u-1", 101, std::nullopt, 0, "   ");
    EXPECT_EQ(jsonKeys(blank), (QStringList{"uuid", "expense_account_id", "paid_from_account_id", "amount"}));
    EXPECT_TRUE(blank.at("paid_from_account_id").is_null());
}

TEST(TransferRules, TheSourceBalanceBoundsTheAmount)
{
    // One balance as a number, one as text and one missing, which are read as 100, 12.5 and 0.
    const QList<json::object> boxes{json::object{{"id", 1}, {"balance", 100}}, json::object{{"id", 2}, {"balance", "12.5"}},
                                    json::object{{"id", 3}}};
    struct Case
    {
        const char *text;
        TransferCheck::Amount check;
        bool over;
        double after;
    };
    // Going over by 0.001 is still accepted and by 0.01 is not, so a difference below a cent
    // cannot block emptying a box. Text that gives no number counts as 0 in the preview, which
    // leaves the balance at 100, while the check calls it invalid. The last text is 50 in Arabic
    // digits.
    const Case cases[] = {
        {"100", TransferCheck::Amount::ok, false, 0},
        {"100.001", TransferCheck::Amount::ok, false, -0.001},
        {"100.01", TransferCheck::Amount::over, true, -0.01},
        {"0", TransferCheck::Amount::invalid, false, 100},
        {"", TransferCheck::Amount::invalid, false, 100},
        {"abc", TransferCheck::Amount::invalid, false, 100},
        {"\u0665\u0660", TransferCheck::Amount::ok, false, 50},
    };
    for (const Case &c : cases) {
        const TransferPreview preview = TransferPreview::of(boxes, 1, 2, QString::fromUtf8(c.text));
        // The check is given the balance that the preview found, so both judge the amount against
        // the same figure.
        EXPECT_EQ(TransferCheck::amount(QString::fromUtf8(c.text), preview.sourceBalance), c.check) << c.text;
        EXPECT_EQ(preview.over, c.over) << c.text;
        // Compared with a tolerance because 100 - 100.001 is not exact in binary floating point.
        EXPECT_NEAR(preview.sourceBalance - preview.amount, c.after, 1e-9) << c.text;
    }
    EXPECT_EQ(TransferPreview::balanceOf(boxes, 2), 12.5);
    EXPECT_EQ(TransferPreview::balanceOf(boxes, 3), 0);
    // An id that is not in the list gives 0, the same as a box without a balance.
    EXPECT_EQ(TransferPreview::balanceOf(boxes, 9), 0);
    // The first argument is the box being checked and the second is the other end. A missing first
    // one is required, an equal pair is the same box, and an unchosen other end is no reason to
    // complain yet.
    EXPECT_EQ(TransferCheck::box(std::nullopt, 1), TransferCheck::Box::required);
    EXPECT_EQ(TransferCheck::box(1, 1), TransferCheck::Box::same);
    EXPECT_EQ(TransferCheck::box(1, std::nullopt), TransferCheck::Box::ok);
    EXPECT_EQ(jsonKeys(transferBody(1, 2, 50, " ")), (QStringList{"from_account_id", "to_account_id", "amount"}));
    EXPECT_EQ(jsonKeys(transferBody(1, 2, 50, "x")), (QStringList{"from_account_id", "to_account_id", "amount", "note"}));
}

// One form serves two uses. Opened for an invoice it sends invoice_id and no direction; opened for
// a contact it sends contact_id with the direction.
TEST(PaymentForm, BodyFollowsWhatTheSheetWasOpenedFor)
{
    const Session session = storeSession(
        R"({"cash":{"enabled":true,"account_id":null},"card":{"enabled":true,"account_id":3}})",
        R"([{"id":1,"branch_id":null,"system_key":"bank"},{"id":2,"branch_id":1,"system_key":"cash"},{"id":3,"branch_id":1,"system_key":"card"}])");
    const PaymentForm invoice{.invoiceId = 40, .suggestedAmount = 150};
    // The note is only spaces and loses its key; the reference is trimmed to "R-1". No box was
    // chosen, yet account_id is among the keys.
    const json::object forInvoice = invoice.body(session, std::nullopt, "cash", 150, "  ", " R-1 ");
    EXPECT_EQ(jsonKeys(forInvoice), (QStringList{"invoice_id", "account_id", "method", "amount", "reference"}));
    EXPECT_EQ(Json::text(forInvoice, "reference"), "R-1");
    EXPECT_EQ(invoice.initialAmount(), "150.00");
    EXPECT_TRUE(invoice.collects());

    const PaymentForm payOut{.contactId = 8, .direction = "out"};
    const json::object out = payOut.body(session, 2, "card", 20, "note", "");
    EXPECT_EQ(jsonKeys(out), (QStringList{"contact_id", "direction", "account_id", "method", "amount", "note"}));
    EXPECT_EQ(Json::text(out, "direction"), "out");
    // The card method is tied to account 3 in this session, so a result of 2 can only come from
    // the user's choice.
    EXPECT_EQ(Json::intOpt(out, "account_id"), 2) << "a chosen box wins over the method's";
    EXPECT_FALSE(payOut.collects());
    EXPECT_EQ(payOut.initialAmount(), "");
}

// With no box chosen, the method's own account is used if it is still among the boxes. After that
// a method other than cash looks for a box by system key, and last comes a box of the user's
// branch.
TEST(PaymentForm, AnUnchosenBoxFallsToTheMethodsAccount)
{
    struct Case
    {
        const char *name;
        const char *methods;
        const char *boxes;
        const char *method;
        std::optional<qint64> account;
    };
    const char *boxes = R"([{"id":1,"branch_id":null,"system_key":"bank"},{"id":2,"branch_id":1,"system_key":"cash"},{"id":3,"branch_id":1}])";
    // Account 99 is not among the boxes, so card falls to the bank box, 1, and without a bank box
    // to 2. Cash takes 2, the branch's box, although box 1 has the system key "cash" and comes
    // first. Wallet takes 4 by its system key, past the bank box listed before it.
    const Case cases[] = {
        {"card with its own box", R"({"card":{"enabled":true,"account_id":3}})", boxes, "card", 3},
        {"card with a box that is gone", R"({"card":{"enabled":true,"account_id":99}})", boxes, "card", 1},
        {"card without bank box", R"({"card":{"enabled":true}})", R"([{"id":2,"branch_id":1,"system_key":"cash"}])",
         "card", 2},
        {"cash never looks a system key up", R"({"cash":{"enabled":true}})",
         R"([{"id":1,"branch_id":null,"system_key":"cash"},{"id":2,"branch_id":1}])", "cash", 2},
        {"no box at all", R"({})", R"([])", "cash", std::nullopt},
        {"wallet falls to the wallet box, not the bank", R"({"wallet":{"enabled":true}})",
         R"([{"id":1,"branch_id":null,"system_key":"bank"},{"id":4,"branch_id":1,"system_key":"wallet"},{"id":2,"branch_id":1}])",
         "wallet", 4},
    };
    for (const Case &c : cases) {
        const json::object body =
            PaymentForm{.contactId = 1}.body(storeSession(c.methods, c.boxes), std::nullopt, c.method, 5, "", "");
        EXPECT_EQ(Json::intOpt(body, "account_id"), c.account) << c.name;
        // The key must be there even when no box was found; the empty optional above would look
        // the same for a null and for a missing key.
        EXPECT_TRUE(body.contains("account_id")) << c.name;
    }
}
