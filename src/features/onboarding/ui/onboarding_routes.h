#pragma once

#include "core/routing/route_table.h"

// The store set-up that a new store goes through, outside the shell, and the product import
// it offers.
namespace OnboardingRoutes {

RouteDef wizard();
RouteDef productImport();

} // namespace OnboardingRoutes
