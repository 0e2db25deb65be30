#include "app/shell/side_nav.h"

#include "app/router/nav_items.h"
#include "app/shell/nav_pill.h"
#include "app/shell/texts.h"
#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/navigation.h"
#include "core/widgets/scroll_bars.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct NavGroup
{
    QString (ShellTexts::*title)() const;
    QStringList paths;
};

const QList<NavGroup> &groups()
{
    static const QList<NavGroup> list = {
        {&ShellTexts::shellGroupSelling, {Paths::kHome, Paths::kPos, Paths::kInvoices}},
        {&ShellTexts::shellGroupStock, {Paths::kProducts, Paths::kPurchases, Paths::kInventory}},
        {&ShellTexts::shellGroupManagement, {Paths::kContacts, Paths::kHr, Paths::kFinance, Paths::kReports}},
    };
    return list;
}

} // namespace

SideNav::SideNav(const Session &session, const QString &location, QWidget *parent) : SurfaceCard(parent, false)
{
    setObjectName(QStringLiteral("sideNav"));
    setFixedWidth(kWidth);
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    const ShellTexts texts(l10n);
    const NavItem *current = navItemFor(location);
    const QList<const NavItem *> numbered = NavSections::numbered(session);

    QList<const NavItem *> allowed;
    for (const NavItem &item : navItems())
        if (item.allowed(session))
            allowed.append(&item);

    const auto addPill = [&](QVBoxLayout *column, const NavItem *item) {
        const qsizetype position = numbered.indexOf(item);
        const std::optional<QString> hint = position >= 0 ? NavSections::shortcutHint(int(position) + 1) : std::nullopt;
        const QString path = item->path;
        auto *pill = new NavPill(item->icon, item->label(l10n), item == current, false, true, hint, {});
        // The pill goes through the router of the tree it sits in once it is placed.
        QObject::connect(pill, &QAbstractButton::clicked, pill, [pill, path] { Nav::go(pill, path); });
        column->addWidget(pill);
        m_pills.append(pill);
    };
    const auto addHeading = [&](QVBoxLayout *column, const QString &title) {
        QLabel *heading = AppText::micro(parent ? parent : this, title);
        heading->setContentsMargins(12, 12, 12, 4);
        column->addWidget(heading);
        m_headings.append(title);
        m_headingLabels.append(heading);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sideNavList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBars::slim(scroll);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    for (const NavGroup &group : groups()) {
        QList<const NavItem *> members;
        for (const NavItem *item : std::as_const(allowed))
            if (group.paths.contains(item->path))
                members.append(item);
        if (members.isEmpty())
            continue;
        addHeading(listColumn, (texts.*group.title)());
        for (const NavItem *item : std::as_const(members))
            addPill(listColumn, item);
    }
    listColumn->addStretch(1);
    scroll->setWidget(list);
    // The list lies on the card: the scroll area would fill both with the window's grey (it
    // turns the background of the widget it is given on).
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    m_list = scroll;
    // A list that does not fit (a low window with the sync strip) still shows where the user is.
    for (NavPill *pill : std::as_const(m_pills)) {
        if (pill->selected()) {
            ScrollBars::keepInView(scroll, pill);
            break;
        }
    }

    auto *divider = new QWidget;
    divider->setFixedHeight(kDividerHeight);
    divider->setObjectName(QStringLiteral("sideNavDivider"));
    divider->setStyleSheet(QStringLiteral("QWidget#sideNavDivider { background: transparent; border-top: 1px solid %1; margin-top: 4px; }")
                               .arg(AppColors::css(AppColors::line)));
    divider->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(divider);

    QList<const NavItem *> system;
    for (const NavItem *item : std::as_const(allowed))
        if (!item->primary)
            system.append(item);
    if (!system.isEmpty()) {
        addHeading(layout, texts.shellGroupSystem());
        for (const NavItem *item : std::as_const(system))
            addPill(layout, item);
    }
}

void SideNav::resizeEvent(QResizeEvent *event)
{
    SurfaceCard::resizeEvent(event);
    fitPills();
}

// Every section the user may open shows at once where the window leaves the height for it: a
// window of 900 px with the sync strip over it had the last of the main groups scrolled out of
// sight under the fixed system group. The pills give up some of their room above and below
// before the list scrolls; on a lower window still, the list scrolls with the least room.
void SideNav::fitPills()
{
    if (m_pills.isEmpty())
        return;
    const QMargins margins = layout()->contentsMargins();
    int fixed = margins.top() + margins.bottom() + kDividerHeight;
    for (const QWidget *heading : std::as_const(m_headingLabels))
        fixed += heading->sizeHint().height();
    const int padding = m_pills.first()->railPadding();
    // A pill's height less its room above and below.
    const int bare = m_pills.first()->sizeHint().height() - 2 * padding;
    const int room = height() - fixed - int(m_pills.size()) * bare;
    const int fits = room / (2 * int(m_pills.size()));
    const int chosen = std::clamp(fits, NavPill::kLeastRailPadding, NavPill::kRailPadding);
    for (NavPill *pill : std::as_const(m_pills))
        pill->setRailPadding(chosen);
}
