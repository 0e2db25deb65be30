#include "features/onboarding/ui/onboarding_routes.h"

#include "core/routing/paths.h"
#include "core/window/window_frame.h"
#include "features/onboarding/ui/onboarding_page.h"
#include "features/products/ui/products_routes.h"

namespace OnboardingRoutes {

namespace {

// Outside the shell a screen carries the window's own strip, so the frameless window can be
// moved and closed.
RouteDef framed(RouteDef route)
{
    route.build = [inner = std::move(route.build)](AppScope &scope, const RouteState &state) -> QWidget * {
        QWidget *page = inner(scope, state);
        return page ? new WindowFrame(page) : nullptr;
    };
    return route;
}

} // namespace

RouteDef wizard()
{
    // The wizard draws its own window strip.
    return {Paths::of(Paths::kOnboarding), QStringLiteral("OnboardingPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * { return new OnboardingPage(scope); }};
}

RouteDef productImport()
{
    return framed({Paths::of(Paths::kOnboardingImport), QStringLiteral("ImportWizardPage"),
                   [](AppScope &scope, const RouteState &) {
                       return ProductsRoutes::importPage(scope, ProductsRoutes::importSpec());
                   }});
}

} // namespace OnboardingRoutes
