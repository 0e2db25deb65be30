/*
 * Builds just the controls the filters ask for, stacked in one column, and leaves the pointers of
 * the others null. It keeps no filter values itself: each control gets its own copy of the host,
 * directly or inside a callback, and writes its changes through it to the list's holder.
 */
#include "core/widgets/lists/list_toolbar.h"

#include "core/widgets/lists/search_field.h"
#include "core/widgets/script_name.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ListToolbar::ListToolbar(FilterHost host, Params params, QWidget *parent) : QWidget(parent)
{
    const ListFilters &f = params.filters;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Search and sort share this row, so either one is enough to create it.
    if (f.search || !f.sorts.isEmpty()) {
        m_top = new QWidget(this);
        auto *row = new QHBoxLayout(m_top);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        if (f.search) {
            m_search = new SearchField({.onChanged = [host](const QString &text) {
                                            host.setFilter(ListFilterKey::search, Json::jval(text));
                                        },
                                        .hint = f.searchHint,
                                        .autofocus = false,
                                        .clock = params.clock},
                                       m_top);
            ScriptName::set(m_search, QStringLiteral("listSearch"));
            row->addWidget(m_search, 1);
        } else {
            // Takes the search field's place, so a lone sort menu stays at the trailing end.
            row->addStretch(1);
        }
        if (!f.sorts.isEmpty()) {
            m_sort = new SortMenu(host, f.sorts, m_top);
            row->addWidget(m_sort);
        }
        column->addWidget(m_top);
    }
    if (f.chips) {
        m_chips = new Chips(host, *f.chips, this);
        column->addWidget(m_chips);
    }
    if (f.dates) {
        m_dates = new DateRangeBar(
            {.onChanged =
                 [host](std::optional<QString> from, std::optional<QString> to) {
                     const auto value = [](const std::optional<QString> &date) {
                         return date ? Json::jval(*date) : json::value(nullptr);
                     };
                     // Both ends go in one change; set one by one, a new start would for a moment
                     // stand beside the old end. "All" sends null for both, which removes them.
                     host.setFilters(json::object{{ListFilterKey::from, value(from)}, {ListFilterKey::to, value(to)}});
                 },
             .initial = DatePreset::all,
             .allowAll = true,
             .clock = params.clock,
             .picker = params.picker},
            this);
        column->addWidget(m_dates);
    }
}
