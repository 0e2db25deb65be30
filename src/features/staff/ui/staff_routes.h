#pragma once

#include "core/routing/route_table.h"

// The staff and roles section.
namespace StaffRoutes {

RouteDef section();

} // namespace StaffRoutes
