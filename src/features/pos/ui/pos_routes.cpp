#include "features/pos/ui/pos_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/placeholder_page.h"
#include "features/pos/ui/pos_page.h"

namespace PosRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kPos), QStringLiteral("PosPage"),
            [](AppScope &scope, const RouteState &state) -> QWidget * {
                AppServices *services = scope.services();
                // A router made without the application's services (a test of the routes
                // alone) shows the screen's name in its place.
                if (!services || !services->db || !services->catalog || !services->clock || !services->printer ||
                    !services->submitter || !scope.sessionCubit())
                    return new PlaceholderPage(QStringLiteral("PosPage"), state.location.toString());
                return new PosPage(*services, *scope.sessionCubit(), scope.syncCubit());
            }};
}

} // namespace PosRoutes
