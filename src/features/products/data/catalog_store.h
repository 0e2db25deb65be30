#pragma once

#include "core/scanner/scale_barcode.h"
#include "core/storage/local_db.h"
#include "core/utils/observable.h"
#include "features/products/data/catalog_index.h"
#include "features/products/data/product.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

class QThreadPool;

// The till's questions about products, answered from the local stores without the network:
// what to list for a category or a search, what a scanned code stands for, how much stock a
// warehouse holds. The in-memory index is built on the first read after the products or the
// stock change and shared by every read until the next change; no key press rebuilds it.
//
// A build runs on a worker thread over its own snapshot of the stores, so the window keeps
// painting while a large catalogue is read; readers await it. After a change of the stock alone
// the new index is made from the previous one and the fresh stock, without reading or folding
// a product again: that is what happens after every sale and nearly every pull. A change of a
// few records (a sale, a pulled page) is taken in on the loop itself once the previous index is
// ready, reading those records alone. After a change of the products, the products whose
// records are unchanged are shared with the previous index rather than read again.
//
// Reads are tasks so that callers await them as they await the server; they fail with
// LocalDbError (or what reading a record throws).
class CatalogStore final : public QObject
{
    Q_OBJECT

public:
    // The glyph of a category icon key that is missing or unknown.
    static constexpr const char *kDefaultCategoryIcon = "category";

    // Builds run on `workers` (the catalogue's own when none is given), below the loop's
    // priority.
    explicit CatalogStore(LocalDb &db, QThreadPool *workers = nullptr, QObject *parent = nullptr);
    ~CatalogStore() override;

    // Bumped on every committed change of the products or stock store; the till's catalogue
    // reloads when it moves.
    Observable<qint64> &changes() { return m_changes; }

    // The current index. A reader that finds none starts a build, and every reader until the
    // next change awaits that same build; a change during a build leaves it to its own readers
    // and the next reader starts another. A failed build fails its own readers and is not
    // kept: the next read tries again.
    QCoro::Task<std::shared_ptr<const CatalogIndex>> index();

    QCoro::Task<QList<Product>> products(qint64 limit, std::optional<qint64> categoryId = std::nullopt,
                                         std::optional<QString> search = std::nullopt);
    QCoro::Task<std::optional<CodeMatch>> findByCode(QString code, ScaleMode scaleMode = ScaleMode::weight,
                                                     QString scalePrefix = QStringLiteral("2"));
    // The record as pulled: no stock merged, no variants attached.
    QCoro::Task<std::optional<Product>> product(qint64 id);
    // 0 when the warehouse is none (without reading) or there is no record.
    QCoro::Task<double> stock(qint64 productId, std::optional<qint64> warehouseId);
    // Moves the local stock after an offline sale; the next pull overwrites it. Completes once
    // the move is on the disk, or, inside an open transaction, once it is part of it.
    QCoro::Task<> adjustStock(qint64 productId, qint64 warehouseId, double delta);
    // The same move handed to the database at once, for a caller that moves the stock of a
    // whole cart in one transaction; read back at once.
    LocalDb::Written moveStock(qint64 productId, qint64 warehouseId, double delta);

    // Every record of the store, by "name" ascending.
    QCoro::Task<QList<json::object>> categories();
    QCoro::Task<QList<json::object>> brands();
    QCoro::Task<QList<json::object>> units();
    // Contacts of the type (or "both") by name; a search keeps those whose name or phone holds
    // the trimmed text, letter case counting.
    QCoro::Task<QList<json::object>> contacts(QString search, QString type);

    // The icon keys a category may carry, in the order the category editor offers them.
    static const QStringList &categoryIconKeys();
    // The Material Icons (rounded) glyph name of a category's icon key; any value that is not a
    // known key gives the generic category glyph.
    static QString categoryIcon(const json::value *key);
    static QString categoryIcon(const QString &key);

private:
    struct Build;

    void invalidate(const QString &store);
    std::shared_ptr<Build> currentBuild();
    std::shared_ptr<Build> startBuild();
    // The last index built when nothing but stock records the database listed has changed since
    // (a sale's moves, a small pulled page); none otherwise.
    std::shared_ptr<const CatalogIndex> heldWhileStockMoves() const;
    // Whether a stock record of the product, or of one of its variants, changed since that index.
    bool stockWrittenFor(const Product &product) const;
    QList<json::object> sortedByName(const LocalDb::RowStore &store) const;

    LocalDb &m_db;
    QThreadPool *m_workers;
    Observable<qint64> m_changes{0};
    // What readers await: none after a change.
    std::shared_ptr<Build> m_cached;
    // The newest build started, and what changed since it started: the next build starts from
    // its index and takes in only those changes.
    std::shared_ptr<Build> m_base;
    bool m_productsMoved = false;
    // Stock changed in records the database did not list: the whole store is read again.
    bool m_stockMoved = false;
    // Stock records written since the last build, as the database listed them (a sale's own
    // moves, a pulled page).
    QSet<QString> m_stockWritten;
    // The keys the database listed for the change it is about to tell.
    std::optional<QStringList> m_listedStock;
};
