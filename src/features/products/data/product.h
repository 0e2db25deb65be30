#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The one product type: the product's map exactly as the server, the local store or the
// catalogue index delivers it, read through tolerant getters. Immutable, and cheap to copy
// (every cart line carries one), so the map is shared rather than copied.
class Product
{
public:
    Product();
    explicit Product(json::object json);

    const json::object &json() const { return *m_json; }

    qint64 id() const;
    QString name() const;
    std::optional<QString> sku() const;
    std::optional<qint64> categoryId() const;
    std::optional<qint64> parentId() const;

    bool isActive() const;
    bool isFavorite() const;
    bool allowNegative() const;
    bool trackExpiry() const;
    bool isWeighted() const;
    bool trackStock() const;

    double sellPrice() const;
    double costPrice() const;
    double taxRate() const;
    std::optional<double> wholesalePrice() const;
    std::optional<double> minPrice() const;
    std::optional<double> maxDiscountPercent() const;

    std::optional<QString> imageUrl() const;
    QList<json::object> barcodes() const;
    std::optional<QString> mainBarcode() const;
    QList<Product> variants() const;
    bool isGroup() const;
    json::object specs() const;
    QString optionLabel() const;
    // The name printed on cart lines, receipts and labels: a variant shows its options unless
    // its name already carries them ("Shirt - L / Red").
    QString displayName() const;

    json::object stock() const;
    double stockIn(std::optional<qint64> warehouseId) const;
    double totalStock() const;
    double stockInBranch(const QList<qint64> &warehouseIds) const;

    static constexpr std::string_view kId = "id";
    static constexpr std::string_view kName = "name";
    static constexpr std::string_view kSku = "sku";
    static constexpr std::string_view kBarcodes = "barcodes";
    static constexpr std::string_view kBarcode = "barcode";
    static constexpr std::string_view kParentId = "parent_id";
    static constexpr std::string_view kVariants = "variants";
    static constexpr std::string_view kType = "type";
    static constexpr std::string_view kTrackStock = "track_stock";
    static constexpr std::string_view kAllowNegative = "allow_negative";
    static constexpr std::string_view kTrackSerials = "track_serials";
    static constexpr std::string_view kTrackExpiry = "track_expiry";
    static constexpr std::string_view kIsActive = "is_active";
    static constexpr std::string_view kIsFavorite = "is_favorite";
    static constexpr std::string_view kCategoryId = "category_id";
    static constexpr std::string_view kSellPrice = "sell_price";
    static constexpr std::string_view kCostPrice = "cost_price";
    static constexpr std::string_view kWholesalePrice = "wholesale_price";
    static constexpr std::string_view kMinPrice = "min_price";
    static constexpr std::string_view kMaxDiscountPercent = "max_discount_percent";
    static constexpr std::string_view kTaxRate = "tax_rate";
    static constexpr std::string_view kImageUrl = "image_url";
    static constexpr std::string_view kSpecs = "specs";
    static constexpr std::string_view kStock = "stock";

    static constexpr std::string_view kTypeWeighted = "weighted";
    static constexpr std::string_view kTypeService = "service";

private:
    QString type() const;
    bool isExactly(std::string_view key, bool expected) const;
    std::optional<double> optionalNumber(std::string_view key) const;

    std::shared_ptr<const json::object> m_json;
};
