#pragma once

#include "core/routing/route_table.h"

// The purchasing section.
namespace PurchasesRoutes {

RouteDef section();

} // namespace PurchasesRoutes
