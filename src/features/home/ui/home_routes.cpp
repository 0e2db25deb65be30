/*
 * Defines the dashboard section's route, whose factory builds a new, parentless HomePage from the
 * scope's services and session cubit each time it is called.
 */
#include "features/home/ui/home_routes.h"

#include "core/auth/session_cubit.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/home/ui/home_page.h"

namespace HomeRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kHome), QStringLiteral("HomePage"), [](AppScope &scope, const RouteState &) -> QWidget * {
                AppServices &services = *scope.services();
                return new HomePage(*services.api, *scope.sessionCubit(), services.clock.get());
            }};
}

} // namespace HomeRoutes
