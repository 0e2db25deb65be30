#pragma once

#include "core/scanner/scale_barcode.h"
#include "core/storage/local_db.h"
#include "features/products/data/product.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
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
// Letter case is folded one code point at a time (simple lower-case mapping), the same way for
// names, codes and what is searched, so that lengths never change and names can sit in one
// buffer that a search walks in a single pass.
class CatalogIndex
{
public:
    // `products` and `stock` are the whole "products" and "stock" stores, in any order; the
    // products are put in ascending name order here, as the local database sorts by a field. A
    // stock record whose key is not "<product id>:<warehouse id>", or that is not a map, is
    // skipped and counted rather than failing the build: one malformed pulled row must not stop
    // code look-up at the till.
    // Throws what reading a record throws (Json::FormatError, LocalDbTypeError) for a product
    // record; a stock record that does not read is counted instead.
    static CatalogIndex build(const std::vector<StoredText<qint64>> &products,
                              const std::vector<StoredText<QString>> &stock);

    // Every active product that is not a variant of an active group, in name order. A group
    // carries its variants under "variants" and their summed stock.
    const QList<Product> &browsable() const { return m_products; }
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

    // The case folding of the index, for texts compared against it.
    static QString folded(QString text);

    // The fields of a product map that a build reads (defined with the build).
    struct Fields;

private:
    struct CodeSlot
    {
        std::int32_t entry = -1; // into m_codes; -1 for an empty slot
        std::uint32_t hash = 0;  // the key's hash, so most mismatches skip the key itself
    };
    struct CodeEntry
    {
        std::uint32_t keyStart;  // the folded UTF-8 key in m_codeText
        std::uint32_t keyLength;
        std::int32_t product;    // browsable position, or -1 - the position in m_variants
        double quantity;
        double price;            // NaN: the product's own price
    };

    void reserveCodes(std::size_t count, std::size_t textBytes);
    void addCodes(const Fields &fields, std::int32_t product);
    void putCode(std::string_view key, std::int32_t product, double quantity, double price);
    const CodeEntry *findCode(std::string_view key) const;
    std::string_view keyOf(const CodeEntry &entry) const;
    void placeSlot(std::int32_t entry, std::size_t hash);
    CodeMatch matchOf(const CodeEntry &entry) const;
    void addScaleCode(qsizetype position, const Fields &fields);
    std::optional<qsizetype> scaleProduct(const ScaleBarcode &label) const;
    qsizetype positionAt(qsizetype textOffset) const;

    QList<Product> m_products;
    // The folded names of m_products one after another, each followed by a NUL; m_nameStart[i]
    // is where the name of m_products[i] begins, and one entry more marks the end.
    QString m_nameText;
    std::vector<qsizetype> m_nameStart;
    std::vector<std::optional<qint64>> m_categoryIds;
    // The variants of active groups, as their codes name them.
    QList<Product> m_variants;
    // Open addressing over folded codes: small slots and entries, every key in one buffer, no
    // allocation per code. An entry names its product by position, so a search finds the very
    // entry that carries a code and not a variant sharing its map.
    std::vector<CodeSlot> m_codeSlots;
    std::vector<CodeEntry> m_codes;
    std::string m_codeText;
    // The first browsable product (name order) for each SKU that reads as a number, so a scale
    // label needs no walk through the whole list.
    QHash<qint64, qsizetype> m_scaleByNumber;
    int m_skippedStockRows = 0;
};
