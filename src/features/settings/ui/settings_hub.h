#pragma once

#include <QList>
#include <QString>

#include <optional>

class Session;
class SettingsTexts;

// The settings hub as data: its groups and link tiles in order, and which of them a
// session may see. The page only draws what `visibleTiles` hands it.
namespace SettingsHub {

using Text = QString (SettingsTexts::*)() const;

struct Tile
{
    char16_t icon{};
    Text title{};
    QList<Text> subtitle{};               // parts joined with " • "; none: no subtitle
    const char *path{};
    const char *permission = nullptr;     // none: every user
};

struct Group
{
    Text title{};
    QList<Tile> tiles{};
};

// Every group and tile of the hub.
const QList<Group> &table();

// The groups with the tiles `session` may open, in order; a group left without tiles is
// dropped.
QList<Group> visibleTiles(const Session &session);

// The subtitle's parts in the given language, or none when the tile has no subtitle.
std::optional<QString> subtitleOf(const Tile &tile, const SettingsTexts &texts);

} // namespace SettingsHub
