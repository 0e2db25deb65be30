#pragma once

#include "core/utils/clock.h"
#include "core/widgets/lists/chips.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/lists/filter_host.h"
#include "core/widgets/lists/sort_menu.h"

#include <QWidget>

#include <optional>

class SearchField;

// What a list lets the user narrow and order it by. Everything goes into the holder's
// filters: "search", "sort" and "dir", the chip's key, "from" and "to".
struct ListFilters
{
    std::optional<QString> searchHint = {};
    bool search = false;
    QList<SortOption> sorts = {};
    std::optional<ChipFilter> chips = {};
    bool dates = false;

    bool any() const { return search || !sorts.isEmpty() || chips || dates; }
};

namespace ListFilterKey {
inline constexpr std::string_view search = "search";
inline constexpr std::string_view from = "from";
inline constexpr std::string_view to = "to";
} // namespace ListFilterKey

// The search-and-sort row, the chip row and the date bar above a list, each only when asked for.
class ListToolbar final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        ListFilters filters;
        Clock *clock = nullptr; // the search field's timer and the date bar's today
        DateRangeBar::Picker picker;
    };

    ListToolbar(FilterHost host, Params params, QWidget *parent = nullptr);

    SearchField *searchField() const { return m_search; }
    SortMenu *sortMenu() const { return m_sort; }
    Chips *chips() const { return m_chips; }
    DateRangeBar *dateBar() const { return m_dates; }
    // The search-and-sort row; none when neither is asked for.
    QWidget *topRow() const { return m_top; }

private:
    SearchField *m_search = nullptr;
    SortMenu *m_sort = nullptr;
    Chips *m_chips = nullptr;
    DateRangeBar *m_dates = nullptr;
    QWidget *m_top = nullptr;
};
