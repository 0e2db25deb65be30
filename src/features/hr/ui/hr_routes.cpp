#include "features/hr/ui/hr_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/placeholder_page.h"
#include "features/hr/ui/hr_page.h"
#include "features/hr/ui/kiosk_page.h"
#include "features/hr/ui/payroll_tab.h"

namespace HrRoutes {

namespace {

PlaceholderPage::Given employeeForm(const std::optional<json::object> &employee)
{
    return {{QStringLiteral("employee"), employee ? QString::fromUtf8(Json::write(*employee)) : PlaceholderPage::none()},
            {QStringLiteral("loginEnabled"), Placeholder::shown(false)}};
}

} // namespace

RouteDef section()
{
    using Given = PlaceholderPage::Given;
    using Placeholder::route;
    HrPage::setPayrollTab([](ApiClient &client) -> QWidget * { return new PayrollTab(client); });
    RouteDef kiosk{Paths::of(Paths::kKiosk), QStringLiteral("KioskPage"),
                   [](AppScope &scope, const RouteState &) -> QWidget * {
                       // A router made without services (a test of the routes alone) shows the page's name.
                       if (!scope.services())
                           return new PlaceholderPage(QStringLiteral("KioskPage"), QString(), {});
                       AppServices &services = *scope.services();
                       return new KioskPage(*services.api, *services.db, *services.sync, scope.syncCubit(), *services.clock);
                   }};
    RouteDef hr{Paths::of(Paths::kHr), QStringLiteral("HrPage"),
                [](AppScope &scope, const RouteState &) -> QWidget * {
                    if (!scope.services())
                        return new PlaceholderPage(QStringLiteral("HrPage"), QString(), {});
                    return new HrPage(*scope.services()->api, scope.services()->clock.get());
                }};
    hr.routes = {
                     kiosk,
                     route(Paths::kEmployeeNew, "EmployeeFormPage",
                           [](const RouteState &) -> std::optional<Given> { return employeeForm(std::nullopt); }),
                     route(Paths::kEmployee, "PersonProfilePage", Placeholder::byId("employeeId", &employeeId)),
                     route(Paths::kEmployeeEdit, "EmployeeFormPage",
                           [](const RouteState &s) -> std::optional<Given> { return employeeForm(employeeToEdit(s)); }),
    };
    return hr;
}

std::optional<qint64> employeeId(const RouteState &state)
{
    return RouteState::parseId(state.param(QStringLiteral("id")));
}

std::optional<json::object> employeeToEdit(const RouteState &state)
{
    if (const auto *employee = std::any_cast<json::object>(&state.extra))
        return *employee;
    return std::nullopt;
}

} // namespace HrRoutes
