#include "features/purchases/ui/purchases_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/placeholder_page.h"
#include "features/purchases/ui/purchase_page.h"

namespace PurchasesRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kPurchases), QStringLiteral("PurchasePage"),
            [](AppScope &scope, const RouteState &state) -> QWidget * {
                AppServices *services = scope.services();
                // A router made without the application's services (a test of the routes alone)
                // shows the screen's name in its place.
                if (!services || !services->db || !services->catalog || !services->clock || !services->submitter
                    || !scope.sessionCubit())
                    return new PlaceholderPage(QStringLiteral("PurchasePage"), state.location.toString());
                return new PurchasePage(*services, *scope.sessionCubit(), scope.syncCubit());
            }};
}

} // namespace PurchasesRoutes
