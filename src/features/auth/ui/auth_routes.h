#pragma once

#include "core/routing/route_table.h"

// The guest screens' routes (splash, language, sign-in, registration, reset), each in the
// window frame, with their links going through the router by location.
namespace AuthRoutes {

RouteDef splash();
RouteDef language();
RouteDef login();
RouteDef registration();
RouteDef forgotPassword();

} // namespace AuthRoutes
