#include "features/settings/ui/settings_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace SettingsRoutes {

RouteDef section()
{
    using Placeholder::route;
    return route(Paths::kSettings, "SettingsPage",
                 {
                     route(Paths::kAccount, "AccountPage"),
                     route(Paths::kPrinting, "PrintingPage"),
                     route(Paths::kReceiptDesign, "ReceiptDesignPage"),
                     route(Paths::kLabels, "LabelSettingsPage"),
                     route(Paths::kSyncCenter, "SyncCenterPage"),
                     route(Paths::kStoreProfile, "StoreProfilePage"),
                     route(Paths::kPaymentMethods, "PaymentMethodsPage"),
                     route(Paths::kBranches, "BranchesPage"),
                     route(Paths::kSupport, "SupportPage"),
                     route(Paths::kAudit, "AuditPage"),
                 });
}

} // namespace SettingsRoutes
