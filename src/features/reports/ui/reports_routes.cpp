/*
 * Declares the reports section as a hub route with one child route for a single report. Each
 * builder runs with the scope it is given, takes the page's dependencies from it, and returns null
 * when the page can't be made: the hub without a session, the child without a matching report.
 */
#include "features/reports/ui/reports_routes.h"

#include "core/auth/session_cubit.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/ui/report_page.h"
#include "features/reports/ui/reports_hub_page.h"

namespace ReportsRoutes {

RouteDef section()
{
    RouteDef hub{Paths::of(Paths::kReports), QStringLiteral("ReportsHubPage"),
                 [](AppScope &scope, const RouteState &) -> QWidget * {
                     const std::optional<Session> session = scope.sessionCubit()->session();
                     return session ? new ReportsHubPage(*session) : nullptr;
                 }};
    hub.routes = {
        {Paths::of(Paths::kReport), QStringLiteral("ReportPage"),
         [](AppScope &scope, const RouteState &state) -> QWidget * {
             // A key that names no report gets the not-found page.
             const ReportDef *def = reportByKey(reportKey(state));
             if (!def)
                 return nullptr;
             AppServices &services = *scope.services();
             // The clock goes over as a raw pointer, so its ownership stays with the services.
             return new ReportPage(*services.api, *scope.sessionCubit(), *def, services.clock.get());
         }},
    };
    return hub;
}

QString reportKey(const RouteState &state)
{
    // A missing parameter becomes an empty key, which is then looked up like any other.
    return state.param(QStringLiteral("key")).value_or(QString());
}

} // namespace ReportsRoutes
