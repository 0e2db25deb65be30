/*
 * Checks that the settings hub, the router and the settings page agree on who may open what. The
 * hub's table of groups and tiles is the common source: it is filtered by a session's permissions,
 * compared with the permission each route asks for, and read back from the built page. Sessions
 * are made from bare permission lists, so a test states exactly what its user may do.
 */
#include "app/router/app_redirect.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/paths.h"
#include "core/widgets/desk/desk_tile_group.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "features/settings/data/settings_access.h"
#include "features/settings/texts.h"
#include "features/settings/ui/settings_hub.h"
#include "features/settings/ui/settings_page.h"
#include "support/sessions.h"
#include "support/widget_helpers.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using TestSessions::withPermissions;

const SettingsTexts &hubEnglish()
{
    // Built on the first call and kept for later ones, so the references handed out stay valid
    // throughout the tests.
    static const SettingsTexts texts(AppLocalizations::forLocale(TestUi::english()));
    return texts;
}

// "Group: tile, tile" per visible group, in English.
QStringList shown(const QStringList &permissions)
{
    QStringList out;
    for (const SettingsHub::Group &group : SettingsHub::visibleTiles(withPermissions(permissions))) {
        QStringList tiles;
        for (const SettingsHub::Tile &tile : group.tiles)
            tiles << (hubEnglish().*tile.title)();
        out << (hubEnglish().*group.title)() + QStringLiteral(": ") + tiles.join(QStringLiteral(", "));
    }
    return out;
}

