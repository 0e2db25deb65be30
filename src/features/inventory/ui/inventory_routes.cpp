#include "features/inventory/ui/inventory_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace InventoryRoutes {

RouteDef section()
{
    using Given = PlaceholderPage::Given;
    using Placeholder::route;
    return route(Paths::kInventory, "InventoryPage",
                 {
                     route(Paths::kStockDocument, "StockDocumentPage",
                           [](const RouteState &s) -> std::optional<Given> {
                               return Given{{QStringLiteral("type"), documentType(s)}};
                           }),
                 });
}

QString documentType(const RouteState &state)
{
    return state.query(Paths::of(Paths::kTypeQuery)).value_or(QStringLiteral("adjustment"));
}

} // namespace InventoryRoutes
