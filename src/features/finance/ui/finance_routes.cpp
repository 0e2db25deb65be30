#include "features/finance/ui/finance_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace FinanceRoutes {

RouteDef section()
{
    return Placeholder::route(Paths::kFinance, "FinancePage");
}

} // namespace FinanceRoutes
