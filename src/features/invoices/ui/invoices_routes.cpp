/*
 * Builds the route tree for the invoices section: the list page at the root, with the finder, the
 * details and the return page as its children. Each builder takes the shared API client from the
 * scope's services and reads the page's inputs from the route state through finderArgs() or
 * invoiceId(). A builder answers null when what its page cannot do without is missing, which is a
 * session for the list and a numeric id for details and return.
 */
#include "features/invoices/ui/invoices_routes.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/invoices/ui/find_invoice_page.h"
#include "features/invoices/ui/invoice_details_page.h"
#include "features/invoices/ui/invoices_page.h"
#include "features/invoices/ui/return_page.h"

namespace InvoicesRoutes {

namespace {

// The one value of the return query that opens the finder for a return.
constexpr const char *kReturnOn = "1";

} // namespace

RouteDef section()
{
    return {Paths::of(Paths::kInvoices), QStringLiteral("InvoicesPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                // The session is a local that ends with this builder, so the page has to take the
                // rights it needs while it is being constructed.
                const std::optional<Session> session = scope.sessionCubit()->session();
                return session ? new InvoicesPage(*scope.services()->api, *session) : nullptr;
            },
                 {
                     {Paths::of(Paths::kInvoiceFinder), QStringLiteral("FindInvoicePage"),
                      [](AppScope &scope, const RouteState &state) -> QWidget * {
                          // The finder has no required input: without a code it still opens.
                          const FinderArgs args = finderArgs(state);
                          return new FindInvoicePage(args.code, args.returnMode, *scope.services()->api);
                      }},
                     {Paths::of(Paths::kInvoice), QStringLiteral("InvoiceDetailsPage"),
                      [](AppScope &scope, const RouteState &state) -> QWidget * {
                          const std::optional<qint64> id = invoiceId(state);
                          return id ? new InvoiceDetailsPage(*id, *scope.services()->api) : nullptr;
                      }},
                     {Paths::of(Paths::kInvoiceReturn), QStringLiteral("ReturnPage"),
                      [](AppScope &scope, const RouteState &state) -> QWidget * {
                          const std::optional<qint64> id = invoiceId(state);
                          return id ? new ReturnPage(*id, *scope.services()->api) : nullptr;
                      }},
                 }};
}

// A missing return parameter compares unequal to "1", so the mode stays off, as it does for
// return=true.
FinderArgs finderArgs(const RouteState &state)
{
    return {state.query(Paths::of(Paths::kCodeQuery)),
            state.query(Paths::of(Paths::kReturnQuery)) == QString::fromLatin1(kReturnOn)};
}

// The name "id" must match the placeholder in the route's path: /invoices/42/return gives 42,
// /invoices/abc gives none.
std::optional<qint64> invoiceId(const RouteState &state)
{
    return RouteState::parseId(state.param(QStringLiteral("id")));
}

} // namespace InvoicesRoutes
