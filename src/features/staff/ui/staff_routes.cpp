#include "features/staff/ui/staff_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace StaffRoutes {

RouteDef section()
{
    return Placeholder::route(Paths::kStaff, "StaffPage");
}

} // namespace StaffRoutes
