#include "features/products/ui/products_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/products/ui/form/product_form_page.h"
#include "features/products/ui/list/products_page.h"
#include "features/products/ui/import/import_wizard_page.h"
#include "features/products/ui/lookups/lookups_page.h"
#include "core/widgets/placeholder_page.h"

namespace ProductsRoutes {

namespace {

PlaceholderPage::Given formGiven(const FormArgs &args)
{
    return {{QStringLiteral("id"), Placeholder::shown(args.id)},
            {QStringLiteral("parentId"), Placeholder::shown(args.parentId)}};
}

// The form over the application's services; a router made without them (a test of the
// routes alone) shows what the page would be given instead.
QWidget *formPage(AppScope &scope, const FormArgs &args)
{
    if (!scope.services())
        return new PlaceholderPage(QStringLiteral("ProductFormPage"), QString(), formGiven(args));
    return new ProductFormPage(*scope.services(), args.id, args.parentId);
}

} // namespace

QWidget *importPage(AppScope &scope, const ImportSpec &spec)
{
    if (!scope.services())
        return new PlaceholderPage(QStringLiteral("ImportWizardPage"), QString(), {{QStringLiteral("spec"), spec.type}});
    return new ImportWizardPage(*scope.services(), spec);
}

RouteDef section()
{
    using Placeholder::route;
    return {Paths::of(Paths::kProducts), QStringLiteral("ProductsPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                if (!scope.services())
                    return new PlaceholderPage(QStringLiteral("ProductsPage"), QString(), {});
                return new ProductsPage(*scope.services());
            },
                 {
                     {Paths::of(Paths::kProductNew), QStringLiteral("ProductFormPage"),
                      [](AppScope &scope, const RouteState &s) -> QWidget * { return formPage(scope, newFormArgs(s)); }},
                     {Paths::of(Paths::kProductImport), QStringLiteral("ImportWizardPage"),
                      [](AppScope &scope, const RouteState &) { return importPage(scope, importSpec()); }},
                     {Paths::of(Paths::kProductLookups), QStringLiteral("LookupsPage"),
                      [](AppScope &scope, const RouteState &) -> QWidget * {
                          if (!scope.services())
                              return new PlaceholderPage(QStringLiteral("LookupsPage"), QString(), {});
                          return new LookupsPage(*scope.services());
                      }},
                     {Paths::of(Paths::kProduct), QStringLiteral("ProductFormPage"),
                      [](AppScope &scope, const RouteState &s) -> QWidget * { return formPage(scope, editFormArgs(s)); }},
                 }};
}

FormArgs newFormArgs(const RouteState &state)
{
    return {std::nullopt, RouteState::parseId(state.query(Paths::of(Paths::kParentQuery)))};
}

FormArgs editFormArgs(const RouteState &state)
{
    return {RouteState::parseId(state.param(QStringLiteral("id"))), std::nullopt};
}

const ImportSpec &importSpec()
{
    return productSpec();
}

} // namespace ProductsRoutes
