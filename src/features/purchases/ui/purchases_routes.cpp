/*
 * Defines the purchase route; its factory builds a new page each time it is called, taking
 * services, session and sync from the scope it is given.
 */
#include "features/purchases/ui/purchases_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/purchases/ui/purchase_page.h"

namespace PurchasesRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kPurchases), QStringLiteral("PurchasePage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                return new PurchasePage(*scope.services(), *scope.sessionCubit(), scope.syncCubit());
            }};
}

} // namespace PurchasesRoutes
