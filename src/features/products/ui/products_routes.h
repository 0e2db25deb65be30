#pragma once

#include "core/routing/route_table.h"
#include "features/products/import/import_spec.h"

#include <QString>

class AppScope;
class QWidget;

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

// What the import wizard imports for products (also offered during onboarding).
const ImportSpec &importSpec();
// The import wizard over the application's services, importing what `spec` describes.
QWidget *importPage(AppScope &scope, const ImportSpec &spec);

} // namespace ProductsRoutes
