#pragma once

#include "core/routing/route_table.h"

// The staff step's new employee, a full page with the sign-in account switched on; it closes
// with the saved employee map.
namespace OnboardingEmployeeRoute {

RouteDef route();

} // namespace OnboardingEmployeeRoute
