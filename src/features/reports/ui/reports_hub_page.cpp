/*
 * Fills the reports hub from the catalogue. The session's permission check goes to the catalogue
 * as a predicate, and each report in the groups that come back becomes a tile whose link is the
 * report route filled with that report's key. Permissions are read from the session copy taken at
 * construction.
 */
#include "features/reports/ui/reports_hub_page.h"

#include "core/routing/paths.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/texts.h"

ReportsHubPage::ReportsHubPage(const Session &session, QWidget *parent) : DeskHubPage(parent), m_session(session)
{
    ScriptName::set(this, QStringLiteral("reportsHubPage"));
    // hubContent() reads m_session, so the member has to be initialised before any build starts.
    buildNow();
}

DeskHubPage::Content ReportsHubPage::hubContent()
{
    const ReportsTexts texts(l10nOf(this));
    const QString dot = QStringLiteral(" • ");
    Content hub;
    hub.bar = {AppIcons::insights, texts.reports(), texts.period() + dot + texts.exportAction() + dot + texts.printAction(),
               {}, false};
    const Session session = m_session;
    for (const ReportHubGroup &group : reportHubGroups([&session](const QString &key) { return session.can(key); })) {
        Group tiles{group.title(texts), {}};
        for (const ReportDef *report : group.reports)
            tiles.links.append({report->icon, report->title(texts), std::nullopt,
                                Paths::fill(Paths::kReport, {{QStringLiteral("key"), report->key}})});
        hub.groups.append(std::move(tiles));
    }
    return hub;
}
