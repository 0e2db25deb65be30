/*
 * Assembles a working till for the benchmarks and feeds it scanner keys. Services are built from
 * the bottom up, each handed references to earlier ones, then the session, and last the window
 * with the selling page, shown and settled before the caller gets it. Taking it down runs the
 * other way: the window first, then the pending database writes.
 */
#include "bench_till.h"

#include "core/auth/auth_repository.h"
#include "core/auth/session_cubit.h"
#include "core/network/api_client.h"
#include "core/platform/secure_storage.h"
#include "core/printing/printer_service.h"
#include "core/storage/secure_store.h"
#include "core/sync/sync_service.h"
#include "core/utils/clock.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/pos/ui/pos_page.h"
#include "features/products/data/catalog_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QVBoxLayout>

#include <QCoroTask>

namespace BenchTill {

namespace {

// Keeps secrets in a map, so a run neither reads nor changes the machine's own key storage, and
// they vanish with the object.
class MemoryStorage final : public SecureStorage
{
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override
    {
        // A key that was never written gives nullopt, which a caller can tell from a stored empty
        // value.
        const auto it = m_entries.constFind(key);
        co_return it == m_entries.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    QCoro::Task<void> write(QString key, QByteArray value) override
    {
        m_entries[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        m_entries.remove(key);
        co_return;
    }

private:
    QMap<QString, QByteArray> m_entries;
};

void stock(LocalDb &db)
{
    db.write([](LocalDb::Writing &writing) {
        // Ids start at 0 to match the id % kCategories given to products: product 40 falls in
        // category 0.
        for (qint64 id = 0; id < kCategories; ++id)
            writing.putRow(LocalDb::categories,
                           {{"id", id}, {"name", "Category " + std::to_string(id)}, {"icon", "food"}});
        for (qint64 id = 1; id <= kProducts; ++id) {
            // Product 301 gets category 21, price 1.5 and barcode 6220000000301. The added 0.5
            // keeps a price from being zero.
            writing.putRow(LocalDb::products,
                           {{"id", id},
                            {"name", "Product " + std::to_string(id)},
                            {"sku", "SKU-" + std::to_string(id)},
                            {"category_id", id % kCategories},
                            {"sell_price", double(id % 300) + 0.5},
                            {"barcodes", json::array{json::object{{"barcode", std::to_string(6220000000000LL + id)}}}}});
            writing.put(LocalDb::stock, LocalDb::stockKey(id, kWarehouse), LocalDb::stockRecord(1000000.0));
        }
    });
    // Writes may run off this thread; waiting here keeps the filling from running on into what is
    // measured.
    db.waitForWrites();
}

} // namespace

Till::Till() = default;

Till::~Till()
{
    // The page works on the services and the session, so it goes while both still stand, and
    // before the wait, so that it can't add writes after it. A till without a database has nothing
    // to wait for.
    window.reset();
    if (services.db)
        services.db->waitForWrites();
}

std::unique_ptr<Till> make(const Options &options)
{
    auto t = std::make_unique<Till>();
    // Refers into the Till on the heap, so addresses handed out below stay valid when the pointer
    // is returned.
    AppServices &s = t->services;
    s.clock = Clock::makeSystem();
    s.api = std::make_unique<ApiClient>(options.origin);
    if (!options.token.isEmpty())
        s.api->setToken(QString::fromLatin1(options.token));
    s.db = LocalDb::open(t->dir.path(), options.writes);
    if (options.stocked)
        stock(*s.db);
    s.printer = std::make_unique<PrinterService>(*s.db);
    s.catalog = std::make_unique<CatalogStore>(*s.db);
    s.sync = std::make_unique<SyncService>(*s.api, *s.db, *s.clock);
    s.submitter = std::make_unique<InvoiceSubmitter>(*s.api, *s.sync, *s.db, *s.catalog, *s.clock);
    t->secure = std::make_unique<SecureStore>(std::make_shared<MemoryStorage>());
    t->session = std::make_unique<SessionCubit>(AuthRepository(*s.api), *s.api, *t->secure, *s.db);
    t->window = std::make_unique<QWidget>();
    applyLanguage(t->window.get(), QLocale(QLocale::English));
    t->window->resize(1440, 900);
    new AppScope(t->window.get(), &s, t->session.get(), nullptr, nullptr);
    auto *box = new QVBoxLayout(t->window.get());
    box->setContentsMargins(0, 0, 0, 0);
    t->page = new PosPage(s, *t->session, nullptr, t->window.get());
    box->addWidget(t->page);
    t->window->show();
    if (options.stocked)
        // The catalogue's index is built once, as it is long before the first customer.
        QCoro::waitFor(s.catalog->findByCode(QStringLiteral("6220000000001")));
    // A fixed number of rounds lets showing, layout and the work they queue finish, with no wait
    // for an idle moment.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    return t;
}

void typeScannerKey(QWidget *field, QChar c, ulong at)
{
    // Digits and capital letters have the same value as their Qt key, so '7' becomes Key_7; Enter
    // needs its own case.
    const Qt::Key code = c == u'\r' ? Qt::Key_Return : Qt::Key(c.unicode());
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, code, Qt::NoModifier, QString(c));
        // The stamp comes from the caller, so the gap between keys is what the caller says,
        // however fast they are sent.
        event.setTimestamp(at);
        QApplication::sendEvent(field, &event);
    }
}

} // namespace BenchTill
