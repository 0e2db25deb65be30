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

} // namespace ImportUploads
