/*
 * Turns the tiles the session may see into the content the base hub page draws. The table holds
 * group and tile titles as pointers to SettingsTexts methods, so they are called here on a texts
 * object in the page's language.
 */
#include "features/settings/ui/settings_page.h"

#include "core/routing/paths.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "features/settings/texts.h"
#include "features/settings/ui/settings_hub.h"

SettingsPage::SettingsPage(const Session &session, QWidget *parent) : DeskHubPage(parent), m_session(session)
{
    setObjectName(QStringLiteral("settingsPage"));
    // Runs here rather than in the base constructor, where m_session is not yet set and virtual
    // calls would not reach hubContent().
    buildNow();
}

DeskHubPage::Content SettingsPage::hubContent()
{
    const SettingsTexts texts(l10nOf(this));
    Content hub;
    hub.bar.icon = AppIcons::settings;
    hub.bar.title = texts.settingsTitle();
    hub.bar.subtitle = m_session.storeName();
    hub.margins = {24, 20, 24, 24};
    for (const SettingsHub::Group &group : SettingsHub::visibleTiles(m_session)) {
        Group tiles{(texts.*group.title)(), {}};
        for (const SettingsHub::Tile &tile : group.tiles)
            tiles.links.append({tile.icon, (texts.*tile.title)(), SettingsHub::subtitleOf(tile, texts), Paths::of(tile.path)});
        hub.groups.append(std::move(tiles));
    }
    return hub;
}
