#include "features/products/data/catalog_store.h"

#include "core/store/store_profile.h"
#include "core/utils/fmt.h"
#include "features/products/data/catalog_workers.h"
#include "features/products/data/shared_off_loop.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace {

namespace ContactKey {
constexpr std::string_view name = "name";
constexpr std::string_view phone = "phone";
constexpr std::string_view type = "type";
} // namespace ContactKey

// A contact of this type is both a customer and a supplier.
constexpr auto kBothContactType = "both";
constexpr auto kNameKey = "name";

struct IconRow
{
    const char *key;
    const char *glyph;
};

// Key to glyph, in the order the category editor offers them.
constexpr IconRow kCategoryIcons[] = {
    {"category", CatalogStore::kDefaultCategoryIcon},
    {"food", "restaurant"},
    {"drinks", "local_drink"},
    {"dairy", "egg_alt"},
    {"bakery", "bakery_dining"},
    {"meat", "set_meal"},
    {"veg", "eco"},
    {"fruit", "apple"},
    {"sweets", "cookie"},
    {"cleaning", "cleaning_services"},
    {"care", "spa"},
    {"baby", "child_friendly"},
    {"mobile", "smartphone"},
    {"electronics", "devices"},
    {"appliances", "kitchen"},
    {"clothes", "checkroom"},
    {"shoes", "directions_walk"},
    {"home", "chair"},
    {"stationery", "edit"},
    {"toys", "toys"},
    {"pharmacy", "medication"},
    {"auto", "directions_car"},
    {"tools", "build"},
    {"books", "menu_book"},
    {"pets", "pets"},
    {"gifts", "card_giftcard"},
    {"coffee", "coffee"},
    {"icecream", "icecream"},
    {"fastfood", "fastfood"},
    {"pizza", "local_pizza"},
    {"cake", "cake"},
    {"juice", "emoji_food_beverage"},
    {"water", "water_drop"},
    {"snacks", "lunch_dining"},
    {"frozen", "ac_unit"},
    {"grocery", "shopping_basket"},
    {"laundry", "local_laundry_service"},
    {"paper", "receipt_long"},
    {"perfume", "water"},
    {"makeup", "face_retouching_natural"},
    {"hair", "content_cut"},
    {"jewelry", "diamond"},
    {"bags", "shopping_bag"},
    {"watches", "watch"},
    {"glasses", "visibility"},
    {"computers", "laptop"},
    {"accessories", "headphones"},
    {"gaming", "sports_esports"},
    {"camera", "photo_camera"},
    {"lighting", "lightbulb"},
    {"garden", "yard"},
    {"plumbing", "plumbing"},
    {"electric", "electrical_services"},
    {"paint", "format_paint"},
    {"sports", "sports_soccer"},
    {"fitness", "fitness_center"},
    {"music", "music_note"},
    {"art", "palette"},
    {"school", "school"},
    {"medical", "medical_services"},
    {"flowers", "local_florist"},
    {"travel", "flight"},
    {"bike", "pedal_bike"},
    {"offers", "local_offer"},
    // The hardware store profile shows the same glyph: one look for services everywhere.
    {"services", StoreProfile::kServicesIcon},
    {"other", "more_horiz"},
};

const QHash<QString, QString> &iconTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const IconRow &row : kCategoryIcons)
            t.insert(QLatin1String(row.key), QLatin1String(row.glyph));
        return t;
    }();
    return table;
}

// What a build hands back: the index, or why there is none.
struct Outcome
{
    std::shared_ptr<const CatalogIndex> index;
    std::exception_ptr error;
};

// Up to this many records written since the last build (a sale's lines, a pulled page) are
// read and taken in on the event loop when the index they change is ready: a few milliseconds
// there, where the hop to a worker that runs below the loop's priority costs tens of them on a
// busy till. More are read by their keys on a worker.
constexpr qsizetype kMostRecordsOnLoop = 256;

template<typename Make>
Outcome outcomeOf(const Make &make)
{
    try {
        return Outcome{make(), nullptr};
    } catch (...) {
        return Outcome{nullptr, std::current_exception()};
    }
}

// Runs on a worker: below the loop's priority, as every catalogue worker.
template<typename Make>
Outcome attempt(const Make &make)
{
    CatalogWorkers::lowerThisThread();
    return outcomeOf(make);
}

// An index freed off the loop; what it shares with a later one stays, so the allocator is only
// asked to hand memory back when the products' part goes with it.
std::shared_ptr<const CatalogIndex> shareIndex(CatalogIndex index)
{
    return shareFreedOffLoop(std::move(index), +[](const CatalogIndex &held) { return held.sharesItsShape(); });
}

