#pragma once

#include "core/routing/route_table.h"

#include <QString>

// The stock section and its pages, with what each page reads from its location.
namespace InventoryRoutes {

RouteDef section();

// /inventory/document?type=transfer: the kind of stock document, an adjustment when not given.
QString documentType(const RouteState &state);

} // namespace InventoryRoutes
