/*
 * Builds the route tree of the contacts section: the list at its root, with the import wizard and
 * a contact's profile beneath it. The builders hand the API client and clock from the scope's
 * services to the pages, while the small helpers turn the location's query and parameters into
 * arguments.
 */
#include "features/contacts/ui/contacts_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/contacts/ui/contact_profile_page.h"
#include "features/contacts/ui/contacts_page.h"
#include "features/products/ui/products_routes.h"

namespace ContactsRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kContacts), QStringLiteral("ContactsPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                return new ContactsPage(*scope.services()->api, scope.services()->clock.get());
            },
            {
                {Paths::of(Paths::kContactImport), QStringLiteral("ImportWizardPage"),
                 [](AppScope &scope, const RouteState &s) {
                     // The wizard belongs to the products section; the spec passed in is what
                     // makes it import contacts.
                     return ProductsRoutes::importPage(scope, importSpec(importType(s)));
                 }},
                {Paths::of(Paths::kContact), QStringLiteral("ContactProfilePage"),
                 [](AppScope &scope, const RouteState &s) -> QWidget * {
                     const std::optional<qint64> id = contactId(s);
                     if (!id)
                         return nullptr; // not found
                     return new ContactProfilePage(*scope.services()->api, *id, scope.services()->clock.get());
                 }},
            }};
}

QString importType(const RouteState &state)
{
    // The default covers only a missing `type`: `?type=supplier` gives "supplier", and an unknown
    // word passes on to `contactSpec` as it stands.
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
