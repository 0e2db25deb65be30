#pragma once

#include "core/routing/route_table.h"

// The settings section and its pages.
namespace SettingsRoutes {

RouteDef section();

} // namespace SettingsRoutes