// The memory a batch of records lies in: their keys and texts one after another. Reading a
// record copies it there, into memory the cache already holds, where keeping the copy the
// database hands over would cost an allocation per record, made here and freed on the worker
// that reads it (fresh pages, every one faulted in, for each batch). A block goes back to its
// shelf once its batch is read and serves a later batch; the shelf goes with the last block.
class RecordTextShelf : public std::enable_shared_from_this<RecordTextShelf>
{
public:
    using Block = std::string;

    // An empty block, to be filled by the caller and handed over as the batch's memory.
    std::unique_ptr<Block> take()
    {
        const QMutexLocker lock(&m_mutex);
        if (m_free.empty())
            return std::make_unique<Block>();
        std::unique_ptr<Block> block = std::move(m_free.back());
        m_free.pop_back();
        block->clear();
        return block;
    }

    // The block held until the last copy of the handle goes, then put back here.
    std::shared_ptr<const void> lend(std::unique_ptr<Block> block)
    {
        return std::shared_ptr<const Block>(block.release(), [shelf = shared_from_this()](const Block *lent) {
            std::unique_ptr<Block> back(const_cast<Block *>(lent));
            const QMutexLocker lock(&shelf->m_mutex);
            shelf->m_free.push_back(std::move(back));
        });
    }

private:
    QMutex m_mutex;
    std::vector<std::unique_ptr<Block>> m_free;
};

// Where a record lies in its batch's block.
template<typename Key>
struct PlacedRecordText
{
    Key key; // qint64 keys are kept as they are; a text key lies in the block
    std::size_t keyAt;
    std::size_t textAt;
    std::size_t textSize;
};

// A store's records as the builder takes them: in batches of its size, the last one shorter
// (and handed over even when empty, so the builder knows the store has ended). Each batch's keys
// and texts lie in a block of `shelf`'s, which the batch holds until it is read.
template<typename Key, typename Store, typename Take>
void handInBatches(const LocalDbSnapshot &snapshot, const Store &store, RecordTextShelf &shelf, const Take &take)
{
    std::unique_ptr<RecordTextShelf::Block> block = shelf.take();
    std::vector<PlacedRecordText<Key>> placed;
    placed.reserve(CatalogIndex::Builder::kBatchSize);
    const auto handOver = [&](bool more) {
        // The block is whole now: the records point into it where it finally lies.
        std::vector<StoredText<Key>> batch;
        batch.reserve(placed.size());
        const char *const base = block->data();
        for (const PlacedRecordText<Key> &at : placed) {
            const QByteArray text = QByteArray::fromRawData(base + at.textAt, qsizetype(at.textSize));
            if constexpr (std::is_same_v<Key, qint64>) {
                batch.push_back({at.key, text});
            } else {
                const auto *key = reinterpret_cast<const QChar *>(base + at.keyAt);
                const qsizetype length = qsizetype((at.textAt - at.keyAt) / sizeof(QChar));
                batch.push_back({QString::fromRawData(key, length), text});
            }
        }
        placed.clear();
        const std::size_t filled = block->size();
        std::shared_ptr<const void> texts = shelf.lend(std::move(block));
        if (more) {
            // Sized for a batch like this one: grown from nothing, a block would leave a trail
            // of smaller ones behind, each faulted in for nothing.
            block = shelf.take();
            block->reserve(filled + filled / 8);
        }
        take(std::move(batch), std::move(texts));
    };
    snapshot.forEachText<Key>(store, [&](StoredText<Key> record) {
        PlacedRecordText<Key> at{};
        if constexpr (std::is_same_v<Key, qint64>) {
            at.key = record.key;
        } else {
            // A key's UTF-16 lies on an even place, its text right after it.
            if (block->size() % sizeof(QChar))
                block->push_back('\0');
            at.keyAt = block->size();
            block->append(reinterpret_cast<const char *>(record.key.constData()),
                          std::size_t(record.key.size()) * sizeof(QChar));
        }
        at.textAt = block->size();
        at.textSize = std::size_t(record.text.size());
        block->append(record.text.constData(), at.textSize);
        placed.push_back(at);
        if (placed.size() == CatalogIndex::Builder::kBatchSize)
            handOver(true);
    });
    handOver(false);
}

