/*
 * Holds the money screen's decisions apart from its widgets: which tabs and actions the
 * permissions open, whether a transfer fits its source box, and what JSON goes out for accounts,
 * expenses, transfers and payments. Callers pass in the session, the account lists already fetched
 * and the typed values; the results depend on those alone. The account builders find their parent
 * through Accounts::rootOf, so they need the whole chart rather than a filtered list.
 * TransferPreview and TransferCheck share one slack, so the preview and the field's error switch
 * at the same amount.
 */
#include "features/finance/data/finance_rules.h"

#include "core/auth/session.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "core/payments/payment_models.h"

#include <QSet>

#include <algorithm>

namespace {

QString financeKey(std::string_view key)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

// The starting point when the sheet has no expense types yet; the first code tried is then 5001.
constexpr qint64 kExpenseCodeBase = 5000;
// A source box may be emptied to the last piaster; a hair over it is rounding, not an overdraft.
constexpr double kTransferSlack = 0.001;

} // namespace

namespace FinanceAccess {

QList<Tab> tabsFor(const Session &session)
{
    // The checks run in the order of the returned list. "accounts.view" alone opens every tab
    // except payments, while "payments.collect" alone opens just the cash boxes.
    QList<Tab> tabs;
    if (session.canAny({QStringLiteral("accounts.view"), QStringLiteral("payments.collect"),
                        QStringLiteral("expenses.manage")}))
        tabs.append(Tab::cashBoxes);
    if (session.can(QStringLiteral("payments.view")))
        tabs.append(Tab::payments);
    if (session.canAny({QStringLiteral("expenses.manage"), QStringLiteral("accounts.view")}))
        tabs.append(Tab::expenses);
    if (session.canAny({QStringLiteral("accounts.view"), QStringLiteral("reports.finance")}))
        tabs.append(Tab::shifts);
    if (session.can(QStringLiteral("accounts.view"))) {
        tabs.append(Tab::journal);
        tabs.append(Tab::chart);
    }
    return tabs;
}

bool canTransfer(const Session &session) { return session.can(QStringLiteral("accounts.manage")); }
bool canAddExpense(const Session &session) { return session.can(QStringLiteral("expenses.manage")); }
bool canAddAccount(const Session &session) { return session.can(QStringLiteral("accounts.manage")); }
bool canAddExpenseType(const Session &session) { return session.can(QStringLiteral("accounts.manage")); }

} // namespace FinanceAccess

namespace Accounts {

QStringList types()
{
    return {QStringLiteral("asset"), QStringLiteral("liability"), QStringLiteral("equity"), QStringLiteral("revenue"),
            QStringLiteral("expense")};
}

bool isRoot(const json::object &account)
{
    const json::value *parent = Json::find(account, AccountKeys::kParentId);
    // A missing parent and a null one both make a root.
    return !parent || parent->is_null();
}

double balanceOf(const json::object &account)
{
    return Fmt::toDouble(Json::find(account, AccountKeys::kBalance));
}

std::optional<qint64> rootOf(const QList<json::object> &accounts, const QString &type)
{
    // Both conditions must hold on the same account, so a child of the right type is passed over;
    // with several roots of one type, list order decides.
    for (const json::object &account : accounts)
        if (Json::text(account, AccountKeys::kType) == type && isRoot(account))
            return Session::idOf(Json::find(account, AccountKeys::kId));
    return std::nullopt;
}

QList<json::object> fromReply(const json::object &reply)
{
    QList<json::object> out;
    // A reply without a "data" list gives an empty list, which callers cannot tell from a chart
    // with no accounts.
    if (const json::array *rows = Json::arrayAt(reply, "data"))
        for (const json::value &row : *rows)
            out.append(asMap(row));
    return out;
}

} // namespace Accounts

bool AccountDraft::isCash() const
{
    return cash && type == financeKey(AccountKeys::kAsset);
}

json::object AccountDraft::body(const QList<json::object> &accounts, std::optional<qint64> branchId) const
{
    json::object out;
    out[AccountKeys::kCode] = Json::jstr(code.trimmed());
    out[AccountKeys::kName] = Json::jstr(name.trimmed());
    out[AccountKeys::kType] = Json::jstr(type);
    out[AccountKeys::kIsCash] = isCash();
    // With no root of this type in the list, the parent key is left out altogether, not sent as
    // null.
    if (const std::optional<qint64> parent = Accounts::rootOf(accounts, type))
        out[AccountKeys::kParentId] = *parent;
    // The branch key goes out for cash boxes only. There a null says that no branch was given,
    // while other accounts carry no such key.
    if (isCash())
        out[AccountKeys::kBranchId] = branchId ? json::value(*branchId) : json::value(nullptr);
    return out;
}

qint64 newExpenseTypeCode(const QList<json::object> &sheetTypes, const QList<json::object> &allAccounts)
{
    qint64 base = kExpenseCodeBase;
    if (!sheetTypes.isEmpty()) {
        // Once the sheet has types, 5000 no longer counts, even as a minimum: codes "120" and "A7"
        // give a base of 120. If none is an integer the base stays 0 and the search starts at 1.
        base = 0;
        for (const json::object &type : sheetTypes) {
            bool ok = false;
            const qint64 code = Json::text(type, AccountKeys::kCode).toLongLong(&ok);
            base = std::max(base, ok ? code : 0);
        }
    }
    // Codes of the whole chart are gathered, since an account of another type may already hold the
    // next number. With 5120 the highest type and 5121 used elsewhere, the result is 5122. The
    // comparison is by text, so "05121" does not block 5121.
    QSet<QString> taken;
    for (const json::object &account : allAccounts)
        taken.insert(Json::text(account, AccountKeys::kCode));
    qint64 code = base + 1;
    while (taken.contains(QString::number(code)))
        ++code;
    return code;
}

