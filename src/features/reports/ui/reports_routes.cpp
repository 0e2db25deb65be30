#include "features/reports/ui/reports_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace ReportsRoutes {

RouteDef section()
{
    using Given = PlaceholderPage::Given;
    using Placeholder::route;
    return route(Paths::kReports, "ReportsHubPage",
                 {
                     route(Paths::kReport, "ReportPage",
                           [](const RouteState &s) -> std::optional<Given> {
                               return Given{{QStringLiteral("key"), reportKey(s)}};
                           }),
                 });
}

QString reportKey(const RouteState &state)
{
    return state.param(QStringLiteral("key")).value_or(QString());
}

} // namespace ReportsRoutes
