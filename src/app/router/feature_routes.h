#pragma once

#include "core/routing/route_table.h"

#include <QList>

// The application's routes, gathered from the features that own them. A feature's screens
// and what they read from their locations live in its own route file
// (features/<feature>/ui/<feature>_routes.h); this list only places them.
namespace FeatureRoutes {

// Outside the shell, in matching order.
QList<RouteDef> topLevel();
// The thirteen sections in section order (which is not the navigation's order), each with
// the pages over it.
QList<RouteDef> sections();

} // namespace FeatureRoutes
