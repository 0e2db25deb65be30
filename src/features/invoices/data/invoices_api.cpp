/*
 * Sends the invoice requests and unpacks their replies. Calls about a single invoice go through
 * invoiceDataOf, which returns the map under "data" or throws, while `page` leaves the whole reply
 * to Paged and keeps its rows as maps.
 */
#include "features/invoices/data/invoices_api.h"

#include "core/network/api_client.h"

namespace {

// The map under "data"; anything else is a reply the screens cannot read.
json::object invoiceDataOf(const json::object &reply)
{
    const json::value *data = Json::find(reply, "data");
    if (!data || !data->is_object())
        throw Json::FormatError("invoice reply without an object under data");
    return data->get_object();
}

// Only null and "" count as empty; false and 0 are real filter values and are sent.
bool invoiceQueryValueEmpty(const json::value &value)
{
    return value.is_null() || (value.is_string() && value.get_string().empty());
}

} // namespace

InvoicesApi::InvoicesApi(ApiClient &api) : m_api(&api)
{
}

// The page keys are written last, so they win over filters of the same name.
json::object InvoicesApi::pageQuery(int page, int perPage, const json::object &filters)
{
    json::object query;
    for (const auto &entry : filters)
        if (!invoiceQueryValueEmpty(entry.value()))
            query[entry.key()] = entry.value();
    query["page"] = page;
    query["per_page"] = perPage;
    return query;
}

QCoro::Task<Paged<json::object>> InvoicesApi::page(int page, int perPage, json::object filters)
{
    // Copying the pointer into the coroutine's frame means nothing after the await reads `this`.
    // The client itself must still outlive the call.
    ApiClient *api = m_api;
    const json::object reply = co_await api->get(QLatin1String(kInvoicesPath), pageQuery(page, perPage, filters));
    co_return Paged<json::object>::fromJson(reply, [](const json::object &row) { return row; });
}

QCoro::Task<json::object> InvoicesApi::show(qint64 id)
{
    ApiClient *api = m_api;
    co_return invoiceDataOf(co_await api->get(QLatin1String(kInvoicesPath) + QLatin1Char('/') + QString::number(id)));
}

QCoro::Task<json::object> InvoicesApi::find(QString type, QString number)
{
    ApiClient *api = m_api;
    json::object query;
    query["type"] = Json::jstr(type);
    query["number"] = Json::jstr(number);
    co_return invoiceDataOf(co_await api->get(QLatin1String(kFindPath), std::move(query)));
}

// Returns the invoice map from the reply, so the caller can show the new state without another
// `show`.
QCoro::Task<json::object> InvoicesApi::cancel(qint64 id, QString reason)
{
    ApiClient *api = m_api;
    const QString path = QLatin1String(kInvoicesPath) + QLatin1Char('/') + QString::number(id) + QStringLiteral("/cancel");
    json::object body;
    body["reason"] = Json::jstr(reason);
    co_return invoiceDataOf(co_await api->post(path, json::value(std::move(body))));
}

// The body is taken by value and moved into the request, so the caller's own map is not tied to
// the running call.
QCoro::Task<json::object> InvoicesApi::create(json::object body)
{
    ApiClient *api = m_api;
    co_return invoiceDataOf(co_await api->post(QLatin1String(kInvoicesPath), json::value(std::move(body))));
}
