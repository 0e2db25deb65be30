#pragma once

#include "core/routing/route_table.h"

// The assistant section.
namespace AssistantRoutes {

RouteDef section();

} // namespace AssistantRoutes
