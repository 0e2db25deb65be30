#include "features/products/ui/products_routes.h"

#include "core/routing/paths.h"
#include "core/widgets/placeholder_page.h"

namespace ProductsRoutes {

namespace {

PlaceholderPage::Given formGiven(const FormArgs &args)
{
    return {{QStringLiteral("id"), Placeholder::shown(args.id)},
            {QStringLiteral("parentId"), Placeholder::shown(args.parentId)}};
}

} // namespace

RouteDef section()
{
    using Given = PlaceholderPage::Given;
    using Placeholder::route;
    return route(Paths::kProducts, "ProductsPage",
                 {
                     route(Paths::kProductNew, "ProductFormPage",
                           [](const RouteState &s) -> std::optional<Given> { return formGiven(newFormArgs(s)); }),
                     route(Paths::kProductImport, "ImportWizardPage",
                           [](const RouteState &) -> std::optional<Given> {
                               return Given{{QStringLiteral("spec"), importSpec()}};
                           }),
                     route(Paths::kProductLookups, "LookupsPage"),
                     route(Paths::kProduct, "ProductFormPage",
                           [](const RouteState &s) -> std::optional<Given> { return formGiven(editFormArgs(s)); }),
                 });
}

FormArgs newFormArgs(const RouteState &state)
{
    return {std::nullopt, RouteState::parseId(state.query(Paths::of(Paths::kParentQuery)))};
}

FormArgs editFormArgs(const RouteState &state)
{
    return {RouteState::parseId(state.param(QStringLiteral("id"))), std::nullopt};
}

QString importSpec()
{
    return QStringLiteral("products");
}

} // namespace ProductsRoutes
