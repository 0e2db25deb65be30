#pragma once

#include "core/utils/json.h"
#include "features/products/data/variant_matrix.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class CatalogStore;
class Product;
class QRandomGenerator;

// One entry of a product's barcode list, carried through a save unchanged: pack codes with a
// multiplier and their own price, and labels.
struct BarcodeRow
{
    QString barcode;
    QString multiplier = QStringLiteral("1");
    QString price = {};
    QString label = {};

    static BarcodeRow from(const json::object &entry);
    // "barcode", "multiplier" (always a real number, 1 when it does not read), "price" (null
    // when it does not read) and "label", the last two only when given.
    json::object toJson() const;
};

// Makes in-store barcode numbers: "29", ten random digits and the EAN-13 check digit.
class BarcodeEditor
{
public:
    BarcodeEditor() = delete;

    // A fresh number; two calls may in principle give the same one. The default generator is
    // the process-wide one, seeded by the system at every launch.
    static QString generate(QRandomGenerator *random = nullptr);
    // A number the local catalogue does not know yet, drawn again while it does.
    static QCoro::Task<QString> generateUnused(CatalogStore &catalog, QRandomGenerator *random = nullptr);
    // The EAN-13 check digit of twelve digits.
    static int checkDigit(const QString &twelveDigits);
};

// The editable state behind the product form: every value the form edits, the product map a
// save sends, and whether anything changed since the last save point. Built from a product's
// map or from defaults; keeps no reference to the product.
class ProductFormData
{
public:
    // `defaultTax` is the store's default tax text for a new product (none: empty).
    ProductFormData(const Product *product, std::optional<qint64> parentId,
                    std::optional<QString> defaultTax = std::nullopt);

    std::optional<qint64> parentId;
    // The first barcode as loaded, which the code field shows; null for weighed goods.
    std::optional<QString> originalBarcode;
    QString name;
    QString code;
    QString sellPrice;
    QString costPrice;
    QString wholesalePrice;
    QString minPrice;
    QString maxDiscountPercent;
    QString taxRate;
    QString reorderLevel;
    QString openingStock;
    QString openingExpiresAt;
    QString description;
    QString size;
    QString color;
    QString type = QStringLiteral("standard");
    std::optional<qint64> categoryId;
    std::optional<qint64> brandId;
    std::optional<qint64> unitId;
    bool trackStock = true;
    bool trackExpiry = false;
    bool trackSerials = false;
    bool allowNegative = false;
    bool isFavorite = false;
    bool isActive = true;
    QList<BarcodeRow> barcodeRows;
    VariantMatrix matrix;
    QString cleanSnapshot;

    // Empty for 0 or missing; else the shortest text that reads back the same, whole numbers
    // with one decimal (12 -> "12.0").
    static QString numberText(const json::value *value);

    bool isWeighted() const { return type == QStringLiteral("weighted"); }

    // The product map a save sends; empty optional values are left out.
    json::object toFields(bool includeCost, bool includeOpening) const;
    // The code first as the main barcode (unless weighed goods or a variant), then the rows.
    json::array barcodes() const;

    void markClean();
    bool dirty() const;

private:
    QString snapshot() const;
};
