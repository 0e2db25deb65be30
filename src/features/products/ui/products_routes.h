#pragma once

#include "core/routing/route_table.h"

#include <QString>

#include <optional>

// The products section and its pages, with what each page reads from its location.
namespace ProductsRoutes {

RouteDef section();

// What the product form opens with: an id to edit, or a parent for a new variant.
struct FormArgs
{
    std::optional<qint64> id;
    std::optional<qint64> parentId;
    bool operator==(const FormArgs &) const = default;
};

// /products/new?parent=7: a new product, a variant of the parent when it is a number.
FormArgs newFormArgs(const RouteState &state);
// /products/:id: the product to edit; an id that is not a number opens an empty form.
FormArgs editFormArgs(const RouteState &state);

// The kind of import the import wizard opens with for products (also offered during onboarding).
QString importSpec();

} // namespace ProductsRoutes
