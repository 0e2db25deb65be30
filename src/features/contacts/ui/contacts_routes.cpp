#include "features/contacts/ui/contacts_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"
#include "features/products/ui/products_routes.h"

namespace ContactsRoutes {

RouteDef section()
{
    using Placeholder::route;
    return route(Paths::kContacts, "ContactsPage",
                 {
                     {Paths::of(Paths::kContactImport), QStringLiteral("ImportWizardPage"),
                      [](AppScope &scope, const RouteState &s) {
                          return ProductsRoutes::importPage(scope, importSpec(importType(s)));
                      }},
                     route(Paths::kContact, "ContactProfilePage", Placeholder::byId("contactId", &contactId)),
                 });
}

QString importType(const RouteState &state)
{
    return state.query(Paths::of(Paths::kTypeQuery)).value_or(QStringLiteral("customer"));
}

ImportSpec importSpec(const QString &type)
{
    return contactSpec(type);
}

std::optional<qint64> contactId(const RouteState &state)
{
    return RouteState::parseId(state.param(QStringLiteral("id")));
}

} // namespace ContactsRoutes
