#include "features/contacts/ui/contacts_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace ContactsRoutes {

RouteDef section()
{
    using Given = PlaceholderPage::Given;
    using Placeholder::route;
    return route(Paths::kContacts, "ContactsPage",
                 {
                     route(Paths::kContactImport, "ImportWizardPage",
                           [](const RouteState &s) -> std::optional<Given> {
                               return Given{{QStringLiteral("spec"), importSpec(importType(s))}};
                           }),
                     route(Paths::kContact, "ContactProfilePage", Placeholder::byId("contactId", &contactId)),
                 });
}

QString importType(const RouteState &state)
{
    return state.query(Paths::of(Paths::kTypeQuery)).value_or(QStringLiteral("customer"));
}

QString importSpec(const QString &type)
{
    return QStringLiteral("contactSpec(%1)").arg(type);
}

std::optional<qint64> contactId(const RouteState &state)
{
    return RouteState::parseId(state.param(QStringLiteral("id")));
}

} // namespace ContactsRoutes
