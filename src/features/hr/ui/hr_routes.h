#pragma once

#include "core/routing/route_table.h"
#include "core/utils/json.h"

#include <optional>

// The people section (employees, attendance, payroll) and its pages, with what each page
// reads from its location.
namespace HrRoutes {

RouteDef section();

// /hr/employees/:id: none when the id is not a number, and the profile cannot be shown.
std::optional<qint64> employeeId(const RouteState &state);
// /hr/employees/:id/edit: the employee comes as the navigation's extra object; the path's id
// is not read, and without one the form opens empty.
std::optional<json::object> employeeToEdit(const RouteState &state);

} // namespace HrRoutes
