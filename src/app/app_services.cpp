#include "core/services/app_services.h"

#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/storage/secure_store.h"
#include "core/sync/sync_service.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/products/data/catalog_store.h"

AppServices::AppServices() = default;
AppServices::~AppServices() = default;

std::unique_ptr<AppServices> AppServices::create()
{
    return create(Options{});
}

std::unique_ptr<AppServices> AppServices::create(Options options)
{
    // Made in the order the services need each other; the fields keep their own order.
    auto api = options.apiOrigin ? std::make_unique<ApiClient>(*options.apiOrigin) : std::make_unique<ApiClient>();
    api->setAcceptLanguage(QStringLiteral("ar"));
    std::unique_ptr<LocalDb> db = LocalDb::open(options.dataFolder);
    auto sync = std::make_unique<SyncService>(*api, *db);
    // The catalogue listens to the product and stock stores from here on.
    auto catalog = std::make_unique<CatalogStore>(*db);
    auto printer = options.printerTransports ? std::make_unique<PrinterService>(*db, *options.printerTransports)
                                             : std::make_unique<PrinterService>(*db);
    auto submitter = std::make_unique<InvoiceSubmitter>(*api, *sync, *db, *catalog);
    auto secureStore = options.secureStorage ? std::make_unique<SecureStore>(options.secureStorage)
                                             : std::make_unique<SecureStore>();

    auto services = std::make_unique<AppServices>();
    services->api = std::move(api);
    services->db = std::move(db);
    services->secureStore = std::move(secureStore);
    services->sync = std::move(sync);
    services->printer = std::move(printer);
    services->catalog = std::move(catalog);
    services->submitter = std::move(submitter);
    return services;
}
