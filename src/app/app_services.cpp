/*
 * Builds the program's services by hand, passing each one the services it depends on. Options can
 * replace the clock, the server address and the platform plug-ins; an unset clock, file selector,
 * file drop or launcher gets the system's or Qt's own. Everything is first held in local smart
 * pointers and handed to the AppServices object at the end, so an exception on the way, such as a
 * database that cannot be opened, releases what was already made.
 */
#include "core/services/app_services.h"

#include "core/network/api_client.h"
#include "app/platform/qt_file_selector.h"
#include "core/platform/qt_file_drop.h"
#include "core/platform/qt_url_launcher.h"
#include "app/platform/qt_printing.h"
#include "core/storage/local_db.h"
#include "core/storage/secure_store.h"
#include "core/sync/sync_service.h"
#include "core/utils/clock.h"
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
    std::shared_ptr<Clock> clock = options.clock ? std::move(options.clock) : std::shared_ptr<Clock>(Clock::makeSystem());
    auto api = options.apiOrigin ? std::make_unique<ApiClient>(*options.apiOrigin) : std::make_unique<ApiClient>();
    api->setAcceptLanguage(QStringLiteral("ar"));
    std::unique_ptr<LocalDb> db = LocalDb::open(options.dataFolder);
    auto sync = std::make_unique<SyncService>(*api, *db, *clock);
    // The catalogue listens to the product and stock stores from here on.
    auto catalog = std::make_unique<CatalogStore>(*db);
    PrinterService::Transports printing = options.printerTransports.value_or(PrinterService::platformTransports());
    // Filled in separately from the set as a whole: a caller who supplies transports but leaves
    // this one empty still gets Qt's printing.
    if (!printing.printing)
        printing.printing = std::make_shared<QtPrinting>();
    auto printer = std::make_unique<PrinterService>(*db, std::move(printing));
    auto submitter = std::make_unique<InvoiceSubmitter>(*api, *sync, *db, *catalog, *clock);
    auto secureStore = options.secureStorage ? std::make_unique<SecureStore>(options.secureStorage)
                                             : std::make_unique<SecureStore>();

    auto services = std::make_unique<AppServices>();
    // Moving the pointers hands over ownership but leaves the objects where they are, so the
    // references given to the sync, catalogue, printer and submitter constructors above still name
    // the same objects.
    services->clock = std::move(clock);
    services->api = std::move(api);
    services->db = std::move(db);
    services->secureStore = std::move(secureStore);
    services->sync = std::move(sync);
    services->printer = std::move(printer);
    services->files = options.fileSelector ? std::move(options.fileSelector) : std::make_shared<QtFileSelector>();
    services->fileDrop = options.fileDrop ? std::move(options.fileDrop) : std::make_shared<QtFileDrop>();
    services->catalog = std::move(catalog);
    services->submitter = std::move(submitter);
    services->urlLauncher = options.urlLauncher ? std::move(options.urlLauncher) : std::make_shared<QtUrlLauncher>();
    return services;
}
