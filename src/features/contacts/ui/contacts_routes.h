#pragma once

#include "core/routing/route_table.h"
#include "features/products/import/import_spec.h"

#include <QString>

#include <optional>

// The contacts section and its pages, with what each page reads from its location.
namespace ContactsRoutes {

RouteDef section();

// /contacts/import?type=supplier: the kind of contacts to import, customers when not given.
QString importType(const RouteState &state);
// The kind of import the import wizard opens with for contacts of a kind.
ImportSpec importSpec(const QString &type);
// /contacts/:id: none when the id is not a number, and the profile cannot be shown.
std::optional<qint64> contactId(const RouteState &state);

} // namespace ContactsRoutes
