/*
 * Pins down where a location leads for a given session: first the single step of appRedirect, then
 * the chain that resolveRedirects makes of such steps, then the way back from the switching page.
 * Small builders make the RedirectInput values, and a table pairs them with a path and the
 * expected target. A table row shows one step only, so its target may itself redirect again; the
 * chain tests cover what follows.
 */
#include "app/router/app_redirect.h"
#include "support/sessions.h"

#include <gtest/gtest.h>

namespace {

using TestSessions::everything;
using TestSessions::withPermissions;

// Both flags are off while the session is already active, which shows that the loading gate comes
// before the session: /home still leads to /splash.
RedirectInput notLoaded()
{
    return {false, false, SessionActive{withPermissions(everything())}};
}
// The flags are on and only the session is open, so here the splash must come from the session
// alone.
RedirectInput unknown()
{
    return {true, true, SessionUnknown{}};
}
// The second flag is what sends a guest to /language; with it on, as in guest(), /language leads
// to /login instead.
RedirectInput newGuest()
{
    return {true, false, SessionGuest{}};
}
RedirectInput guest()
{
    return {true, true, SessionGuest{QStringLiteral("expired")}};
}
// needsOnboarding is a JSON value rather than a bool, so that the table can also pass 1 and "1",
// which must not force onboarding.
RedirectInput active(const QStringList &permissions, json::value needsOnboarding = false)
{
    return {true, true, SessionActive{withPermissions(permissions, std::move(needsOnboarding))}};
}
RedirectInput owner()
{
    return active(everything());
}
// Holds sales rights only, so /products/new falls back to /home. A user with products.view but no
// right to create is sent to /products instead.
RedirectInput cashier()
{
    return active({"sales.create", "sales.view"});
}

struct RedirectCase
{
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and each name once.
    const char *name;
    RedirectInput input;
    const char *path;
    const char *expected; // nullptr: stays
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RedirectCase; without it a failure would print the struct's raw bytes.
void PrintTo(const RedirectCase &c, std::ostream *os)
{
    *os << c.name;
}

class GlobalRedirect : public ::testing::TestWithParam<RedirectCase>
{
};

TEST_P(GlobalRedirect, DecidesWhatTheUserSees)
{
    const RedirectCase &c = GetParam();
    const std::optional<QString> to = appRedirect(c.input, QString::fromUtf8(c.path));
    // Staying is an empty answer, not a redirect to the same path, which would count as one more
    // step in a chain.
    if (c.expected)
        EXPECT_EQ(to, QString::fromUtf8(c.expected));
    else
        EXPECT_EQ(to, std::nullopt) << "went to " << to.value_or(QString()).toStdString();
}

// Many rows come in pairs where a single right makes the difference: products.view alone sends
// /products/new to /products, and adding products.create lets it stay. /productsx checks that a
// section is matched by whole path segments and not by prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, GlobalRedirect,
    ::testing::Values(
        // Splash until the language is loaded and the session known.
        RedirectCase{"FirstLocationGoesToSplash", notLoaded(), "/", "/splash"},
        RedirectCase{"SplashStaysWhileLanguageLoads", notLoaded(), "/splash", nullptr},
        RedirectCase{"SignedInButLanguageNotLoaded", notLoaded(), "/home", "/splash"},
        RedirectCase{"UnknownSessionShowsSplash", unknown(), "/login", "/splash"},
        RedirectCase{"UnknownSessionStaysOnSplash", unknown(), "/splash", nullptr},
        // Guests: the language screen once, then sign-in.
        RedirectCase{"NewGuestChoosesLanguageFirst", newGuest(), "/login", "/language"},
        RedirectCase{"NewGuestStaysOnLanguage", newGuest(), "/language", nullptr},
        RedirectCase{"GuestWhoChoseLeavesLanguage", guest(), "/language", "/login"},
        RedirectCase{"GuestMayRegister", guest(), "/register", nullptr},
        RedirectCase{"GuestMayResetPassword", guest(), "/forgot", nullptr},
        RedirectCase{"GuestStaysOnLogin", guest(), "/login", nullptr},
        RedirectCase{"GuestLeavesSection", guest(), "/pos", "/login"},
        RedirectCase{"GuestCannotPassSwitching", guest(), "/switching", "/login"},
        RedirectCase{"GuestLeavesSplashOnceKnown", guest(), "/splash", "/login"},
        // Signed in.
        RedirectCase{"SignedInSkipsLanguage", owner(), "/language", "/home"},
        RedirectCase{"SignedInSkipsLogin", owner(), "/login", "/home"},
        RedirectCase{"SignedInSkipsRegister", owner(), "/register", "/home"},
        RedirectCase{"SignedInLeavesSplash", owner(), "/splash", "/home"},
        RedirectCase{"SubRouteNeedsItsSection", owner(), "/products/12", nullptr},
        RedirectCase{"SwitchingIsNotGuarded", cashier(), "/switching", nullptr},
        RedirectCase{"PathWithoutItemIsNotGuarded", cashier(), "/productsx", nullptr},
        // Onboarding: only the boolean true forces it.
        RedirectCase{"OnboardingHoldsHome", active(everything(), true), "/home", "/onboarding"},
        RedirectCase{"OnboardingHoldsSections", active(everything(), true), "/pos", "/onboarding"},
        RedirectCase{"OnboardingLetsImportThrough", active({}, true), "/onboarding/import", nullptr},
        RedirectCase{"OnboardingOpenWhileNeeded", active({}, true), "/onboarding", nullptr},
        RedirectCase{"OnboardingLanguageGoesHomeFirst", active(everything(), true), "/language", "/home"},
        RedirectCase{"OnboardingFlagOneIsNotTrue", active(everything(), 1), "/home", nullptr},
        RedirectCase{"OnboardingFlagTextIsNotTrue", active(everything(), "1"), "/home", nullptr},
        // After onboarding, set-up and import only for those who may change the store.
        RedirectCase{"CashierKeptOutOfOnboarding", cashier(), "/onboarding", "/home"},
        RedirectCase{"CashierKeptOutOfOnboardingImport", cashier(), "/onboarding/import", "/home"},
        RedirectCase{"ManagerMayReopenOnboarding", owner(), "/onboarding", nullptr},
        RedirectCase{"ImporterMayImport", active({"products.import", "products.view"}), "/onboarding/import", nullptr},
        RedirectCase{"ImporterMayNotReopenSetUp", active({"products.import"}), "/onboarding", "/home"},
        // The permission guard goes through the section's navigation item.
        RedirectCase{"NoProductsViewNoProductForm", cashier(), "/products/new", "/home"},
        RedirectCase{"EmptyPermissionsStillHome", active({}), "/home", nullptr},
        RedirectCase{"EmptyPermissionsStillSettings", active({}), "/settings/sync", nullptr},
        RedirectCase{"ReportOpensForItsPermission", active({"reports.finance"}), "/reports/balances", nullptr},
        RedirectCase{"ReportRefusedLikeItsTile", active({"reports.finance"}), "/reports/sales", "/reports"},
        RedirectCase{"UnknownReportIsNotFoundNotRefused", active({"reports.finance"}), "/reports/nope", nullptr},
        RedirectCase{"EmptyPermissionsNoTill", active({}), "/pos", "/home"},
        RedirectCase{"PurchaseViewerSeesInvoices", active({"purchases.view"}), "/invoices/5", nullptr},
        RedirectCase{"AttendanceClerkSeesHr", active({"attendance.record"}), "/hr/kiosk", nullptr},
        RedirectCase{"TheWizardMakesRolesInTheEditor", active(everything(), true), "/role-editor", nullptr},
        RedirectCase{"TheWizardAddsStaffOnItsOwnPage", active(everything(), true), "/onboarding/employee", nullptr},
        RedirectCase{"TheWizardsStaffPageNeedsTheRight", active({"settings.manage"}), "/onboarding/employee", "/hr"},
        // The employee form needs the right to manage employees, whichever way it is reached.
        RedirectCase{"EmployeeViewerCannotAddEmployees", active({"employees.view"}), "/hr/employees/new", "/hr"},
        RedirectCase{"EmployeeViewerCannotEditEmployees", active({"employees.view"}), "/hr/employees/4/edit", "/hr"},
        RedirectCase{"EmployeeViewerSeesTheProfile", active({"employees.view"}), "/hr/employees/4", nullptr},
        RedirectCase{"EmployeeManagerEdits", active({"employees.view", "employees.manage"}), "/hr/employees/4/edit", nullptr},
        // Screens behind a right open only for its holders, however the location came.
        RedirectCase{"KioskNeedsAttendanceRecord", active({"employees.view"}), "/hr/kiosk", "/hr"},
        RedirectCase{"RoleEditorNeedsRolesManage", active({"users.manage", "employees.view"}), "/role-editor", "/home"},
        RedirectCase{"RoleManagerEditsRoles", active({"roles.manage"}), "/role-editor", nullptr},
        RedirectCase{"ProductViewerCannotAddProducts", active({"products.view"}), "/products/new", "/products"},
        RedirectCase{"ProductCreatorAddsProducts", active({"products.view", "products.create"}), "/products/new", nullptr},
        RedirectCase{"ProductViewerCannotImport", active({"products.view", "products.create"}), "/products/import", "/products"},
        RedirectCase{"ProductImporterImports", active({"products.view", "products.import"}), "/products/import", nullptr},
        RedirectCase{"ContactViewerCannotImport", active({"contacts.view"}), "/contacts/import", "/contacts"},
        RedirectCase{"ContactCreatorImports", active({"contacts.view", "contacts.create"}), "/contacts/import", nullptr},
        RedirectCase{"StockViewerCannotOpenADocument", active({"inventory.view"}), "/inventory/document", "/inventory"},
        RedirectCase{"StockAdjusterOpensADocument", active({"inventory.view", "inventory.adjust"}), "/inventory/document", nullptr},
        RedirectCase{"StockMoverOpensADocument", active({"inventory.view", "inventory.transfer"}), "/inventory/document", nullptr}),
    [](const ::testing::TestParamInfo<RedirectCase> &info) { return std::string(info.param.name); });

// With onboarding needed, /language takes two steps: /home, then /onboarding, where appRedirect
// answers nothing and the chain ends. std::get throws when the result is a RedirectLoop, so a
// chain that does not settle fails the test as well.
TEST(RedirectChain, SettlesThroughSeveralRules)
{
    const RedirectInput input = active(everything(), true);
    const auto redirect = [&input](const QString &path) { return appRedirect(input, path); };
    // /language goes home, and home goes on to the wizard.
    EXPECT_EQ(std::get<QString>(resolveRedirects(QStringLiteral("/language"), redirect, 5)), QStringLiteral("/onboarding"));
    // The query of a location that stays is kept.
    EXPECT_EQ(std::get<QString>(resolveRedirects(QStringLiteral("/onboarding/import?x=1"), redirect, 5)),
              QStringLiteral("/onboarding/import?x=1"));
}

// The limit counts redirects followed, not locations seen. Five hops from /a0 end at /a5 and are
// allowed; a sixth gives a RedirectLoop.
TEST(RedirectChain, FiveRedirectsInARowAreTheLimit)
{
    // /a0 -> /a1 -> ... : the chain stops after `hops` redirects.
    const auto chainOf = [](int hops) {
        // Captures `hops` by value, since the inner function outlives the call that made it.
        return [hops](const QString &path) -> std::optional<QString> {
            // Drops the leading "/a": "/a3" gives 3 and the answer /a4, until n reaches `hops`.
            const int n = path.mid(2).toInt();
            if (n >= hops)
                return std::nullopt;
            return QStringLiteral("/a%1").arg(n + 1);
        };
    };
    EXPECT_EQ(std::get<QString>(resolveRedirects(QStringLiteral("/a0"), chainOf(5), 5)), QStringLiteral("/a5"));
    // This chain would settle by itself at /a6, so it is its length that is refused, not a
    // location seen twice.
    const auto loop = resolveRedirects(QStringLiteral("/a0"), chainOf(6), 5);
    ASSERT_TRUE(std::holds_alternative<RedirectLoop>(loop));
    // The start and the six targets after it, /a0 to /a6.
    EXPECT_EQ(std::get<RedirectLoop>(loop).visited.size(), 7);
}

// Falls back to /home when there is no target, when it is a full address or lacks its leading
// slash, and when it is the switching page itself, which would only lead back here. "/switchingx"
// is refused too, so that comparison goes by prefix. An accepted target keeps its query, as the
// invoice search shows.
TEST(SwitchingTarget, OnlyComesBackToAnotherLocation)
{
    struct Case
    {
        // Empty when the location carries no target at all.
        std::optional<QString> to;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, "/home"},
        {QStringLiteral("https://example.com/pos"), "/home"},
        {QStringLiteral("pos"), "/home"},
        {QStringLiteral("/switching?to=%2Fpos"), "/home"},
        {QStringLiteral("/switchingx"), "/home"},
        {QStringLiteral("/invoices/find?code=S-1&return=1"), "/invoices/find?code=S-1&return=1"},
        {QStringLiteral("/pos"), "/pos"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(switchingTarget(c.to), c.expected) << c.to.value_or("(none)").toStdString();
}

} // namespace
