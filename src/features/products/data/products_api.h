#pragma once

#include "core/pagination/paged.h"
#include "core/utils/json.h"
#include "features/products/data/product.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class ApiClient;
class CatalogStore;

// The three short lists products refer to, each kept on the server under "/" and its name.
enum class LookupKind { categories, brands, units };

// The REST calls for products and their lookups. Holds nothing but the client and the local
// catalogue, so screens make one when they need it. Every failure is the client's
// ApiException, except that a product page asked for without a network is cut from the local
// catalogue instead; a reply whose "data" is not what the call reads fails with
// Json::FormatError.
class ProductsApi
{
public:
    static constexpr auto kProductsPath = "/products";
    static constexpr auto kImportPath = "/products/import";
    // A whole catalogue is fetched this many products at a time.
    static constexpr int kAllPageSize = 100;
    // The offline list reads at most this many local products.
    static constexpr qint64 kOfflineLimit = 100000;

    ProductsApi(ApiClient &api, CatalogStore &catalog);

    // One page of group and plain products (no variants on their own) under the list's filters.
    QCoro::Task<Paged<Product>> page(int page, int perPage, json::object filters);
    // Every product, variants included, page after page.
    QCoro::Task<QList<Product>> all();
    QCoro::Task<Product> show(qint64 id);
    // Creates without an id, else updates; the picture goes as the file part "image".
    QCoro::Task<Product> save(json::object fields, std::optional<qint64> id = std::nullopt,
                              std::optional<QByteArray> image = std::nullopt);
    // "delete" is taken by the language.
    QCoro::Task<json::object> del(qint64 id);
    // The import summary: "created", "updated" and the rows' "errors".
    QCoro::Task<json::object> import(json::array rows);

    QCoro::Task<QList<json::object>> lookup(LookupKind kind);
    QCoro::Task<json::object> saveLookup(LookupKind kind, json::object body, std::optional<qint64> id = std::nullopt);
    QCoro::Task<json::object> deleteLookup(LookupKind kind, qint64 id);

    // "categories", "brands" or "units".
    static QString lookupName(LookupKind kind);

private:
    // Coroutines copy these before their first wait: a screen may drop its ProductsApi while a
    // call is out, and the client and the catalogue live for the whole process.
    ApiClient *m_api;
    CatalogStore *m_catalog;
};
