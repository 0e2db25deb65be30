#include "features/staff/ui/staff_routes.h"

#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/placeholder_page.h"
#include "features/staff/ui/staff_page.h"

namespace StaffRoutes {

RouteDef section()
{
    return {Paths::of(Paths::kStaff), QStringLiteral("StaffPage"),
            [](AppScope &scope, const RouteState &) -> QWidget * {
                // A router made without services (a test of the routes alone) shows the page's name.
                if (!scope.services())
                    return new PlaceholderPage(QStringLiteral("StaffPage"), QString(), {});
                return new StaffPage(*scope.services()->api);
            }};
}

RouteDef roleEditor()
{
    return {Paths::of(Paths::kRoleEditor), QStringLiteral("RoleEditor"),
            [](AppScope &scope, const RouteState &state) -> QWidget * {
                if (!scope.services())
                    return new PlaceholderPage(QStringLiteral("RoleEditor"), QString(), {});
                const auto *args = std::any_cast<RoleEditorArgs>(&state.extra);
                return new RoleEditor(*scope.services()->api, args ? *args : RoleEditorArgs{});
            }};
}

} // namespace StaffRoutes
