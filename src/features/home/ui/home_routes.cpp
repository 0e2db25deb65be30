#include "features/home/ui/home_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace HomeRoutes {

RouteDef section()
{
    return Placeholder::route(Paths::kHome, "HomePage");
}

} // namespace HomeRoutes
