#pragma once

#include "core/routing/route_table.h"

// The staff and roles section.
namespace StaffRoutes {

RouteDef section();
// The role editor, above the shell so any screen can await a new role.
RouteDef roleEditor();
// An employee's profile, a page of the people section at /hr/employees/:id.
RouteDef personProfile();

} // namespace StaffRoutes
