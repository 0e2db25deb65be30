#pragma once

#include "core/routing/route_table.h"

#include <QString>

// The reports hub and the report pages.
namespace ReportsRoutes {

RouteDef section();

// /reports/:key: which report.
QString reportKey(const RouteState &state);

} // namespace ReportsRoutes
