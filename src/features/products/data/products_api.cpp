/*
 * Each call builds a path and a query or body, waits for ApiClient and reads the reply: a paged
 * list, the value under "data", or for deletes the reply as it stands. Paths come from small
 * helpers, so products and lookups share one shape: the bare path for a list or a new entry, the
 * path plus id for an existing one. Exceptions pass through to the caller, except in page(), which
 * turns to the local catalogue when the client reports status 0.
 */
#include "features/products/data/products_api.h"

#include "core/errors/api_exception.h"
#include "core/network/api_client.h"
#include "features/products/data/catalog_store.h"

namespace {

// Query and body keys of the product calls.
constexpr std::string_view kOnlyParents = "only_parents";
constexpr std::string_view kPage = "page";
constexpr std::string_view kPerPage = "per_page";
constexpr std::string_view kSearch = "search";
constexpr std::string_view kCategoryId = "category_id";
constexpr std::string_view kRows = "rows";
constexpr std::string_view kData = "data";
constexpr auto kImageField = "image";

// Returns a reference into `reply`, which must stay alive until the caller has copied from it;
// `call` only fills the error text.
const json::object &dataMap(const json::object &reply, const char *call)
{
    const json::object *data = Json::objectAt(reply, kData);
    if (!data)
        throw Json::FormatError(std::string("The reply to ") + call + " holds no map");
    return *data;
}

Product productOf(const json::object &row)
{
    return Product(row);
}

QString productPath(qint64 id)
{
    return QLatin1String(ProductsApi::kProductsPath) + QLatin1Char('/') + QString::number(id);
}

// Gives "/brands" for the whole list and "/brands/5" for one entry.
QString lookupPath(LookupKind kind, std::optional<qint64> id = std::nullopt)
{
    QString path = QLatin1Char('/') + ProductsApi::lookupName(kind);
    if (id)
        path += QLatin1Char('/') + QString::number(*id);
    return path;
}

} // namespace

ProductsApi::ProductsApi(ApiClient &api, CatalogStore &catalog)
    : m_api(&api), m_catalog(&catalog)
{
}

QString ProductsApi::lookupName(LookupKind kind)
{
    switch (kind) {
    case LookupKind::categories: return QStringLiteral("categories");
    case LookupKind::brands: return QStringLiteral("brands");
    case LookupKind::units: return QStringLiteral("units");
    }
    return {};
}

QCoro::Task<Paged<Product>> ProductsApi::page(int page, int perPage, json::object filters)
{
    ApiClient *api = m_api;
    CatalogStore *catalog = m_catalog;

    // A copy, because the offline part below still needs `filters`; the three keys set here win
    // over filters of the same name.
    json::object query = filters;
    query[kOnlyParents] = 1;
    query[kPage] = page;
    query[kPerPage] = perPage;
    try {
        const json::object reply = co_await api->get(QLatin1String(kProductsPath), std::move(query));
        co_return Paged<Product>::fromJson(reply, productOf);
    } catch (const ApiException &e) {
        // Only status 0 falls through to the local list; any other status goes on to the caller.
        // The fallback stands after the handler because C++ allows no co_await inside a catch
        // block.
        if (e.statusCode() != 0)
            throw;
    }

    // No network: the list goes on from the local catalogue, in name order, filtered by its
    // search and category only.
    std::optional<QString> search;
    if (const json::value *text = Json::find(filters, kSearch); text && !text->is_null())
        search = Json::text(*text);
    const std::optional<qint64> categoryId = Json::intOpt(Json::find(filters, kCategoryId));
    // Up to kOfflineLimit matches are read whatever the page, which is cut from them afterwards.
    const QList<Product> local = co_await catalog->products(kOfflineLimit, categoryId, search);
    co_return Paged<Product>::local(local, page, perPage);
}

QCoro::Task<QList<Product>> ProductsApi::all()
{
    ApiClient *api = m_api;
    QList<Product> products;
    for (qint64 number = 1;; ++number) {
        // Built apart from the co_await: GCC 12 mis-handles a braced list inside one.
        json::object query;
        query[kPage] = number;
        query[kPerPage] = kAllPageSize;
        const json::object reply = co_await api->get(QLatin1String(kProductsPath), std::move(query));
        const Paged<Product> page = Paged<Product>::fromJson(reply, productOf);
        products.append(page.data);
        // With 250 products the third reply says page 3 of 3 and ends the loop. A failure on any
        // page throws, so no partial list is returned.
        if (page.page >= page.lastPage)
            break;
    }
    co_return products;
}

QCoro::Task<Product> ProductsApi::show(qint64 id)
{
    const json::object reply = co_await m_api->get(productPath(id));
    co_return Product(dataMap(reply, "a product"));
}

QCoro::Task<Product> ProductsApi::save(json::object fields, std::optional<qint64> id, std::optional<QByteArray> image)
{
    ApiClient::FilePart file;
    // Without a picture `file` stays as built, and the fields still go as a multipart request.
    if (image) {
        file.fileField = QLatin1String(kImageField);
        file.fileBytes = std::move(image);
    }
    const QString path = id ? productPath(*id) : QLatin1String(kProductsPath);
    const json::object reply = co_await m_api->multipart(path, std::move(fields), std::move(file));
    co_return Product(dataMap(reply, "a product save"));
}

QCoro::Task<json::object> ProductsApi::del(qint64 id)
{
    // The reply is returned as it came, with no look at "data".
    co_return co_await m_api->del(productPath(id));
}

QCoro::Task<json::object> ProductsApi::import(json::array rows)
{
    json::object body;
    body[kRows] = std::move(rows);
    const json::object reply = co_await m_api->post(QLatin1String(kImportPath), json::value(std::move(body)));
    co_return dataMap(reply, "a product import");
}

QCoro::Task<QList<json::object>> ProductsApi::lookup(LookupKind kind)
{
    const json::object reply = co_await m_api->get(lookupPath(kind));
    const json::array *data = Json::arrayAt(reply, kData);
    if (!data)
        throw Json::FormatError("The reply to a lookup list holds no list");
    QList<json::object> rows;
    rows.reserve(qsizetype(data->size()));
    // A row that is no map becomes an empty one, so the list keeps its length and order instead of
    // failing.
    for (const json::value &row : *data)
        rows.append(row.is_object() ? row.get_object() : json::object());
    co_return rows;
}

QCoro::Task<json::object> ProductsApi::saveLookup(LookupKind kind, json::object body, std::optional<qint64> id)
{
    // Plain statements, not a conditional around the co_awaits: GCC 12 gets the lifetimes of
    // such temporaries wrong.
    json::object reply;
    // `body` is moved in one branch only: PUT changes the entry with this id, POST makes a new
    // one.
    if (id)
        reply = co_await m_api->put(lookupPath(kind, id), json::value(std::move(body)));
    else
        reply = co_await m_api->post(lookupPath(kind), json::value(std::move(body)));
    co_return dataMap(reply, "a lookup save");
}

QCoro::Task<json::object> ProductsApi::deleteLookup(LookupKind kind, qint64 id)
{
    co_return co_await m_api->del(lookupPath(kind, id));
}
