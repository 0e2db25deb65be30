/*
 * Maps the money section's path to a factory that makes a new FinancePage on each call, wired to
 * the scope's API client and clock.
 */
#include "features/finance/ui/finance_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/finance/ui/finance_page.h"

namespace FinanceRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kFinance), QStringLiteral("FinancePage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                return new FinancePage(*scope.services()->api, scope.services()->clock.get());
            }};
}

} // namespace FinanceRoutes
