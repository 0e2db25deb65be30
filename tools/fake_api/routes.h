#pragma once

namespace FakeApi {

class Server;

// Every standard route of the fake service. Each feature's routes live in their own
// *_routes.cpp with one install function, called from here.
void installRoutes(Server &server);

void installHealthRoutes(Server &server);
void installAuthRoutes(Server &server);
void installSyncRoutes(Server &server);
void installProductRoutes(Server &server);
void installInvoiceRoutes(Server &server);
// Reading, finding and cancelling invoices (installed by installInvoiceRoutes).
void installInvoiceBookRoutes(Server &server);
void installListRoutes(Server &server);
void installSupportRoutes(Server &server);
void installFinanceRoutes(Server &server);
void installReportRoutes(Server &server);
void installSettingsRoutes(Server &server);
void installBranchRoutes(Server &server);
void installShiftRoutes(Server &server);
void installContactImportRoutes(Server &server);
void installContactRoutes(Server &server);
void installHrRoutes(Server &server);
void installStockRoutes(Server &server);
// Employee saves with their sign-in accounts, the staff profile and its lists.
void installEmployeeRoutes(Server &server);
void installPayrollRoutes(Server &server);
// The starter categories offered to a new store by its kind.
void installOnboardingRoutes(Server &server);

} // namespace FakeApi
