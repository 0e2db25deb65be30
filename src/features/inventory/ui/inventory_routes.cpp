/*
 * Declares the inventory route with the stock document route nested under it, and builds each page
 * from the services in the scope. The document's type travels in the location's query, so
 * documentType() is the link between the buttons that push the route and the page.
 */
#include "features/inventory/ui/inventory_routes.h"

#include "core/auth/session_cubit.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/inventory/ui/inventory_page.h"
#include "features/inventory/ui/stock_document_page.h"

namespace InventoryRoutes {

RouteDef section()
{
    RouteDef document{Paths::of(Paths::kStockDocument), QStringLiteral("StockDocumentPage"),
                      [](AppScope &scope, const RouteState &s) -> QWidget * {
                          // Without a session the page gets one made from an empty object, so it
                          // is still built.
                          return new StockDocumentPage(*scope.services(),
                                                       scope.sessionCubit()->session().value_or(Session(json::object{})),
                                                       scope.syncCubit(), documentType(s));
                      }};
    RouteDef inventory{Paths::of(Paths::kInventory), QStringLiteral("InventoryPage"),
                       [](AppScope &scope, const RouteState &) -> QWidget * {
                           return new InventoryPage(*scope.services()->api, scope.services()->clock.get());
                       }};
    inventory.routes = {document};
    return inventory;
}

// Only a missing type is replaced here; an unknown one passes through and StockDocument treats it
// as an adjustment.
QString documentType(const RouteState &state)
{
    return state.query(Paths::of(Paths::kTypeQuery)).value_or(QStringLiteral("adjustment"));
}

} // namespace InventoryRoutes
