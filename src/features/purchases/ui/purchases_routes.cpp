#include "features/purchases/ui/purchases_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace PurchasesRoutes {

RouteDef section()
{
    return Placeholder::route(Paths::kPurchases, "PurchasePage");
}

} // namespace PurchasesRoutes
