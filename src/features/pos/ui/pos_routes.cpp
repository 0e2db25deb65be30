/*
 * Gives the till's route a builder that makes a new PosPage from its scope, which must have
 * services and a session cubit by then.
 */
#include "features/pos/ui/pos_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/pos/ui/pos_page.h"

namespace PosRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kPos), QStringLiteral("PosPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                return new PosPage(*scope.services(), *scope.sessionCubit(), scope.syncCubit());
            }};
}

} // namespace PosRoutes
