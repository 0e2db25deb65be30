/*
 * Builds the route tree for the people section and turns a location into the page it shows. The
 * section route holds the kiosk, the employee forms and the profile route handed in by the caller
 * as its children. Page builders run later, taking services from the scope they are given; the
 * edit route also reads its employee from the route state.
 */
#include "features/hr/ui/hr_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/hr/ui/employee_form_page.h"
#include "features/hr/ui/hr_page.h"
#include "features/hr/ui/kiosk_page.h"
#include "features/hr/ui/payroll_tab.h"

namespace HrRoutes {

namespace {

// With byId false, any employee in the state is ignored and the form adds. With byId true, the
// extra object wins over the path: id 7 without an object sets employeeId to 7, while "abc" gives
// no page.
QWidget *employeeFormFor(AppScope &scope, const RouteState &state, bool byId, const RoleMaker &createRole)
{
    EmployeeFormPage::Params params;
    params.createRole = createRole;
    if (byId) {
        params.employee = employeeToEdit(state);
        // Opened without the employee map (a typed or restored location): load it by id, so
        // the save edits this employee instead of adding a copy.
        if (!params.employee) {
            params.employeeId = employeeId(state);
            if (!params.employeeId)
                return nullptr;
        }
    }
    return new EmployeeFormPage(*scope.services()->api, *scope.sessionCubit(), params);
}

} // namespace

RouteDef section(RouteDef personProfile, RoleMaker createRole)
{
    // Set before the route is returned, so a page built from it already finds the payroll factory.
    HrPage::setPayrollTab([](ApiClient &client) -> QWidget * { return new PayrollTab(client); });
    RouteDef kiosk{Paths::of(Paths::kKiosk), QStringLiteral("KioskPage"),
                   [](AppScope &scope, const RouteState &) -> QWidget * {
                       AppServices &services = *scope.services();
                       return new KioskPage(*services.api, *services.db, *services.sync, scope.syncCubit(), *services.clock);
                   }};
    RouteDef hr{Paths::of(Paths::kHr), QStringLiteral("HrPage"),
                [](AppScope &scope, const RouteState &) -> QWidget * {
                    return new HrPage(*scope.services()->api, scope.services()->clock.get());
                }};
    hr.routes = {
                     kiosk,
                     {Paths::of(Paths::kEmployeeNew), QStringLiteral("EmployeeFormPage"),
                      [createRole](AppScope &scope, const RouteState &state) { return employeeFormFor(scope, state, false, createRole); }},
                     std::move(personProfile),
                     {Paths::of(Paths::kEmployeeEdit), QStringLiteral("EmployeeFormPage"),
                      [createRole](AppScope &scope, const RouteState &state) { return employeeFormFor(scope, state, true, createRole); }},
    };
    return hr;
}

std::optional<qint64> employeeId(const RouteState &state)
{
    return RouteState::parseId(state.param(QStringLiteral("id")));
}

std::optional<json::object> employeeToEdit(const RouteState &state)
{
    // The pointer form yields null for an empty extra or another type, where the reference form
    // would throw.
    if (const auto *employee = std::any_cast<json::object>(&state.extra))
        return *employee;
    return std::nullopt;
}

} // namespace HrRoutes
