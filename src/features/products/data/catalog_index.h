#pragma once

#include "core/scanner/scale_barcode.h"
#include "core/storage/local_db.h"
#include "features/products/data/product.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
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
class CatalogIndex
{
public:
    // `products` in ascending name order, as the "products" store lists them; `stock` the whole
    // "stock" store. A stock record whose key is not "<product id>:<warehouse id>" is skipped
    // and counted rather than failing the build: one malformed pulled row must not stop code
    // look-up at the till.
    static CatalogIndex build(std::vector<StoredRecord<qint64>> products,
                              std::vector<StoredRecord<QString>> stock);

    // Every active product that is not a variant of an active group, in name order. A group
    // carries its variants under "variants" and their summed stock.
    const QList<Product> &browsable() const { return m_products; }
    // The lower-cased names of `browsable`, same positions.
    const QList<QString> &names() const { return m_names; }
    // Stock records left out of the build because their key did not read.
    int skippedStockRows() const { return m_skippedStockRows; }

    // The entry for an already lower-cased code; none when no product carries it.
    const CodeMatch *code(const QString &lowerCode) const;

    // At most `limit` browsable products in name order, of the category when one is given,
    // whose name contains the search text or which carry it as a code.
    QList<Product> products(qint64 limit, std::optional<qint64> categoryId = std::nullopt,
                            const std::optional<QString> &search = std::nullopt) const;

    // A code as scanned or typed: Arabic-Indic digits and case do not matter. A code that is
    // no product's falls back to a weighing-scale label of the browsable products.
    std::optional<CodeMatch> findByCode(const QString &code, ScaleMode scaleMode = ScaleMode::weight,
                                        const QString &scalePrefix = QStringLiteral("2")) const;

private:
    void addCodes(const Product &product);
    void addScaleCode(qsizetype position, const Product &product);
    std::optional<qsizetype> scaleProduct(const ScaleBarcode &label) const;

    QList<Product> m_products;
    QList<QString> m_names;
    std::vector<std::optional<qint64>> m_categoryIds;
    QHash<QString, CodeMatch> m_codes;
    // The first browsable product (name order) for each SKU, so a scale label needs no scan of
    // the whole list: by the SKU's number when it reads as one, else by its text.
    QHash<qint64, qsizetype> m_scaleByNumber;
    QHash<QString, qsizetype> m_scaleByText;
    int m_skippedStockRows = 0;
};
