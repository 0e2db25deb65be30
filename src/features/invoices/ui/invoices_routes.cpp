#include "features/invoices/ui/invoices_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace InvoicesRoutes {

namespace {

// The one value of the return query that opens the finder for a return.
constexpr const char *kReturnOn = "1";

} // namespace

RouteDef section()
{
    using Given = PlaceholderPage::Given;
    using Placeholder::route;
    return route(Paths::kInvoices, "InvoicesPage",
                 {
                     route(Paths::kInvoiceFinder, "FindInvoicePage",
                           [](const RouteState &s) -> std::optional<Given> {
                               const FinderArgs args = finderArgs(s);
                               return Given{{QStringLiteral("code"), Placeholder::shown(args.code)},
                                            {QStringLiteral("returnMode"), Placeholder::shown(args.returnMode)}};
                           }),
                     route(Paths::kInvoice, "InvoiceDetailsPage", Placeholder::byId("invoiceId", &invoiceId)),
                     route(Paths::kInvoiceReturn, "ReturnPage", Placeholder::byId("invoiceId", &invoiceId)),
                 });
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
