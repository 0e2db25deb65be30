#pragma once

#include "core/routing/route_table.h"

// The dashboard section.
namespace HomeRoutes {

RouteDef section();

} // namespace HomeRoutes
