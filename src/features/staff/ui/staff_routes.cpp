/*
 * Builds three routes, each pairing a path and a name with a function that makes the page on the
 * scope's API service. The role editor and the profile also read the route state, and each handles
 * missing data differently.
 */
#include "features/staff/ui/staff_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "features/hr/ui/hr_routes.h"
#include "features/staff/ui/person_profile_page.h"
#include "features/staff/ui/staff_page.h"

namespace StaffRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kStaff), QStringLiteral("StaffPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                return new StaffPage(*scope.services()->api);
            }};
}

RouteDef roleEditor()
{
    return {Paths::of(Paths::kRoleEditor), QStringLiteral("RoleEditor"),
            [](AppScope &scope, const RouteState &state) -> QWidget * {
                // The pointer form of any_cast gives null instead of throwing when extra is empty
                // or holds another type; the editor then opens with default arguments.
                const auto *args = std::any_cast<RoleEditorArgs>(&state.extra);
                return new RoleEditor(*scope.services()->api, args ? *args : RoleEditorArgs{});
            }};
}

RouteDef personProfile()
{
    return {Paths::of(Paths::kEmployee), QStringLiteral("PersonProfilePage"),
            [](AppScope &scope, const RouteState &state) -> QWidget * {
                const std::optional<qint64> id = HrRoutes::employeeId(state);
                // Without an id no page is built and the route yields null.
                if (!id)
                    return nullptr;
                return new PersonProfilePage(*scope.services()->api, *id);
            }};
}

} // namespace StaffRoutes
