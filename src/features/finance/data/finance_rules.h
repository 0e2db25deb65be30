#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Session;

// What the money screen offers a user: its tabs and top-bar actions follow the permissions
// alone (owners get no bypass), so a user may reach the screen and find nothing in it.
namespace FinanceAccess {
enum class Tab { cashBoxes, payments, expenses, shifts, journal, chart };

QList<Tab> tabsFor(const Session &session);
bool canTransfer(const Session &session);
bool canAddExpense(const Session &session);
// The chart's "New account" button.
bool canAddAccount(const Session &session);
// The expense sheet's "New expense type" entry.
bool canAddExpenseType(const Session &session);
} // namespace FinanceAccess

namespace AccountKeys {
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kParentId = "parent_id";
inline constexpr std::string_view kIsCash = "is_cash";
inline constexpr std::string_view kBalance = "balance";
inline constexpr std::string_view kBranchId = "branch_id";
inline constexpr std::string_view kCashOnly = "cash_only";
inline constexpr std::string_view kAsset = "asset";
inline constexpr std::string_view kExpense = "expense";
} // namespace AccountKeys

namespace FinancePaths {
inline constexpr const char *kAccounts = "/accounts";
inline constexpr const char *kTransfer = "/accounts/transfer";
inline constexpr const char *kExpenses = "/expenses";
inline constexpr const char *kPayments = "/payments";
inline constexpr const char *kShifts = "/shifts";
inline constexpr const char *kJournal = "/journal";
} // namespace FinancePaths

namespace Accounts {
// The five account types in the order the chart and the form show them.
QStringList types();
bool isRoot(const json::object &account);
// A balance as the service sends it: a number, a numeric text, else 0.
double balanceOf(const json::object &account);
// The first root account of `type` in `accounts`; none when the list has none.
std::optional<qint64> rootOf(const QList<json::object> &accounts, const QString &type);
// The list of `data` of a GET /accounts reply, each element taken as a map.
QList<json::object> fromReply(const json::object &reply);
} // namespace Accounts

// What the account form sends. The cash flag only counts while the type is "asset": a flag
// left on after switching to another type would otherwise book, say, an expense account as
// a cash box of the branch.
struct AccountDraft
{
    QString code;
    QString name;
    QString type = QString::fromLatin1(AccountKeys::kExpense.data(), AccountKeys::kExpense.size());
    bool cash = false;

    bool isCash() const;
    json::object body(const QList<json::object> &accounts, std::optional<qint64> branchId) const;
};

// The code of a new expense type: one above the highest integer code among the sheet's types
// (5000 when it has none; a code that is not an integer counts as 0), moved on past every
// code the chart already uses.
qint64 newExpenseTypeCode(const QList<json::object> &sheetTypes, const QList<json::object> &allAccounts);
json::object newExpenseTypeBody(qint64 code, const QString &name, const QList<json::object> &allAccounts);

namespace ExpenseKeys {
inline constexpr std::string_view kUuid = "uuid";
inline constexpr std::string_view kExpenseAccountId = "expense_account_id";
inline constexpr std::string_view kPaidFromAccountId = "paid_from_account_id";
inline constexpr std::string_view kAmount = "amount";
inline constexpr std::string_view kNote = "note";
inline constexpr std::string_view kConfirmOverdraft = "confirm_overdraft";
inline constexpr std::string_view kCashShort = "cash_short";
inline constexpr const char *kEntity = "expense";
} // namespace ExpenseKeys

json::object expenseBody(const QString &uuid, qint64 expenseAccountId, std::optional<qint64> paidFrom, double amount,
                         const QString &note);

// The transfer sheet's figures for what is typed now.
struct TransferPreview
{
    double amount = 0;
    double sourceBalance = 0;
    double destinationBalance = 0;
    bool over = false;

    static TransferPreview of(const QList<json::object> &boxes, std::optional<qint64> source,
                              std::optional<qint64> destination, const QString &amountText);
    // The first box with `id`'s balance; 0 when there is none.
    static double balanceOf(const QList<json::object> &boxes, std::optional<qint64> id);
};

namespace TransferCheck {
enum class Box { ok, required, same };
enum class Amount { ok, invalid, over };
Box box(std::optional<qint64> self, std::optional<qint64> other);
Amount amount(const QString &text, double sourceBalance);
} // namespace TransferCheck

json::object transferBody(qint64 from, qint64 to, double amount, const QString &note);

// What the record-payment sheet was opened for.
struct PaymentForm
{
    std::optional<qint64> invoiceId{};
    std::optional<qint64> contactId{};
    QString direction = QStringLiteral("in");
    std::optional<double> suggestedAmount{};

    bool collects() const { return direction == QLatin1String("in"); }
    // The amount field's first text: two decimals, or empty.
    QString initialAmount() const;
    // `account` none: the method's own account from the session, else null.
    json::object body(const Session &session, std::optional<qint64> account, const QString &method, double amount,
                      const QString &note, const QString &reference) const;
};
