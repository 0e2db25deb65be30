#pragma once

#include "core/routing/route_table.h"

// The till section.
namespace PosRoutes {

RouteDef section();

} // namespace PosRoutes
