/*
 * Registers the fake service's routes on one server, feature by feature, and answers the health
 * check itself. Each feature's install function adds its own handlers; the sequence matters where
 * two patterns fit one path.
 */
#include "routes.h"

#include "fake_server.h"

namespace FakeApi {

void installRoutes(Server &server)
{
    installHealthRoutes(server);
    installAuthRoutes(server);
    installSyncRoutes(server);
    installProductRoutes(server);
    // Before any "/contacts/:id" route, which would take the path otherwise.
    installContactImportRoutes(server);
    installInvoiceRoutes(server);
    installListRoutes(server);
    installSupportRoutes(server);
    installFinanceRoutes(server);
    installReportRoutes(server);
    installSettingsRoutes(server);
    installBranchRoutes(server);
    installShiftRoutes(server);
    installHrRoutes(server);
    installStockRoutes(server);
    installContactRoutes(server);
    installEmployeeRoutes(server);
    installPayrollRoutes(server);
    installOnboardingRoutes(server);
}

void installHealthRoutes(Server &server)
{
    // Reads neither the request nor the state, so the answer is the same whatever is stored or
    // whoever asks.
    server.route(
        QStringLiteral("GET"), QStringLiteral("/health"),
        [](const Request &, State &) { return Response::ok(json::object{{"status", "ok"}}); }, Access::Public);
}

} // namespace FakeApi
