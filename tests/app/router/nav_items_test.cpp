/*
 * Checks which navigation sections a session's permissions open, which section a location belongs
 * to, which digit reaches a section and how a label reads in each language. Sessions are built
 * from bare permission lists and put through navItems() or NavSections, and two helpers reduce the
 * answers to path lists, so comparing whole lists checks the order of the sections too. The tests
 * share no state.
 */
#include "app/router/nav_items.h"
#include "core/l10n/app_localizations.h"
#include "support/sessions.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

namespace {

using TestSessions::withPermissions;

QStringList paths(const QList<const NavItem *> &items)
{
    QStringList out;
    for (const NavItem *item : items)
        out << item->path;
    return out;
}

// Asks each item directly and so bypasses NavSections: the result keeps the order of navItems()
// and includes sections that have no digit.
QStringList allowedPaths(const Session &session)
{
    QStringList out;
    for (const NavItem &item : navItems())
        if (item.allowed(session))
            out << item.path;
    return out;
}

TEST(NavItems, AnyOnePermissionOpensASection)
{
    EXPECT_TRUE(allowedPaths(withPermissions({"purchases.view"})).contains("/invoices"));
    EXPECT_TRUE(allowedPaths(withPermissions({"attendance.record"})).contains("/hr"));
    for (const char *report : {"reports.sales", "reports.profit", "reports.inventory", "reports.finance", "reports.hr"})
        EXPECT_TRUE(allowedPaths(withPermissions({report})).contains("/reports")) << report;
    // A key that merely shares the "reports." prefix opens nothing; the section wants one of the
    // five keys tried above.
    EXPECT_FALSE(allowedPaths(withPermissions({"reports.view"})).contains("/reports"));
}

TEST(NavItems, OwnerGetsOnlyWhatThePermissionListSays)
{
    json::object data = withPermissions({}).data();
    // Only the user object is replaced, so the session claims ownership while it was built with no
    // permissions. The flag alone must open nothing more.
    data["user"] = json::object{{"id", 1}, {"is_owner", true}};
    EXPECT_EQ(allowedPaths(Session(data)), QStringList({"/home", "/settings"}));
}

TEST(NavItems, SectionOfALocationIsFoundByPathPrefix)
{
    const auto pathOf = [](const char *location) {
        const NavItem *item = navItemFor(QString::fromLatin1(location));
        // A location outside the sections gives a null item; the word "none" lets it be compared
        // without dereferencing it.
        return item ? item->path : QStringLiteral("none");
    };
    EXPECT_EQ(pathOf("/hr/employees/7/edit"), "/hr");
    EXPECT_EQ(pathOf("/settings/sync"), "/settings");
    EXPECT_EQ(pathOf("/products"), "/products");
    // The prefix has to end at a slash or at the end of the path, so sharing the letters of
    // "/products" is not enough.
    EXPECT_EQ(pathOf("/productsx"), "none");
    EXPECT_EQ(pathOf("/"), "none");
    EXPECT_EQ(pathOf("/onboarding"), "none");
    EXPECT_EQ(pathOf("/switching"), "none");
}

TEST(NavSections, DigitsFollowTheAllowedSections)
{
    // Without the till, Ctrl+2 is the invoices.
    const Session noTill = withPermissions({"sales.view", "products.view"});
    EXPECT_EQ(paths(NavSections::numbered(noTill)), QStringList({"/home", "/invoices", "/products"}));
    EXPECT_EQ(NavSections::forDigit(noTill, 2)->path, "/invoices");
    // Digits count from 1 through the filtered list: with three sections, 2 is the second and 4 is
    // past the end.
    EXPECT_EQ(NavSections::forDigit(noTill, 4), nullptr);

    const Session nothing = withPermissions({});
    // "/settings" is open without permissions, as the owner test shows, yet it gets no number.
    EXPECT_EQ(paths(NavSections::numbered(nothing)), QStringList({"/home"}));
    EXPECT_EQ(NavSections::forDigit(nothing, 1)->path, "/home");
}

TEST(NavSections, TheTenthSectionHasNoDigit)
{
    const Session all = withPermissions(TestSessions::everything());
    const QList<const NavItem *> numbered = NavSections::numbered(all);
    ASSERT_EQ(numbered.size(), 10);
    EXPECT_EQ(numbered.last()->path, "/reports");
    EXPECT_EQ(NavSections::forDigit(all, 9)->path, "/finance");
    EXPECT_EQ(NavSections::shortcutHint(1), QStringLiteral("Ctrl 1"));
    EXPECT_EQ(NavSections::shortcutHint(9), QStringLiteral("Ctrl 9"));
    EXPECT_EQ(NavSections::shortcutHint(10), std::nullopt);
    // Zero does not stand in for the tenth section.
    EXPECT_EQ(NavSections::forDigit(all, 0), nullptr);
}

TEST(NavItems, LabelsFollowTheInterfaceLanguage)
{
    // Picked by position: a change in the order of navItems() has to change this index too.
    const NavItem &contacts = navItems().at(6);
    EXPECT_EQ(contacts.label(AppLocalizations::forLocale(TestUi::english())), QStringLiteral("Customers & suppliers"));
    EXPECT_EQ(contacts.label(AppLocalizations::forLocale(TestUi::egyptian())), QStringLiteral("العملاء والموردين"));
    EXPECT_EQ(contacts.label(AppLocalizations::forLocale(TestUi::standardArabic())), QStringLiteral("العملاء والموردين"));
}

} // namespace
