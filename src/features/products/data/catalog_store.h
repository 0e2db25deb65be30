#pragma once

#include "core/scanner/scale_barcode.h"
#include "core/storage/local_db.h"
#include "core/utils/observable.h"
#include "features/products/data/catalog_index.h"
#include "features/products/data/product.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

// The till's questions about products, answered from the local stores without the network:
// what to list for a category or a search, what a scanned code stands for, how much stock a
// warehouse holds. The in-memory index is built on the first read after the products or the
// stock change and shared by every read until the next change; no key press rebuilds it.
//
// Reads are tasks so that callers await them as they await the server; they run at once on the
// calling thread (the local database answers synchronously) and fail with LocalDbError.
class CatalogStore final : public QObject
{
    Q_OBJECT

public:
    // The glyph of a category icon key that is missing or unknown.
    static constexpr const char *kDefaultCategoryIcon = "category";

    explicit CatalogStore(LocalDb &db, QObject *parent = nullptr);

    // Bumped on every committed change of the products or stock store; the till's catalogue
    // reloads when it moves.
    Observable<qint64> &changes() { return m_changes; }

    // The current index, built now when there is none. A failed build is not kept: the next
    // read tries again. Throws LocalDbError.
    std::shared_ptr<const CatalogIndex> index();

    QCoro::Task<QList<Product>> products(qint64 limit, std::optional<qint64> categoryId = std::nullopt,
                                         std::optional<QString> search = std::nullopt);
    QCoro::Task<std::optional<CodeMatch>> findByCode(QString code, ScaleMode scaleMode = ScaleMode::weight,
                                                     QString scalePrefix = QStringLiteral("2"));
    // The record as pulled: no stock merged, no variants attached.
    QCoro::Task<std::optional<Product>> product(qint64 id);
    // 0 when the warehouse is none (without reading) or there is no record.
    QCoro::Task<double> stock(qint64 productId, std::optional<qint64> warehouseId);
    // Moves the local stock after an offline sale; the next pull overwrites it.
    QCoro::Task<> adjustStock(qint64 productId, qint64 warehouseId, double delta);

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
    void invalidate();
    QList<json::object> sortedByName(const LocalDb::RowStore &store) const;

    LocalDb &m_db;
    Observable<qint64> m_changes{0};
    std::shared_ptr<const CatalogIndex> m_cached;
};
