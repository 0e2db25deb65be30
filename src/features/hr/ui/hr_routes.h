#pragma once

#include "core/routing/route_table.h"
#include "core/utils/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// The people section (employees, attendance, payroll) and its pages, with what each page
// reads from its location.
namespace HrRoutes {

// Makes a role on the spot for the employee form ("New role"): the new role, or none.
using RoleMaker = std::function<QCoro::Task<std::optional<json::object>>(QWidget *context)>;

// The employee profile and the role flow are the staff screens' own: the application's route
// list hands them over, so this section does not depend on the folder that depends on it.
RouteDef section(RouteDef personProfile, RoleMaker createRole);

// /hr/employees/:id: none when the id is not a number, and the profile cannot be shown.
std::optional<qint64> employeeId(const RouteState &state);
// /hr/employees/:id/edit: the employee comes as the navigation's extra object; the path's id
// is not read, and without one the form opens empty.
std::optional<json::object> employeeToEdit(const RouteState &state);

} // namespace HrRoutes
