/*
 * Describes the route that opens a new employee form, built from the scope's API client and
 * session with its parameters preset, inside a window frame.
 */
#include "features/onboarding/ui/employee_route.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/window/window_frame.h"
#include "features/hr/ui/employee_form_page.h"
#include "features/staff/ui/staff_page.h"

namespace OnboardingEmployeeRoute {

RouteDef route()
{
    // The builder ignores the route state, so the page does not depend on how it was addressed.
    return {Paths::of(Paths::kOnboardingEmployee), QStringLiteral("EmployeeFormPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                EmployeeFormPage::Params params;
                params.loginDefault = true;
                params.createRole = RoleFlow::createRole;
                // Outside the shell the page carries the window's own strip.
                return new WindowFrame(new EmployeeFormPage(*scope.services()->api, *scope.sessionCubit(), params));
            }};
}

} // namespace OnboardingEmployeeRoute
