/*
 * Turns the subclass's hubContent into a fixed top bar above a scrolling column of tile groups.
 * The base class triggers build, which assembles everything under one new frame and hands that
 * over with setContent, replacing the previous frame as a whole.
 */
#include "core/widgets/desk/desk_hub_page.h"

#include "core/theme/app_colors.h"
#include "core/widgets/desk/desk_tile.h"
#include "core/widgets/desk/desk_tile_group.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"

#include <QScrollArea>
#include <QVBoxLayout>

// Builds nothing yet: hubContent is pure virtual here and cannot be reached until the subclass is
// constructed.
DeskHubPage::DeskHubPage(QWidget *parent) : BuiltWhenShown(parent) {}

// Empty before the first build; afterwards it searches the current content only, so groups of a
// replaced frame are not found.
QList<DeskTileGroup *> DeskHubPage::groups() const
{
    return content() ? content()->findChildren<DeskTileGroup *>() : QList<DeskTileGroup *>{};
}

void DeskHubPage::build()
{
    Content hub = hubContent();
    auto *frame = new QWidget(this);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new DeskTopBar(std::move(hub.bar), frame);
    column->addWidget(m_topBar);

    auto *tiles = new QWidget;
    auto *tileColumn = new QVBoxLayout(tiles);
    tileColumn->setContentsMargins(hub.margins);
    tileColumn->setSpacing(0);
    for (Group &group : hub.groups) {
        QList<QWidget *> links;
        for (Link &link : group.links) {
            DeskTile::Params params;
            params.icon = link.icon;
            params.title = std::move(link.title);
            params.subtitle = std::move(link.help);
            params.color = AppColors::brand;
            // The path is captured by value because hub is gone once build returns, long before a
            // tap.
            params.onTap = [this, path = link.path] { Nav::push(this, path); };
            auto *tile = new DeskTile(std::move(params));
            ScriptName::set(tile, link.path);
            links << tile;
        }
        tileColumn->addWidget(new DeskTileGroup(group.title, links));
    }
    // Takes up spare height, so a few groups stay at the top instead of spreading out.
    tileColumn->addStretch(1);

    auto *scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(tiles);
    column->addWidget(scroll, 1);
    setContent(frame);
}
