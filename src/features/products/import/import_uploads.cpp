#include "features/products/import/import_uploads.h"

#include "core/network/api_client.h"
#include "features/products/data/products_api.h"

namespace {

// Plain coroutine functions over copies: a coroutine lambda's captures live in the lambda,
// which the holder may drop while a batch is out.
QCoro::Task<json::object> importProductsBatch(ApiClient *api, CatalogStore *catalog, json::array rows)
{
    ProductsApi products(*api, *catalog);
    QCoro::Task<json::object> sending = products.import(std::move(rows));
    co_return co_await std::move(sending);
}

QCoro::Task<json::object> importContactsBatch(ApiClient *api, QString type, json::array rows)
{
    json::object body;
    body["type"] = type.toStdString();
    body["rows"] = std::move(rows);
    QCoro::Task<json::object> sending =
        api->post(QLatin1String(ImportUploads::kContactsImportPath), json::value(std::move(body)));
    const json::object reply = co_await std::move(sending);
    const json::object *data = Json::objectAt(reply, "data");
    if (!data)
        throw Json::FormatError("The reply to a contact import holds no map");
    co_return *data;
}

// One row is enough: the list's "meta" tells the total.
QCoro::Task<json::object> countRecords(ApiClient *api, QString path, json::object filters)
{
    filters["page"] = 1;
    filters["per_page"] = 1;
    QCoro::Task<json::object> reading = api->get(path, std::move(filters));
    co_return co_await std::move(reading);
}

} // namespace

namespace ImportUploads {

// The client and the catalogue live for the process.
ImportCubit::Upload products(ApiClient &api, CatalogStore &catalog)
{
    return [api = &api, catalog = &catalog](json::array rows) {
        return importProductsBatch(api, catalog, std::move(rows));
    };
}

ImportCubit::Upload contacts(ApiClient &api, QString type)
{
    return [api = &api, type](json::array rows) { return importContactsBatch(api, type, std::move(rows)); };
}

ImportCubit::Upload forSpec(const ImportSpec &spec, ApiClient &api, CatalogStore &catalog)
{
    return spec.isProducts() ? products(api, catalog) : contacts(api, spec.type);
}

ImportCubit::Count countFor(const ImportSpec &spec, ApiClient &api)
{
    if (spec.isProducts())
        return [api = &api] { return countRecords(api, QString::fromLatin1(ProductsApi::kProductsPath), {}); };
    return [api = &api, type = spec.type] {
        return countRecords(api, QString::fromLatin1(kContactsPath), json::object{{"type", Json::jstr(type)}});
    };
}

} // namespace ImportUploads
