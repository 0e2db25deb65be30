/*
 * Ties the assistant's path to its page: the route's builder makes a new page on each call, with
 * the API client of the scope's services.
 */
#include "features/assistant/ui/assistant_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/assistant/ui/assistant_page.h"

namespace AssistantRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kAssistant), QStringLiteral("AssistantPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                return new AssistantPage(*scope.services()->api);
            }};
}

} // namespace AssistantRoutes
