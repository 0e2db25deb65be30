#include "features/assistant/ui/assistant_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace AssistantRoutes {

RouteDef section()
{
    return Placeholder::route(Paths::kAssistant, "AssistantPage");
}

} // namespace AssistantRoutes
