#pragma once

#include "core/scanner/scale_barcode.h"
#include "core/storage/local_db.h"
#include "features/products/data/product.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// What one scan or typed code stands for: the product, how many units it adds, and the money
// those units cost when the code carries its own price (a pack barcode, a price-mode scale
// label); none to charge the product's own price.
struct CodeMatch
{
    Product product;
    double quantity = 1;
    std::optional<double> price;
};

// The till's in-memory view of the local catalogue: the browsable products in name order with
// their stock, and every product code and barcode. Immutable once built, so one build serves
// every reader until the products or the stock change.
//
// It has two parts. What the products alone decide (order, folded names, codes, groups) is
// shared between an index and the ones made from it when only the stock moved; the products
// themselves carry their stock, so those are replaced one by one where the stock differs.
//
// Letter case is folded one code point at a time (simple lower-case mapping), the same way for
// names, codes and what is searched, so that lengths never change and names can sit in one
// buffer that a search walks in a single pass.
class CatalogIndex
{
public:
    // One record of the "stock" store as written: its key and its map, or none once removed.
    struct StockRecord
    {
        QString key;
        std::optional<json::object> value;
    };

    // An empty catalogue.
    CatalogIndex();

    // `products` and `stock` are the whole "products" and "stock" stores, in any order; the
    // products are put in ascending name order here, as the local database sorts by a field. A
    // stock record whose key is not "<product id>:<warehouse id>", or that is not a map, is
    // skipped and counted rather than failing the build: one malformed pulled row must not stop
    // code look-up at the till.
    // Throws what reading a record throws (Json::FormatError, LocalDbTypeError) for a product
    // record; a stock record that does not read is counted instead.
    static CatalogIndex build(const std::vector<StoredText<qint64>> &products,
                              const std::vector<StoredText<QString>> &stock);

    // Builds an index while the products are still being read: each batch handed over is read
    // on the pool at once, so reading the store and reading its records overlap.
    class Builder
    {
    public:
        // What a reader of the store gathers before handing a batch over. The texts of a few
        // batches are held at once, read and waiting, beside the index the till still holds:
        // batches of this size keep them to a few megabytes of a large catalogue.
        static constexpr std::size_t kBatchSize = 1024;

        // A product record whose text is the one `previous` was built from is not read again:
        // `previous`'s product is taken (with its stock made anew where that moved), so both
        // indexes share it. The caller keeps `previous` until finish() returns.
        explicit Builder(const CatalogIndex *previous = nullptr);
        // With `stock` the whole "stock" store at once, as addStock would take it.
        explicit Builder(const std::vector<StoredText<QString>> &stock, const CatalogIndex *previous = nullptr);
        // Waits for the batches still being read.
        ~Builder();
        Builder(const Builder &) = delete;
        Builder &operator=(const Builder &) = delete;

        // The next records of the "stock" store, read on the pool at once. Every record of the
        // store comes before the first product. `texts` holds the memory the batch's keys and
        // texts lie in when they do not hold their own: it is let go once the batch is read.
        void addStock(std::vector<StoredText<QString>> batch, std::shared_ptr<const void> texts = {});
        // The next records of the "products" store, in the store's order; `texts` as above.
        void addProducts(std::vector<StoredText<qint64>> batch, std::shared_ptr<const void> texts = {});
        // The index of everything handed over. Throws as build() does.
        CatalogIndex finish();

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };

    // This index over the whole "stock" store read afresh, the products as they were: what
    // build() would give for the same products and this stock, without reading a product
    // again. Products whose stock is unchanged are the very same objects as here.
    CatalogIndex withStock(const std::vector<StoredText<QString>> &stock) const;
    // This index after the given stock records were written (or removed), everything else as it
    // was: what build() would give over the stores with those records changed. Keys that are
    // not "<product id>:<warehouse id>" are ignored, as build() skips them.
    CatalogIndex withStockRecords(const std::vector<StockRecord> &records) const;

    // Every active product that is not a variant of an active group, in name order. A group
    // carries its variants under "variants" and their summed stock.
    const QList<Product> &browsable() const { return m_products; }
    // The variants of active groups (and orphans), as their codes name them.
    const QList<Product> &variants() const { return m_variants; }
    // The lower-cased name of browsable()[position].
    QStringView nameAt(qsizetype position) const;
    // Stock records left out of the build because their key did not read.
    int skippedStockRows() const { return m_skippedStockRows; }

    // The entry for a code as it stands (case is folded here); none when no product carries it.
    std::optional<CodeMatch> code(const QString &code) const;

    // At most `limit` browsable products in name order, of the category when one is given,
    // whose name contains the search text or which carry it as a code.
    QList<Product> products(qint64 limit, std::optional<qint64> categoryId = std::nullopt,
                            const std::optional<QString> &search = std::nullopt) const;

    // A code as scanned or typed: Arabic-Indic digits and case do not matter. A code that is
    // no product's falls back to a weighing-scale label of the browsable products.
    std::optional<CodeMatch> findByCode(const QString &code, ScaleMode scaleMode = ScaleMode::weight,
                                        const QString &scalePrefix = QStringLiteral("2")) const;

    // Whether an index made from this one when only the stock moved still holds what the
    // products decide: letting this one go then frees little.
    bool sharesItsShape() const { return m_shape.use_count() > 1; }

    // The case folding of the index, for texts compared against it.
    static QString folded(QString text);
    // Whether a key of the "stock" store reads as "<product id>:<warehouse id>": build() skips
    // and counts a record whose key does not.
    static bool readsAsStockKey(QStringView key);

    // What the products alone decide (defined with the build).
    struct Shape;

private:
    struct OwnStock;
    struct CodeHit;

    CatalogIndex withOwnStock(std::vector<OwnStock> changed) const;
    // The product this index made from the record under `key` whose text hashed to `textHash`;
    // none when it holds none (a group's parent is made anew with its group).
    const Product *productOfText(qint64 key, std::size_t textHash) const;
    CodeMatch matchOf(const CodeHit &hit) const;
    qsizetype positionAt(qsizetype textOffset) const;

    std::shared_ptr<const Shape> m_shape;
    QList<Product> m_products;
    QList<Product> m_variants;
    int m_skippedStockRows = 0;
};
