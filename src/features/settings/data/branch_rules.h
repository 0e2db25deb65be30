#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Branches as the branches screen and the branch dialog read and write them, without widgets.
namespace BranchRules {

inline constexpr const char *kBranchesPath = "/branches";
inline constexpr const char *kWarehousesPath = "/warehouses";
inline constexpr const char *kManageBranches = "branches.manage";
inline constexpr const char *kManageWarehouses = "warehouses.manage";

// Only an exact true marks the main branch, only an exact false a stopped one.
bool isMain(const json::object &branch);
bool isActive(const json::object &branch);
// The cash box's balance: a number or number text, 0 otherwise.
double cashBalance(const json::object &branch);

// The dialog's first cash text: empty for 0, a whole amount without decimals ("1500"), else
// its plain number text ("1500.5").
QString cashText(const json::object &branch);
// The typed cash amount: 0 when empty or not a number.
double amountOf(const QString &cashText);
// Whether a typed cash text may be saved: empty, or a number of 0 or more.
bool validCashText(const QString &cashText);

json::object createBody(const QString &name, const QString &phone, const QString &address, const QString &cashText);
json::object editBody(const QString &name, const QString &phone, const QString &address, bool active);
// The amount to set the cash box to when editing: only when the trimmed cash text changed.
std::optional<double> openingCashChange(const QString &initialText, const QString &cashText);

// The row menu's entries for a user's permissions, in their order.
enum class MenuEntry { edit, warehouse, remove };
QList<MenuEntry> menuFor(const QSet<QString> &permissions, const json::object &branch);
bool mayCreate(const QSet<QString> &permissions);

} // namespace BranchRules
