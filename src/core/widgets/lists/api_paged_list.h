#pragma once

#include "core/pagination/paged_cubit.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/widgets/lists/list_toolbar.h"
#include "core/widgets/lists/paged_list.h"

#include <QString>
#include <QWidget>

#include <functional>

class ApiClient;
class OnShown;

namespace ApiPagedQuery {
inline constexpr std::string_view page = "page";
inline constexpr std::string_view perPage = "per_page";
} // namespace ApiPagedQuery

// A list bound to a REST path: its own page holder fetching GET `path` with the filters,
// "page" and "per_page"; the toolbar the screen asks for; and a reload whenever the list
// comes back into sight or the server is written to. The holder, with its filters, lives
// and dies with the view.
class ApiPagedList final : public QWidget
{
    Q_OBJECT
public:
    using Row = json::object;
    using Cubit = PagedCubit<Row>;

    struct Params
    {
        QString path;
        json::object filters;
        PagedList<Row>::ItemBuilder itemBuilder;
        PagedList<Row>::HeaderBuilder header;
        ListFilters toolbar;
        // Injected in tests: timers, today, the custom range picker.
        Clock *clock = nullptr;
        DateRangeBar::Picker picker;
    };

    ApiPagedList(ApiClient &client, Params params, QWidget *parent = nullptr);
    ~ApiPagedList() override;

    Cubit *cubit() const { return m_cubit; }
    PagedList<Row> *list() const { return m_list; }
    // None when no filter was asked for.
    ListToolbar *toolbar() const { return m_toolbar; }
    OnShown *onShown() const { return m_onShown; }

    // GET `path` with `filters` plus "page" and "per_page", read as a page of row maps.
    static Cubit::Fetch fetchFrom(ApiClient &client, QString path);

private:
    Cubit *m_cubit;
    ListToolbar *m_toolbar = nullptr;
    PagedList<Row> *m_list;
    OnShown *m_onShown;
};
