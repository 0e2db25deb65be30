#include "core/widgets/lists/api_paged_list.h"

#include "core/network/api_client.h"
#include "core/widgets/lists/on_shown.h"

#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>
#include <QVBoxLayout>

namespace {

// A coroutine of its own with everything by value: the fetch function that starts it may be
// destroyed with its holder while the request is out.
QCoro::Task<Paged<json::object>> fetchPage(QPointer<ApiClient> client, QString path, json::object query)
{
    if (!client)
        throw std::runtime_error("The list's client is gone.");
    const json::object reply = co_await client->get(std::move(path), std::move(query));
    co_return Paged<json::object>::fromJson(reply, [](const json::object &row) { return row; });
}

} // namespace

ApiPagedList::Cubit::Fetch ApiPagedList::fetchFrom(ApiClient &client, QString path)
{
    QPointer<ApiClient> alive(&client);
    return [alive, path](int page, int perPage, json::object filters) {
        json::object query = std::move(filters);
        query[ApiPagedQuery::page] = page;
        query[ApiPagedQuery::perPage] = perPage;
        return fetchPage(alive, path, std::move(query));
    };
}

ApiPagedList::ApiPagedList(ApiClient &client, Params params, QWidget *parent) : QWidget(parent)
{
    m_cubit = new Cubit(fetchFrom(client, params.path), std::move(params.filters), this);

    if (params.toolbar.any()) {
        m_toolbar = new ListToolbar(FilterHost::of(m_cubit),
                                    {.filters = params.toolbar,
                                     .clock = params.clock,
                                     .picker = params.picker});
    }
    m_list = new PagedList<Row>(m_cubit, {.itemBuilder = std::move(params.itemBuilder),
                                          .header = std::move(params.header),
                                          .toolbar = m_toolbar});
    QPointer<Cubit> holder(m_cubit);
    m_onShown = new OnShown(
        m_list,
        [holder] {
            if (holder)
                holder->refresh();
        },
        params.clock, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_onShown);

    m_cubit->load(1);
}

ApiPagedList::~ApiPagedList()
{
    // A reply still out must find the holder closed, not publish into a dead view.
    m_cubit->close();
}