// The index of the stores as they stand, read through a snapshot of their own on this worker;
// the products are read on the pool batch by batch while the next ones come from the file. The
// products of `previous` whose records are unchanged are shared with it, not read again: while
// the till still holds it, a second copy of the whole catalogue would double what it holds.
std::shared_ptr<const CatalogIndex> fullBuild(const QString &file, std::shared_ptr<const CatalogIndex> previous = {})
{
    // A build beside the catalogue in use is the most the program ever holds at once: what the
    // heap keeps of earlier work (a sold cart, pulled pages, the last build's lists) goes back
    // first, or the new build's lists come on top of it.
    if (previous)
        CatalogWorkers::returnFreedMemory();
    std::optional<CatalogIndex::Builder> builder;
    {
        const LocalDbSnapshot snapshot(file);
        builder.emplace(previous.get());
        const auto shelf = std::make_shared<RecordTextShelf>();
        // The stock is read on the pool batch by batch too, while the next ones come.
        handInBatches<QString>(snapshot, LocalDb::stock, *shelf,
                               [&](auto batch, auto texts) { builder->addStock(std::move(batch), std::move(texts)); });
        handInBatches<qint64>(snapshot, LocalDb::products, *shelf, [&](auto batch, auto texts) {
            builder->addProducts(std::move(batch), std::move(texts));
        });
    }
    CatalogIndex index = builder->finish();
    builder.reset();
    previous.reset();
    // The stores' texts and the build's working lists are gone, freed on many threads: what
    // the allocator keeps of them would stay resident beside the catalogue. The readers waiting
    // for the index need not wait for that too.
    CatalogWorkers::returnFreedMemorySoon();
    return shareIndex(std::move(index));
}

// The index of `base`'s products with the stock store as it stands.
std::shared_ptr<const CatalogIndex> stockBuild(const CatalogIndex &base, const QString &file)
{
    std::vector<StoredText<QString>> stock;
    {
        const LocalDbSnapshot snapshot(file);
        stock = snapshot.findText(LocalDb::stock);
    }
    return shareIndex(base.withStock(stock));
}

// `base` with the stock records under `keys` as they stand, read by their keys alone through a
// snapshot of this worker's own. A record that does not read as a map leaves the whole store to
// be read, which counts it as build() does.
std::shared_ptr<const CatalogIndex> keyedStockBuild(const CatalogIndex &base, const QString &file,
                                                    const QStringList &keys)
{
    std::vector<std::optional<QByteArray>> texts;
    {
        const LocalDbSnapshot snapshot(file);
        texts = snapshot.getTexts(LocalDb::stock, keys);
    }
    std::vector<CatalogIndex::StockRecord> records;
    records.reserve(texts.size());
    for (qsizetype k = 0; k < keys.size(); ++k) {
        std::optional<QByteArray> &text = texts[std::size_t(k)];
        if (!text) {
            records.push_back({keys[k], std::nullopt});
            continue;
        }
        json::value value;
        try {
            value = Json::parse(*text);
        } catch (const Json::FormatError &) {
        }
        if (!value.is_object())
            return stockBuild(base, file);
        records.push_back({keys[k], std::move(value.get_object())});
    }
    return shareIndex(base.withStockRecords(records));
}

} // namespace

// One build of the index: running on a worker until its future holds the index or the failure.
struct CatalogStore::Build
{
    bool failed() const { return future.isFinished() && future.result().error; }

    QFuture<Outcome> future;
};

CatalogStore::CatalogStore(LocalDb &db, QThreadPool *workers, QObject *parent)
    : QObject(parent), m_db(db), m_workers(workers ? workers : &CatalogWorkers::builds())
{
    connect(&m_db, &LocalDb::recordsChanged, this, [this](const QString &store, const QStringList &keys) {
        if (store == QLatin1String(LocalDb::stock.name))
            m_listedStock = keys;
    });
    connect(&m_db, &LocalDb::storeChanged, this, [this](const QString &store) {
        if (store == QLatin1String(LocalDb::products.name) || store == QLatin1String(LocalDb::stock.name))
            invalidate(store);
    });
}

// Builds still running finish on their workers; nothing of this store is left for them to touch.
CatalogStore::~CatalogStore() = default;

void CatalogStore::invalidate(const QString &store)
{
    if (store == QLatin1String(LocalDb::products.name)) {
        m_productsMoved = true;
    } else if (m_listedStock) {
        // Only those records changed: the next build reads them alone, not the whole store.
        for (const QString &key : std::as_const(*m_listedStock))
            m_stockWritten.insert(key);
        m_listedStock.reset();
    } else {
        m_stockMoved = true;
    }
    m_cached.reset();
    m_changes.set(m_changes.value() + 1);
}

