#include "features/reports/ui/reports_hub_page.h"

#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_tile.h"
#include "core/widgets/desk/desk_tile_group.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/texts.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

ReportsHubPage::ReportsHubPage(const Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    ScriptName::set(this, QStringLiteral("reportsHubPage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    build();
}

QList<DeskTileGroup *> ReportsHubPage::groups() const
{
    return m_content ? m_content->findChildren<DeskTileGroup *>() : QList<DeskTileGroup *>{};
}

void ReportsHubPage::build()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    const ReportsTexts texts(l10nOf(this));
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString dot = QStringLiteral(" • ");
    m_topBar = new DeskTopBar({AppIcons::insights, texts.reports(),
                               texts.period() + dot + texts.exportAction() + dot + texts.printAction(), {}, false},
                              m_content);
    column->addWidget(m_topBar);

    auto *tiles = new QWidget;
    auto *tileColumn = new QVBoxLayout(tiles);
    tileColumn->setContentsMargins(20, 20, 20, 20);
    tileColumn->setSpacing(0);
    const Session session = m_session;
    for (const ReportHubGroup &group : reportHubGroups([&session](const QString &key) { return session.can(key); })) {
        QList<QWidget *> links;
        for (const ReportDef *report : group.reports) {
            const QString path = Paths::fill(Paths::kReport, {{QStringLiteral("key"), report->key}});
            DeskTile::Params params;
            params.icon = report->icon;
            params.title = report->title(texts);
            params.color = AppColors::brand;
            params.onTap = [this, path] { Nav::push(this, path); };
            auto *link = new DeskTile(std::move(params));
            ScriptName::set(link, path);
            links << link;
        }
        tileColumn->addWidget(new DeskTileGroup(group.title(texts), links));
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

void ReportsHubPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && m_content)
        build();
    QWidget::changeEvent(event);
}
