#include "features/settings/ui/settings_page.h"

#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_tile.h"
#include "core/widgets/desk/desk_tile_group.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "features/settings/texts.h"
#include "features/settings/ui/settings_hub.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsPage::SettingsPage(const Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("settingsPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    build();
}

QList<DeskTileGroup *> SettingsPage::groups() const
{
    return m_content ? m_content->findChildren<DeskTileGroup *>() : QList<DeskTileGroup *>{};
}

void SettingsPage::build()
{
    // The old content leaves from the event loop: a language change may arrive while one of
    // its children is still handling an event.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    const SettingsTexts texts(l10nOf(this));
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    DeskTopBar::Params bar;
    bar.icon = AppIcons::settings;
    bar.title = texts.settingsTitle();
    bar.subtitle = m_session.storeName();
    m_topBar = new DeskTopBar(std::move(bar), m_content);
    column->addWidget(m_topBar);

    auto *tiles = new QWidget;
    tiles->setAutoFillBackground(false);
    auto *tileColumn = new QVBoxLayout(tiles);
    tileColumn->setContentsMargins(24, 20, 24, 24);
    tileColumn->setSpacing(0);
    for (const SettingsHub::Group &group : SettingsHub::visibleTiles(m_session)) {
        QList<QWidget *> links;
        for (const SettingsHub::Tile &tile : group.tiles) {
            const QString path = Paths::of(tile.path);
            DeskTile::Params params;
            params.icon = tile.icon;
            params.title = (texts.*tile.title)();
            params.subtitle = SettingsHub::subtitleOf(tile, texts);
            params.color = AppColors::brand;
            params.onTap = [this, path] { Nav::push(this, path); };
            auto *link = new DeskTile(std::move(params));
            ScriptName::set(link, path);
            links << link;
        }
        tileColumn->addWidget(new DeskTileGroup((texts.*group.title)(), links));
    }
    tileColumn->addStretch(1);

    auto *scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(tiles);
    column->addWidget(scroll, 1);
    m_layout->addWidget(m_content);
}

void SettingsPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && m_content)
        build();
    QWidget::changeEvent(event);
}