std::shared_ptr<CatalogStore::Build> CatalogStore::currentBuild()
{
    // A failed build answers only the readers that came while it ran.
    if (m_cached && m_cached->failed())
        m_cached.reset();
    if (!m_cached)
        m_cached = startBuild();
    return m_cached;
}

std::shared_ptr<CatalogStore::Build> CatalogStore::startBuild()
{
    std::shared_ptr<Build> base = m_base;
    if (base && base->failed())
        base.reset();
    const QString file = m_db.filePath();

    // A record under a key that does not read is left to a whole read, which counts it.
    std::optional<QStringList> writtenKeys;
    if (base && !m_productsMoved && !m_stockMoved
        && std::all_of(m_stockWritten.cbegin(), m_stockWritten.cend(), &CatalogIndex::readsAsStockKey))
        writtenKeys = QStringList(m_stockWritten.cbegin(), m_stockWritten.cend());

    auto build = std::make_shared<Build>();
    bool madeHere = false;
    const std::shared_ptr<const CatalogIndex> ready =
        base && base->future.isFinished() ? base->future.result().index : nullptr;
    if (writtenKeys && ready && writtenKeys->size() <= kMostRecordsOnLoop) {
        // The records as they stand now, taken into the ready index here.
        std::vector<CatalogIndex::StockRecord> records;
        try {
            records.reserve(std::size_t(writtenKeys->size()));
            for (const QString &key : std::as_const(*writtenKeys))
                records.push_back({key, m_db.get(LocalDb::stock, key)});
            madeHere = true;
        } catch (const LocalDbError &) {
            // Read again on the worker with the whole store, where the failure reaches the readers.
            writtenKeys.reset();
        }
        if (madeHere)
            build->future = QtFuture::makeReadyFuture(
                outcomeOf([&] { return shareIndex(ready->withStockRecords(records)); }));
    }

    if (madeHere) {
        // Ready already.
    } else if (!base || m_productsMoved) {
        // The products of the build before are shared where their records did not change: it
        // is awaited (it runs on the same workers, or here if it has not started).
        std::optional<QFuture<Outcome>> before;
        if (base)
            before = base->future;
        build->future = QtConcurrent::run(m_workers, [file, before]() mutable {
            std::shared_ptr<const CatalogIndex> previous;
            if (before) {
                before->waitForFinished();
                previous = before->result().index;
                before.reset();
            }
            return attempt([&] { return fullBuild(file, std::move(previous)); });
        });
    } else {
        // Not a continuation of the base's future: Qt keeps a bare pointer from each continuation
        // to its parent's state and follows the whole line of them when one starts, and the
        // builds after sales form a line that grows with every sale while its early links are
        // freed. The worker holds the base's future itself, and waits for it when the base is
        // still running (that build runs on the same workers, or here if it has not started).
        build->future = QtConcurrent::run(m_workers, [file, from = base->future, keys = std::move(writtenKeys)]() mutable {
            from.waitForFinished();
            const Outcome previous = from.result();
            // A failed base leaves nothing to start from: this build then reads everything itself.
            return attempt([&] {
                if (!previous.index)
                    return fullBuild(file);
                return keys ? keyedStockBuild(*previous.index, file, *keys) : stockBuild(*previous.index, file);
            });
        });
    }
    m_base = build;
    m_productsMoved = false;
    m_stockMoved = false;
    m_stockWritten.clear();
    return build;
}

QCoro::Task<std::shared_ptr<const CatalogIndex>> CatalogStore::index()
{
    // A build reads the file: the products and stock written here must be in it first, and
    // their change told. Nothing waits when none is on its way.
    // Made before the await: GCC 12 cannot keep an initializer list's array across one.
    const LocalDbSettled written = m_db.settled({LocalDb::products.info(), LocalDb::stock.info()});
    co_await written;
    // Only what the build hands back is used once it is done: the store may be gone by then.
    const std::shared_ptr<Build> build = currentBuild();
    const Outcome outcome = co_await build->future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.index;
}

QCoro::Task<QList<Product>> CatalogStore::products(qint64 limit, std::optional<qint64> categoryId,
                                                   std::optional<QString> search)
{
    const std::shared_ptr<const CatalogIndex> ready = co_await index();
    co_return ready->products(limit, categoryId, search);
}

std::shared_ptr<const CatalogIndex> CatalogStore::heldWhileStockMoves() const
{
    if (m_cached || !m_base || !m_base->future.isFinished() || m_productsMoved || m_stockMoved)
        return nullptr;
    return m_base->future.result().index;
}