json::object newExpenseTypeBody(qint64 code, const QString &name, const QList<json::object> &allAccounts)
{
    json::object out;
    out[AccountKeys::kCode] = Json::jstr(QString::number(code));
    out[AccountKeys::kName] = Json::jstr(name.trimmed());
    out[AccountKeys::kType] = Json::jstr(financeKey(AccountKeys::kExpense));
    out[AccountKeys::kIsCash] = false;
    if (const std::optional<qint64> parent = Accounts::rootOf(allAccounts, financeKey(AccountKeys::kExpense)))
        out[AccountKeys::kParentId] = *parent;
    return out;
}

json::object expenseBody(const QString &uuid, qint64 expenseAccountId, std::optional<qint64> paidFrom, double amount,
                         const QString &note)
{
    // The uuid comes from the caller and must stay the same when the same expense is sent again:
    // MoneyChecks::expense relies on it to get the booked expense back.
    json::object out;
    out[ExpenseKeys::kUuid] = Json::jstr(uuid);
    out[ExpenseKeys::kExpenseAccountId] = expenseAccountId;
    // No source account is sent as an explicit null, whereas a blank note is left out.
    out[ExpenseKeys::kPaidFromAccountId] = paidFrom ? json::value(*paidFrom) : json::value(nullptr);
    out[ExpenseKeys::kAmount] = amount;
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty())
        out[ExpenseKeys::kNote] = Json::jstr(trimmed);
    return out;
}

double TransferPreview::balanceOf(const QList<json::object> &boxes, std::optional<qint64> id)
{
    if (!id)
        return 0;
    for (const json::object &box : boxes)
        if (Session::idOf(Json::find(box, AccountKeys::kId)) == id)
            return Accounts::balanceOf(box);
    return 0;
}

TransferPreview TransferPreview::of(const QList<json::object> &boxes, std::optional<qint64> source,
                                    std::optional<qint64> destination, const QString &amountText)
{
    TransferPreview out;
    // Text that does not parse counts as 0 here, so the preview still has figures while the user
    // types; TransferCheck::amount is what calls it invalid.
    out.amount = NumberInput::parse(amountText).value_or(0);
    out.sourceBalance = balanceOf(boxes, source);
    out.destinationBalance = balanceOf(boxes, destination);
    // With 100 in the box, 100 and 100.0005 pass and 100.01 is over. With no source chosen the
    // balance is 0, so any amount beyond the slack is over.
    out.over = out.amount > out.sourceBalance + kTransferSlack;
    return out;
}

namespace TransferCheck {

Box box(std::optional<qint64> self, std::optional<qint64> other)
{
    // This must come before the comparison: two unchosen boxes are equal as empty optionals and
    // would otherwise be reported as the same box.
    if (!self)
        return Box::required;
    return self == other ? Box::same : Box::ok;
}

Amount amount(const QString &text, double sourceBalance)
{
    const std::optional<double> value = NumberInput::parse(text);
    // Zero and negative amounts stop here; the balance test below would let them through for a box
    // with money in it.
    if (!value || *value <= 0)
        return Amount::invalid;
    return *value > sourceBalance + kTransferSlack ? Amount::over : Amount::ok;
}

} // namespace TransferCheck

json::object transferBody(qint64 from, qint64 to, double amount, const QString &note)
{
    // MoneyChecks::transferTarget and judgeTransfer read the ids and the amount back under these
    // keys, so a key renamed here must be renamed there too.
    json::object out;
    out["from_account_id"] = from;
    out["to_account_id"] = to;
    out["amount"] = amount;
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty())
        out["note"] = Json::jstr(trimmed);
    return out;
}

QString PaymentForm::initialAmount() const
{
    // Fixed notation keeps large sums out of exponent form: 12.5 becomes "12.50".
    return suggestedAmount ? QString::number(*suggestedAmount, 'f', 2) : QString();
}

json::object PaymentForm::body(const Session &session, std::optional<qint64> account, const QString &method,
                               double amount, const QString &note, const QString &reference) const
{
    json::object out;
    if (invoiceId)
        out["invoice_id"] = *invoiceId;
    if (contactId)
        out["contact_id"] = *contactId;
    // The direction goes out only without an invoice. MoneyChecks follows the same split: it
    // compares directions for a contact's payments and not for an invoice's.
    if (!invoiceId)
        out["direction"] = Json::jstr(direction);
    if (!account)
        account = accountFor(session, method);
    out["account_id"] = account ? json::value(*account) : json::value(nullptr);
    out["method"] = Json::jstr(method);
    out["amount"] = amount;
    if (const QString trimmed = note.trimmed(); !trimmed.isEmpty())
        out["note"] = Json::jstr(trimmed);
    if (const QString trimmed = reference.trimmed(); !trimmed.isEmpty())
        out["reference"] = Json::jstr(trimmed);
    return out;
}
