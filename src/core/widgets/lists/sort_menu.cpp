/*
 * Shows the current sort on a button and turns a menu choice into new filters. The filters of the
 * host are the only record of the choice: SortFilter::current() reads an option and direction from
 * them, and SortFilter::pick() computes the pair to write back. The button does not redraw itself
 * on a pick; a watch on the host's source compares the sort part with the one last shown and calls
 * rebuild() when they differ.
 */
#include "core/widgets/lists/sort_menu.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/lists/texts.h"

#include <QEvent>
#include <QMenu>

namespace {
constexpr char16_t kArrowUp = 0xE5D8;   // Material "arrow_upward"
constexpr char16_t kArrowDown = 0xE5DB; // Material "arrow_downward"

// A missing key and a value that is not a string both give a null QString.
QString textAt(const json::object &filters, std::string_view key)
{
    const json::value *value = filters.if_contains(key);
    return value && value->is_string() ? Json::qstr(value->get_string()) : QString();
}

// Absent keys stay absent in the copy, so "no sort chosen" compares unequal to an explicit choice
// of the same order.
json::object sortPart(const json::object &filters)
{
    json::object part;
    for (std::string_view key : {SortFilter::sortKey, SortFilter::dirKey}) {
        if (const json::value *value = filters.if_contains(key))
            part[key] = *value;
    }
    return part;
}
} // namespace

namespace SortFilter {

// An unknown "sort" value leaves the index at 0. Once "sort" is present the direction comes from
// "dir" alone, and anything but "asc", even a missing "dir", counts as descending.
Current current(const json::object &filters, const QList<SortOption> &options)
{
    Current out;
    if (options.isEmpty())
        return out;
    const bool sorted = filters.contains(sortKey);
    const QString key = sorted ? textAt(filters, sortKey) : options.front().sort;
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).sort == key) {
            out.index = i;
            break;
        }
    }
    out.ascending = sorted ? textAt(filters, dirKey) == Json::qstr(asc) : options.at(out.index).ascending;
    return out;
}

// With no sort set and a first option that is ascending, picking index 0 gives "desc", because
// that option already counts as current; picking index 1 gives that option's own direction. The
// index must be in range.
json::object pick(const json::object &filters, const QList<SortOption> &options, int index)
{
    const Current now = current(filters, options);
    const SortOption &option = options.at(index);
    const bool ascending = index == now.index ? !now.ascending : option.ascending;
    return json::object{{sortKey, Json::jstr(option.sort)}, {dirKey, ascending ? asc : desc}};
}

} // namespace SortFilter

SortMenu::SortMenu(FilterHost host, QList<SortOption> options, QWidget *parent)
    : QToolButton(parent), m_host(std::move(host)), m_options(std::move(options))
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    // The outlined look of the other secondary buttons, with room between the words and the
    // border. The arrow icon already says which way it sorts; the style's menu arrow would be
    // a second.
    setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                                 " padding: 0px 12px; min-height: 34px; }\n"
                                 "QToolButton:hover, QToolButton:pressed { border-color: %5; background: %6; }\n"
                                 "QToolButton::menu-indicator { image: none; width: 0px; }")
                      .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::text), AppColors::css(AppColors::border))
                      .arg(Radii::controlR)
                      .arg(AppColors::css(AppColors::borderHover), AppColors::css(AppColors::line)));
    setFont(AppText::font(13, 500));
    setCursor(Qt::PointingHandCursor);
    setMenu(new QMenu(this));
    // Only a change of the sort redraws the button.
    const auto follow = [this] {
        // m_shown starts unset, which differs from any object, so the first call builds the button
        // even when the filters hold no sort.
        if (m_shown != sortPart(m_host.filters()))
            rebuild();
    };
    if (!watch(m_host.source.data(), this, follow))
        follow();
}

SortFilter::Current SortMenu::current() const
{
    return SortFilter::current(m_host.filters(), m_options);
}

void SortMenu::pick(int index)
{
    // SortFilter::pick() reads the option without a check, so the range is tested here.
    if (index < 0 || index >= m_options.size())
        return;
    m_host.setFilters(SortFilter::pick(m_host.filters(), m_options, index));
}

void SortMenu::rebuild()
{
    ++m_rebuilds;
    const json::object filters = m_host.filters();
    m_shown = sortPart(filters);
    const WidgetsListsTexts texts(l10nOf(this));
    const SortFilter::Current now = SortFilter::current(filters, m_options);
    const QIcon arrow = AppIcons::icon(now.ascending ? kArrowUp : kArrowDown, AppColors::slate);

    setIcon(arrow);
    setText(m_options.isEmpty() ? texts.listSortBy()
                                : texts.listSortBy() + QStringLiteral(": ") + m_options.at(now.index).label);
    setToolTip(texts.listSortBy());

    QMenu *items = menu();
    items->clear();
    for (int i = 0; i < m_options.size(); ++i) {
        QAction *action = items->addAction(m_options.at(i).label);
        if (i == now.index) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            action->setIcon(arrow);
        }
        // The index stays right for the action's life because the options do not change after
        // construction.
        connect(action, &QAction::triggered, this, [this, i] { pick(i); });
    }
}

void SortMenu::changeEvent(QEvent *event)
{
    // The labels depend on the language while the filters stay the same, so this skips the
    // comparison and rebuilds directly.
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    QToolButton::changeEvent(event);
}
