#include "features/pos/ui/pos_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace PosRoutes {

RouteDef section()
{
    return Placeholder::route(Paths::kPos, "PosPage");
}

} // namespace PosRoutes