bool CatalogStore::stockWrittenFor(const Product &product) const
{
    QSet<qint64> ids{product.id()};
    if (product.isGroup())
        for (const Product &variant : product.variants())
            ids.insert(variant.id());
    for (const QString &key : m_stockWritten) {
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        bool read = false;
        const qint64 id = QStringView(key).left(colon).toLongLong(&read);
        if (colon < 0 || !read || ids.contains(id))
            return true;
    }
    return false;
}

QCoro::Task<std::optional<CodeMatch>> CatalogStore::findByCode(QString code, ScaleMode scaleMode, QString scalePrefix)
{
    // Stock moves written here and not told yet: the index at hand does not know of them.
    const LocalDbSettled written = m_db.settled({LocalDb::products.info(), LocalDb::stock.info()});
    co_await written;
    // After a sale only the sold products' stock has moved: the index at hand still holds every
    // other product as it stands, so a code of one of those is answered from it at once and the
    // moved stock is taken in by the next reader that needs it.
    if (const std::shared_ptr<const CatalogIndex> held = heldWhileStockMoves()) {
        std::optional<CodeMatch> match = held->findByCode(code, scaleMode, scalePrefix);
        if (!match || !stockWrittenFor(match->product))
            co_return match;
    }
    const std::shared_ptr<const CatalogIndex> ready = co_await index();
    co_return ready->findByCode(code, scaleMode, scalePrefix);
}

QCoro::Task<std::optional<Product>> CatalogStore::product(qint64 id)
{
    std::optional<json::object> record = m_db.get(LocalDb::products, id);
    co_return record ? std::optional<Product>(Product(std::move(*record))) : std::nullopt;
}

QCoro::Task<double> CatalogStore::stock(qint64 productId, std::optional<qint64> warehouseId)
{
    if (!warehouseId)
        co_return 0.0;
    const std::optional<json::object> record = m_db.get(LocalDb::stock, LocalDb::stockKey(productId, *warehouseId));
    co_return record ? Fmt::toDouble(Json::find(*record, LocalDb::kQuantityKey)) : 0.0;
}

QCoro::Task<> CatalogStore::adjustStock(qint64 productId, qint64 warehouseId, double delta)
{
    const LocalDb::Written moved = moveStock(productId, warehouseId, delta);
    // The transaction's commit settles it, and whoever opened the transaction awaits that.
    if (!m_db.inTransaction())
        co_await moved;
}

LocalDb::Written CatalogStore::moveStock(qint64 productId, qint64 warehouseId, double delta)
{
    const QString key = LocalDb::stockKey(productId, warehouseId);
    const std::optional<json::object> record = m_db.get(LocalDb::stock, key);
    const double current = record ? Fmt::toDouble(Json::find(*record, LocalDb::kQuantityKey)) : 0.0;
    return m_db.put(LocalDb::stock, key, LocalDb::stockRecord(current + delta));
}

QList<json::object> CatalogStore::sortedByName(const LocalDb::RowStore &store) const
{
    FindOptions byName;
    byName.sortBy = kNameKey;
    QList<json::object> rows;
    for (StoredRecord<qint64> &record : m_db.find(store, byName))
        rows.append(std::move(record.value));
    return rows;
}

QCoro::Task<QList<json::object>> CatalogStore::categories()
{
    co_return sortedByName(LocalDb::categories);
}

QCoro::Task<QList<json::object>> CatalogStore::brands()
{
    co_return sortedByName(LocalDb::brands);
}

QCoro::Task<QList<json::object>> CatalogStore::units()
{
    co_return sortedByName(LocalDb::units);
}

QCoro::Task<QList<json::object>> CatalogStore::contacts(QString search, QString type)
{
    const QString needle = search.trimmed();
    QList<json::object> found;
    for (json::object &contact : sortedByName(LocalDb::contacts)) {
        const QString contactType = Json::text(contact, ContactKey::type);
        if (contactType != type && contactType != QLatin1String(kBothContactType))
            continue;
        if (!needle.isEmpty() && !Json::text(contact, ContactKey::name).contains(needle)
            && !Json::text(contact, ContactKey::phone).contains(needle))
            continue;
        found.append(std::move(contact));
    }
    co_return found;
}

const QStringList &CatalogStore::categoryIconKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const IconRow &row : kCategoryIcons)
            k.append(QLatin1String(row.key));
        return k;
    }();
    return keys;
}

QString CatalogStore::categoryIcon(const json::value *key)
{
    if (!key || !key->is_string())
        return QLatin1String(kDefaultCategoryIcon);
    return categoryIcon(Json::qstr(key->get_string()));
}

QString CatalogStore::categoryIcon(const QString &key)
{
    return iconTable().value(key, QLatin1String(kDefaultCategoryIcon));
}
