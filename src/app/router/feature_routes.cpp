/*
 * Collects the route definitions of the features into two lists, one for pages outside the shell
 * and one for the sections inside it. Each call builds a fresh list, and the router finds its
 * routes by their place in the copy it keeps.
 */
#include "app/router/feature_routes.h"

#include "app/router/switching_page.h"
#include "features/assistant/ui/assistant_routes.h"
#include "features/auth/ui/auth_routes.h"
#include "features/contacts/ui/contacts_routes.h"
#include "features/finance/ui/finance_routes.h"
#include "features/home/ui/home_routes.h"
#include "features/hr/ui/hr_routes.h"
#include "features/inventory/ui/inventory_routes.h"
#include "features/invoices/ui/invoices_routes.h"
#include "features/onboarding/ui/employee_route.h"
#include "features/onboarding/ui/onboarding_routes.h"
#include "features/pos/ui/pos_routes.h"
#include "features/products/ui/products_routes.h"
#include "features/purchases/ui/purchases_routes.h"
#include "features/reports/ui/reports_routes.h"
#include "features/settings/ui/settings_routes.h"
#include "features/staff/ui/staff_page.h"
#include "features/staff/ui/staff_routes.h"

namespace FeatureRoutes {

// The role editor stands here, not under the staff section, so pushing it covers the shell while
// the sections underneath keep their pages.
QList<RouteDef> topLevel()
{
    return {
        AuthRoutes::splash(),
        SwitchingPage::route(),
        AuthRoutes::language(),
        AuthRoutes::login(),
        AuthRoutes::registration(),
        AuthRoutes::forgotPassword(),
        OnboardingRoutes::wizard(),
        OnboardingRoutes::productImport(),
        OnboardingEmployeeRoute::route(),
        StaffRoutes::roleEditor(),
    };
}

// The position is the index used by goSection and currentSection: home is 0, settings is 12.
// Moving an entry changes the number callers must pass.
QList<RouteDef> sections()
{
    return {
        HomeRoutes::section(),
        PosRoutes::section(),
        PurchasesRoutes::section(),
        ProductsRoutes::section(),
        InvoicesRoutes::section(),
        ContactsRoutes::section(),
        InventoryRoutes::section(),
        FinanceRoutes::section(),
        HrRoutes::section(StaffRoutes::personProfile(), RoleFlow::createRole),
        ReportsRoutes::section(),
        StaffRoutes::section(),
        AssistantRoutes::section(),
        SettingsRoutes::section(),
    };
}

} // namespace FeatureRoutes
