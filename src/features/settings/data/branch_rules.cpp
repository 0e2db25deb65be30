/*
 * Reads branch objects leniently and turns the dialog's fields into request bodies. A balance
 * reaches the dialog through cashText() and comes back as typed text; amountOf() reads unparsable
 * text as 0, so validCashText() has to be asked first to tell a typo from a zero. Creation carries
 * the cash inside its body, while an edit reports it apart from the body, through
 * openingCashChange().
 */
#include "features/settings/data/branch_rules.h"

#include "core/utils/number_input.h"

#include <cmath>

namespace BranchRules {

namespace {

// A missing key or a non-boolean such as 1 matches neither true nor false. That gives the two
// callers opposite defaults: a branch without flags is not main, but is active.
bool branchIs(const json::object &branch, std::string_view key, bool value)
{
    const json::value *stored = Json::find(branch, key);
    return stored && stored->is_bool() && stored->get_bool() == value;
}

} // namespace

bool isMain(const json::object &branch)
{
    return branchIs(branch, "is_main", true);
}

bool isActive(const json::object &branch)
{
    return !branchIs(branch, "is_active", false);
}

double cashBalance(const json::object &branch)
{
    const json::value *value = Json::find(branch, "cash_balance");
    if (!value)
        return 0;
    const std::optional<double> number = value->is_string() ? NumberInput::parse(Json::text(*value)) : Json::numOpt(value);
    // NaN and infinity fall back to 0, so cashText() never has to cast or format them.
    return number && std::isfinite(*number) ? *number : 0;
}

QString cashText(const json::object &branch)
{
    const double balance = cashBalance(branch);
    if (balance == 0)
        return {};
    // The bound keeps the cast within qint64, and whole numbers of this size are exact in a
    // double. Larger or fractional balances use up to 15 significant digits.
    if (balance == std::trunc(balance) && std::abs(balance) < 1e15)
        return QString::number(qint64(balance));
    return QString::number(balance, 'g', 15);
}

double amountOf(const QString &cashText)
{
    return NumberInput::parse(cashText).value_or(0);
}

bool validCashText(const QString &cashText)
{
    if (cashText.trimmed().isEmpty())
        return true;
    const std::optional<double> amount = NumberInput::parse(cashText);
    return amount && *amount >= 0;
}

json::object createBody(const QString &name, const QString &phone, const QString &address, const QString &cashText)
{
    json::object body{{"name", Json::jstr(name.trimmed())},
                      {"phone", Json::jstr(phone.trimmed())},
                      {"address", Json::jstr(address.trimmed())}};
    const double amount = amountOf(cashText);
    // Zero, negative and unparsable amounts all leave the key out of the body.
    if (amount > 0)
        body["opening_cash"] = amount;
    return body;
}

json::object editBody(const QString &name, const QString &phone, const QString &address, bool active)
{
    return {{"name", Json::jstr(name.trimmed())},
            {"phone", Json::jstr(phone.trimmed())},
            {"address", Json::jstr(address.trimmed())},
            {"is_active", active}};
}

std::optional<double> openingCashChange(const QString &initialText, const QString &cashText)
{
    // Texts are compared, not amounts: retyping "1500" as "1500.0" counts as a change. Clearing
    // "1500" returns 0, which differs from nullopt, the sign that the cash was left alone.
    if (cashText.trimmed() == initialText.trimmed())
        return std::nullopt;
    return amountOf(cashText);
}

QList<MenuEntry> menuFor(const QSet<QString> &permissions, const json::object &branch)
{
    const bool branches = permissions.contains(QLatin1String(kManageBranches));
    QList<MenuEntry> entries;
    if (branches)
        entries << MenuEntry::edit;
    if (permissions.contains(QLatin1String(kManageWarehouses)))
        entries << MenuEntry::warehouse;
    if (branches && !isMain(branch))
        entries << MenuEntry::remove;
    return entries;
}

bool mayCreate(const QSet<QString> &permissions)
{
    return permissions.contains(QLatin1String(kManageBranches));
}

} // namespace BranchRules
