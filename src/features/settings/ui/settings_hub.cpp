/*
 * Keeps the settings tiles in one table of groups, and works out from it which tiles a session may
 * see and what line stands under a tile. The table holds pointers to text methods instead of
 * words, so the language is chosen only when a tile is read with a `SettingsTexts`.
 */
#include "features/settings/ui/settings_hub.h"

#include "core/auth/session.h"
#include "core/routing/paths.h"
#include "core/theme/app_icons.h"
#include "features/settings/data/settings_access.h"
#include "features/settings/texts.h"

#include <QStringList>

namespace SettingsHub {

namespace {

using T = SettingsTexts;
using namespace SettingsAccess;

// The order here is the order on screen as `visibleTiles` returns it. A tile listed without a
// permission, such as the one for `kPrinting`, is open to every session.
QList<Group> build()
{
    return {
        {&T::storeProfile,
         {
             {AppIcons::storefront, &T::storeProfile, {&T::logo, &T::receiptFooterLine}, Paths::kStoreProfile, kSettingsManage},
             {AppIcons::payments, &T::paymentMethods, {&T::paymentMethodsHelp}, Paths::kPaymentMethods, kSettingsManage},
             {AppIcons::store, &T::branches, {&T::warehouses}, Paths::kBranches, kBranchesManage},
             {AppIcons::adminPanelSettings, &T::rolesPermissions, {&T::permissions}, Paths::kStaff, kRolesManage},
             {AppIcons::rocketLaunch, &T::setUpStore, {&T::setUpStoreHelp}, Paths::kOnboarding, kSettingsManage},
         }},
        {&T::printing,
         {
             {AppIcons::print, &T::printing, {&T::receipt58, &T::receipt80, &T::a4Paper}, Paths::kPrinting},
             {AppIcons::receiptLong, &T::receiptDesign, {&T::receiptDesignHelp}, Paths::kReceiptDesign, kSettingsManage},
             {AppIcons::qrCode, &T::barcodeStickers, {&T::barcodeStickersHelp}, Paths::kLabels},
             // The same words whatever the connection: the tile opens the place to look.
             {AppIcons::sync, &T::sync, {&T::syncHelp}, Paths::kSyncCenter},
         }},
        {&T::auditSupport,
         {
             {AppIcons::history, &T::auditLog, {}, Paths::kAudit, kAuditView},
             {AppIcons::supportAgent, &T::support, {}, Paths::kSupport},
         }},
        {&T::user,
         {
             {AppIcons::person, &T::changePassword, {&T::language, &T::quickSwitchPin}, Paths::kAccount},
         }},
    };
}

} // namespace

const QList<Group> &table()
{
    // Built on the first call and kept, so the returned reference stays valid. It holds no
    // translated words, so one table serves every language.
    static const QList<Group> groups = build();
    return groups;
}

QList<Group> visibleTiles(const Session &session)
{
    QList<Group> visible;
    for (const Group &group : table()) {
        Group kept{group.title, {}};
        for (const Tile &tile : group.tiles) {
            if (!tile.permission || session.can(QString::fromLatin1(tile.permission)))
                kept.tiles.append(tile);
        }
        // A group left without tiles is dropped with its title. Without `kAuditView` the audit
        // group still stays, because its support tile asks for no permission.
        if (!kept.tiles.isEmpty())
            visible.append(kept);
    }
    return visible;
}

std::optional<QString> subtitleOf(const Tile &tile, const SettingsTexts &texts)
{
    // No subtitle gives no value instead of an empty string, as for the audit log tile.
    if (tile.subtitle.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const Text part : tile.subtitle)
        parts << (texts.*part)();
    // The separator goes only between parts: three texts get two bullets, a single text gets none.
    return parts.join(QStringLiteral(" \u2022 "));
}

} // namespace SettingsHub
