/*
 * Declares the products section as a route with its child pages, and turns a location into what
 * the pages need. The new and edit routes share one form page; they differ only in the FormArgs
 * read from the query or from the path. Pages are made when their route's builder is called and
 * take their services from the scope.
 */
#include "features/products/ui/products_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/products/ui/form/product_form_page.h"
#include "features/products/ui/list/products_page.h"
#include "features/products/ui/import/import_wizard_page.h"
#include "features/products/ui/lookups/lookups_page.h"

namespace ProductsRoutes {

namespace {

QWidget *formPage(AppScope &scope, const FormArgs &args)
{
    return new ProductFormPage(*scope.services(), args.id, args.parentId);
}

} // namespace

QWidget *importPage(AppScope &scope, const ImportSpec &spec)
{
    return new ImportWizardPage(*scope.services(), spec);
}

// The fixed child paths are listed before the product path, whose id segment could also be read as
// matching a word such as "new".
RouteDef section()
{
    return {Paths::of(Paths::kProducts), QStringLiteral("ProductsPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                return new ProductsPage(*scope.services());
            },
                 {
                     {Paths::of(Paths::kProductNew), QStringLiteral("ProductFormPage"),
                      [](AppScope &scope, const RouteState &s) -> QWidget * { return formPage(scope, newFormArgs(s)); }},
                     {Paths::of(Paths::kProductImport), QStringLiteral("ImportWizardPage"),
                      [](AppScope &scope, const RouteState &) { return importPage(scope, importSpec()); }},
                     {Paths::of(Paths::kProductLookups), QStringLiteral("LookupsPage"),
                      [](AppScope &scope, const RouteState &) -> QWidget * {
                          return new LookupsPage(*scope.services());
                      }},
                     {Paths::of(Paths::kProduct), QStringLiteral("ProductFormPage"),
                      [](AppScope &scope, const RouteState &s) -> QWidget * { return formPage(scope, editFormArgs(s)); }},
                 }};
}

// Leaves the id empty, so the form gets at most a parent: "parent=7" gives {none, 7}.
FormArgs newFormArgs(const RouteState &state)
{
    return {std::nullopt, RouteState::parseId(state.query(Paths::of(Paths::kParentQuery)))};
}

// The reverse of newFormArgs(): only the id is filled, and the parent stays empty.
FormArgs editFormArgs(const RouteState &state)
{
    return {RouteState::parseId(state.param(QStringLiteral("id"))), std::nullopt};
}

const ImportSpec &importSpec()
{
    return productSpec();
}

} // namespace ProductsRoutes