TEST(SettingsHub, EachUserSeesTheTilesTheirPermissionsOpen)
{
    struct Case
    {
        const char *name;
        QStringList permissions;
        QStringList expected;
    };
    // A group without a visible tile is left out altogether, as "Store profile" is for a user who
    // may only sell, and one permitted tile brings it back holding just that tile. Order counts,
    // for groups and tiles alike. "users.manage" alone adds nothing to the hub; the roles tile
    // needs "roles.manage".
    const Case cases[] = {
        {"no management permission",
         {"sales.create", "sales.view"},
         {"Printing: Printing, Barcode stickers, Sync", "Audit & support: Support", "User: Change password"}},
        {"branches alone",
         {"branches.manage"},
         {"Store profile: Branches", "Printing: Printing, Barcode stickers, Sync", "Audit & support: Support",
          "User: Change password"}},
        {"users without roles",
         {"users.manage"},
         {"Printing: Printing, Barcode stickers, Sync", "Audit & support: Support", "User: Change password"}},
        {"roles",
         {"roles.manage"},
         {"Store profile: Roles & permissions", "Printing: Printing, Barcode stickers, Sync",
          "Audit & support: Support", "User: Change password"}},
        {"owner",
         {"settings.manage", "branches.manage", "roles.manage", "users.manage", "audit.view"},
         {"Store profile: Store profile, Payment methods, Branches, Roles & permissions, Set up your store",
          "Printing: Printing, Receipt design, Barcode stickers, Sync", "Audit & support: Audit log, Support",
          "User: Change password"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(c.permissions), c.expected) << c.name;
}

TEST(SettingsHub, SubtitlesJoinTheirPartsAndSomeTilesHaveNone)
{
    // The optional keeps a tile without a subtitle apart from one whose subtitle is empty text.
    QHash<QString, std::optional<QString>> subtitles;
    for (const SettingsHub::Group &group : SettingsHub::table())
        for (const SettingsHub::Tile &tile : group.tiles)
            subtitles.insert(QString::fromLatin1(tile.path), SettingsHub::subtitleOf(tile, hubEnglish()));
    EXPECT_EQ(subtitles.value("/settings/store"), QStringLiteral("Logo \u2022 Receipt footer line"));
    EXPECT_EQ(subtitles.value("/settings/printing"), QStringLiteral("58 mm receipt \u2022 80 mm receipt \u2022 A4 paper"));
    EXPECT_EQ(subtitles.value("/settings/account"), QStringLiteral("Language \u2022 Quick-switch PIN"));
    // A plain lookup of an unknown path would also give an empty optional. The "?" fallback makes
    // such a path fail, so this passes only if the tile is in the table and has no subtitle.
    EXPECT_EQ(subtitles.value("/settings/audit", QStringLiteral("?")), std::nullopt);
    EXPECT_EQ(subtitles.value("/settings/support", QStringLiteral("?")), std::nullopt);
}

// The router and the hub must agree: a tile the hub hides is a screen the router refuses.
TEST(SettingsGuard, EverySettingsTileAsksWhatItsRouteAsks)
{
    // Walks the whole table, not the tiles visible to some user, so tiles with rare permissions
    // are compared as well.
    for (const SettingsHub::Group &group : SettingsHub::table()) {
        for (const SettingsHub::Tile &tile : group.tiles) {
            const QString path = QString::fromLatin1(tile.path);
            // Tiles may lead outside the settings paths, and permissionFor() is compared only for
            // those below them.
            if (!Paths::isUnder(path, Paths::kSettings))
                continue;
            // A null permission means open to everyone. It becomes an empty optional, not empty
            // text, so that it can equal the route's answer.
            const std::optional<QString> tileNeeds =
                tile.permission ? std::optional(QString::fromLatin1(tile.permission)) : std::nullopt;
            EXPECT_EQ(SettingsAccess::permissionFor(path), tileNeeds) << qPrintable(path);
        }
    }
}

TEST(SettingsGuard, ScreensBelowSettingsAskForTheirTilesPermission)
{
    struct Case
    {
        const char *path;
        const char *permission; // none: open to everyone
    };
    const Case cases[] = {
        {"/settings/store", "settings.manage"},     {"/settings/payment-methods", "settings.manage"},
        {"/settings/receipt-design", "settings.manage"}, {"/settings/branches", "branches.manage"},
        {"/settings/audit", "audit.view"},           {"/settings", nullptr},
        {"/settings/account", nullptr},             {"/settings/printing", nullptr},
        {"/settings/labels", nullptr},              {"/settings/sync", nullptr},
        {"/settings/support", nullptr},
    };
    // Holds none of the permissions in the table, so each guarded path must turn this user away.
    const RedirectInput cashier{true, true, SessionActive{withPermissions({"sales.create"})}};
    for (const Case &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        const std::optional<QString> refused = appRedirect(cashier, path);
        // An open path has no permission to grant, so the second half of the check doesn't apply
        // to it.
        if (!c.permission) {
            EXPECT_EQ(refused, std::nullopt) << c.path;
            continue;
        }
        // A refused user is sent to the hub, which the table lists as open to everyone, so the
        // redirect can't lead to another refusal.
        EXPECT_EQ(refused, QStringLiteral("/settings")) << c.path;
        // This session holds the one permission alone, which shows that it is enough by itself.
        const RedirectInput allowed{true, true, SessionActive{withPermissions({QString::fromLatin1(c.permission)})}};
        EXPECT_EQ(appRedirect(allowed, path), std::nullopt) << c.path;
    }
}

TEST(SettingsGuard, TheRolesTileOpensOnlyForWhomTheStaffRouteOpens)
{
    for (const QStringList &permissions : {QStringList{"users.manage"}, QStringList{"roles.manage"}}) {
        const Session session = withPermissions(permissions);
        bool tileShown = false;
        for (const SettingsHub::Group &group : SettingsHub::visibleTiles(session))
            for (const SettingsHub::Tile &tile : group.tiles)
                tileShown = tileShown || QString::fromLatin1(tile.path) == Paths::of(Paths::kStaff);
        // An empty result means that the router lets the user stay, so its negation reads as an
        // open route.
        const bool routeOpen = !appRedirect({true, true, SessionActive{session}}, Paths::of(Paths::kStaff));
        // Only agreement is checked here, not which of the two permissions opens the screen; the
        // table of visible tiles above settles that for the hub.
        EXPECT_EQ(tileShown, routeOpen) << qPrintable(permissions.join(','));
    }
}

TEST(SettingsPage, TheTopBarShowsTheStoreNameOrNothing)
{
    // The empty name stands for a store that has none.
    for (const char *store : {"Nile Corner", ""}) {
        // A local copy of the session's data, so replacing its tenant affects only the session
        // built from it below.
        json::object data = withPermissions({"settings.manage"}).data();
        data["tenant"] = json::object{{"id", 1}, {"name", store}};
        auto window = TestUi::window(TestUi::english(), {1024, 768});
        // Adding the page to the window's layout makes the window its parent. The window is
        // created anew in each round and takes the page with it when the round ends.
        auto *page = new SettingsPage(Session(data));
        (new QVBoxLayout(window.get()))->addWidget(page);
        TestUi::settle();
        EXPECT_EQ(page->topBar()->title(), QStringLiteral("Settings"));
        // A missing subtitle would turn into "?" and fail, so for the nameless store the subtitle
        // must be present and empty.
        EXPECT_EQ(page->topBar()->subtitle().value_or(QStringLiteral("?")), QString::fromUtf8(store));
        EXPECT_FALSE(page->topBar()->showsBack());
        QStringList tiles;
        // Tiles are recognised by an object name that begins with a slash, which leaves out the
        // other widgets nested in a group.
        for (const DeskTileGroup *group : page->groups())
            for (const QWidget *tile : group->findChildren<QWidget *>(QString(), Qt::FindChildrenRecursively))
                if (tile->objectName().startsWith(QLatin1Char('/')))
                    tiles << tile->objectName();
        // Only "settings.manage" is held, so branches, roles and the audit log are absent. The
        // list must match in order too, and it is the same with or without a store name.
        EXPECT_EQ(tiles, (QStringList{"/settings/store", "/settings/payment-methods", "/onboarding", "/settings/printing",
                                      "/settings/receipt-design", "/settings/labels", "/settings/sync",
                                      "/settings/support", "/settings/account"}))
            << store;
    }
}

} // namespace
