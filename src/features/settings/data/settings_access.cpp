/*
 * Maps a settings path to the permission it needs by walking a small fixed table and returning the
 * first row whose path covers it.
 */
#include "features/settings/data/settings_access.h"

#include "core/routing/paths.h"

#include <array>
#include <utility>

namespace SettingsAccess {

std::optional<QString> permissionFor(const QString &matchedPath)
{
    // A screen without a row here comes back as nullopt, just like an open one.
    static constexpr std::array<std::pair<const char *, const char *>, 5> guarded{{
        {Paths::kStoreProfile, kSettingsManage},
        {Paths::kPaymentMethods, kSettingsManage},
        {Paths::kReceiptDesign, kSettingsManage},
        {Paths::kBranches, kBranchesManage},
        {Paths::kAudit, kAuditView},
    }};
    for (const auto &[path, permission] : guarded) {
        if (Paths::isUnder(matchedPath, path))
            return QString::fromLatin1(permission);
    }
    return std::nullopt;
}

} // namespace SettingsAccess
