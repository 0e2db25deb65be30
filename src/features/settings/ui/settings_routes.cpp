/*
 * Builds the route tree of the settings section: the hub as the parent route and its ten screens
 * as children. Each entry pairs a path and a screen name with a builder that creates the page when
 * the route is opened, taking what the page needs from the AppScope it is given. The builders
 * dereference the scope's services and cubits directly, apart from the locale cubit, so these must
 * exist before a route is built. Access by permission is not decided here.
 */
#include "features/settings/ui/settings_routes.h"

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/sync/sync_service.h"
#include "core/widgets/app_scope.h"
#include "features/settings/ui/account_page.h"
#include "features/settings/ui/label_settings_page.h"
#include "features/settings/ui/print/printing_page.h"
#include "features/settings/ui/receipt_design_page.h"
#include "features/settings/ui/settings_page.h"
#include "features/settings/ui/store/branches_page.h"
#include "features/settings/ui/store/payment_methods_page.h"
#include "features/settings/ui/store/store_profile_page.h"
#include "features/settings/ui/support_audit_pages.h"
#include "features/settings/ui/sync_center_page.h"

namespace SettingsRoutes {

namespace {

// Shortens the table below: the path constant goes through Paths::of() and the screen name through
// fromLatin1(), so both can be written as plain literals. The name has to stay within Latin-1.
RouteDef page(const char *path, const char *screen, PageBuilder build)
{
    return {Paths::of(path), QString::fromLatin1(screen), std::move(build)};
}

} // namespace

RouteDef section()
{
    RouteDef hub = page(Paths::kSettings, "SettingsPage", [](AppScope &scope, const RouteState &) -> QWidget * {
        // The session is read when the route is built, not when the table is made, and
        // SettingsPage keeps its own copy. With nobody signed in there is no session to filter
        // tiles by, so the builder returns null instead of a page.
        const std::optional<Session> session = scope.sessionCubit()->session();
        return session ? new SettingsPage(*session) : nullptr;
    });
    hub.routes = {
        page(Paths::kAccount, "AccountPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 // A new AuthRepository is made around the shared API client for each page built.
                 return new AccountPage(AuthRepository(*scope.services()->api), *scope.sessionCubit());
             }),
        page(Paths::kPrinting, "PrintingPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 return new PrintingPage(*scope.services()->printer, scope.services()->clock);
             }),
        page(Paths::kReceiptDesign, "ReceiptDesignPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 return new ReceiptDesignPage(*scope.services()->api, *scope.sessionCubit(), scope.services()->clock);
             }),
        page(Paths::kLabels, "LabelSettingsPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 return new LabelSettingsPage(*scope.services()->printer);
             }),
        page(Paths::kSyncCenter, "SyncCenterPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 return new SyncCenterPage(*scope.services()->sync, *scope.syncCubit());
             }),
        page(Paths::kStoreProfile, "StoreProfilePage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 return new StoreProfilePage(*scope.services()->api, *scope.sessionCubit(), scope.services()->files);
             }),
        page(Paths::kPaymentMethods, "PaymentMethodsPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 // The language code is read once, as the page is built, and handed over as a
                 // plain string. A scope without a locale cubit falls back to Arabic.
                 const QString language =
                     scope.localeCubit() ? scope.localeCubit()->language().code : QStringLiteral("ar");
                 return new PaymentMethodsPage(*scope.services()->api, *scope.sessionCubit(), language,
                                               scope.services()->clock);
             }),
        page(Paths::kBranches, "BranchesPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 return new BranchesPage(*scope.services()->api, *scope.sessionCubit());
             }),
        page(Paths::kSupport, "SupportPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 // get() hands over a bare pointer with no share in ownership, so the page relies
                 // on the services to keep the clock alive. The same holds for AuditPage below.
                 return new SupportPage(*scope.services()->api, scope.services()->clock.get());
             }),
        page(Paths::kAudit, "AuditPage",
             [](AppScope &scope, const RouteState &) -> QWidget * {
                 return new AuditPage(*scope.services()->api, scope.services()->clock.get());
             }),
    };
    return hub;
}

} // namespace SettingsRoutes
