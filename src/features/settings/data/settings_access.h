#pragma once

#include <QString>

#include <optional>

// Who may open which settings screen. The hub hides a tile from a user without its
// permission, but a location can be reached without the hub (a link, a restored
// location), so the router asks the same table before it shows the screen.
namespace SettingsAccess {

inline constexpr const char *kSettingsManage = "settings.manage";
inline constexpr const char *kBranchesManage = "branches.manage";
inline constexpr const char *kAuditView = "audit.view";
// The roles screen edits roles; holding only users.manage does not let a user in there.
inline constexpr const char *kRolesManage = "roles.manage";

// The permission the settings screen at `matchedPath` asks for; none for the hub itself,
// for screens every user may open and for paths outside the settings section.
std::optional<QString> permissionFor(const QString &matchedPath);

} // namespace SettingsAccess
