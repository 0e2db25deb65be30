#include "features/invoices/ui/invoices_routes.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/placeholder_page.h"
#include "features/invoices/ui/find_invoice_page.h"
#include "features/invoices/ui/invoice_details_page.h"
#include "features/invoices/ui/invoices_page.h"
#include "features/invoices/ui/return_page.h"

namespace InvoicesRoutes {

namespace {

// The one value of the return query that opens the finder for a return.
constexpr const char *kReturnOn = "1";

// A router made without the application's services (a test of the routes alone) shows what
// each page would be given instead.
QWidget *invoicesStandIn(const char *screen, PlaceholderPage::Given given = {})
{
    return new PlaceholderPage(QString::fromLatin1(screen), QString(), std::move(given));
}

} // namespace

RouteDef section()
{
    return {Paths::of(Paths::kInvoices), QStringLiteral("InvoicesPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                const std::optional<Session> session = scope.sessionCubit() ? scope.sessionCubit()->session() : std::nullopt;
                if (!scope.services() || !session)
                    return invoicesStandIn("InvoicesPage");
                return new InvoicesPage(*scope.services()->api, *session);
            },
                 {
                     {Paths::of(Paths::kInvoiceFinder), QStringLiteral("FindInvoicePage"),
                      [](AppScope &scope, const RouteState &state) -> QWidget * {
                          const FinderArgs args = finderArgs(state);
                          if (!scope.services())
                              return invoicesStandIn("FindInvoicePage",
                                                     {{QStringLiteral("code"), Placeholder::shown(args.code)},
                                                      {QStringLiteral("returnMode"), Placeholder::shown(args.returnMode)}});
                          return new FindInvoicePage(args.code, args.returnMode, *scope.services()->api);
                      }},
                     {Paths::of(Paths::kInvoice), QStringLiteral("InvoiceDetailsPage"),
                      [](AppScope &scope, const RouteState &state) -> QWidget * {
                          const std::optional<qint64> id = invoiceId(state);
                          if (id && !scope.services())
                              return invoicesStandIn("InvoiceDetailsPage", {{QStringLiteral("invoiceId"), Placeholder::shown(std::optional<qint64>(*id))}});
                          return id ? new InvoiceDetailsPage(*id, *scope.services()->api) : nullptr;
                      }},
                     {Paths::of(Paths::kInvoiceReturn), QStringLiteral("ReturnPage"),
                      [](AppScope &scope, const RouteState &state) -> QWidget * {
                          const std::optional<qint64> id = invoiceId(state);
                          if (id && !scope.services())
                              return invoicesStandIn("ReturnPage", {{QStringLiteral("invoiceId"), Placeholder::shown(std::optional<qint64>(*id))}});
                          return id ? new ReturnPage(*id, *scope.services()->api) : nullptr;
                      }},
                 }};
}

FinderArgs finderArgs(const RouteState &state)
{
    return {state.query(Paths::of(Paths::kCodeQuery)),
            state.query(Paths::of(Paths::kReturnQuery)) == QString::fromLatin1(kReturnOn)};
}

std::optional<qint64> invoiceId(const RouteState &state)
{
    return RouteState::parseId(state.param(QStringLiteral("id")));
}

} // namespace InvoicesRoutes
