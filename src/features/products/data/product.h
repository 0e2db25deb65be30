#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

// The keys of a product map, as the server, the local "products" store and the catalogue
// index write them.
namespace ProductKey {
inline constexpr std::string_view id = "id";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view sku = "sku";
inline constexpr std::string_view barcodes = "barcodes";
inline constexpr std::string_view barcode = "barcode"; // inside a "barcodes" entry
inline constexpr std::string_view multiplier = "multiplier"; // inside a "barcodes" entry
inline constexpr std::string_view price = "price"; // inside a "barcodes" entry
inline constexpr std::string_view label = "label"; // inside a "barcodes" entry
inline constexpr std::string_view parentId = "parent_id";
inline constexpr std::string_view variants = "variants";
inline constexpr std::string_view type = "type";
inline constexpr std::string_view trackStock = "track_stock";
inline constexpr std::string_view allowNegative = "allow_negative";
inline constexpr std::string_view trackSerials = "track_serials";
inline constexpr std::string_view trackExpiry = "track_expiry";
inline constexpr std::string_view isActive = "is_active";
inline constexpr std::string_view isFavorite = "is_favorite";
inline constexpr std::string_view categoryId = "category_id";
inline constexpr std::string_view brandId = "brand_id";
inline constexpr std::string_view unitId = "unit_id";
inline constexpr std::string_view sellPrice = "sell_price";
inline constexpr std::string_view costPrice = "cost_price";
inline constexpr std::string_view wholesalePrice = "wholesale_price";
inline constexpr std::string_view minPrice = "min_price";
inline constexpr std::string_view maxDiscountPercent = "max_discount_percent";
inline constexpr std::string_view taxRate = "tax_rate";
inline constexpr std::string_view reorderLevel = "reorder_level";
inline constexpr std::string_view imageUrl = "image_url";
inline constexpr std::string_view specs = "specs";
inline constexpr std::string_view stock = "stock";
inline constexpr std::string_view description = "description";
} // namespace ProductKey

// The values of "type".
namespace ProductType {
inline constexpr std::string_view standard = "standard"; // what a missing "type" means
inline constexpr std::string_view weighted = "weighted";
inline constexpr std::string_view service = "service";
} // namespace ProductType

class ProductData;

// One value of a product as read. A product that keeps its map hands out its own value; the
// catalogue's compact products hand out what they decode, a text pointing into the product
// (which must outlive this).
class ProductValue
{
public:
    // Absent.
    ProductValue() = default;
    // The product's own value, or absent for none.
    explicit ProductValue(const json::value *held);
    // A number, a boolean, null, or a list or map made for the caller.
    static ProductValue ofOwn(json::value value);
    // A text, as UTF-8.
    static ProductValue ofText(std::string_view utf8);

    bool absent() const { return m_form == Form::absent; }
    bool isNullOrAbsent() const;
    bool isExactly(bool wanted) const;
    bool isText() const { return m_form == Form::text || (m_form == Form::held && m_held->is_string()); }
    // The UTF-8 of a text; empty for anything else.
    std::string_view textView() const;
    // The value as JSON, null for absent. A text is made into one on the first call.
    const json::value *get() const;

    // As Json::text, Fmt::toInt and Fmt::toDouble read it; "" and 0 when absent.
    QString text() const;
    qint64 toInt() const;
    double toDouble() const;

private:
    enum class Form : unsigned char { absent, held, own, text };
    Form m_form = Form::absent;
    const json::value *m_held = nullptr;
    std::string_view m_text;
    mutable json::value m_own;
};

// The one product type: the product's JSON map exactly as it was delivered, read through
// tolerant getters, so a missing or oddly typed value gives a default instead of an error.
// Immutable; copies share the map, and variants share their group's map.
class Product
{
public:
    // An empty map: a product with no name, id 0.
    Product();
    explicit Product(json::object map);
    // Anything that is not an object gives the empty product (the converter for pages).
    explicit Product(const json::value &value);
    // A product in the catalogue's compact form (product_data.h).
    explicit Product(std::shared_ptr<const ProductData> data);

    // The wrapped map. The reference lives as long as this product or any copy of it. A
    // catalogue product makes its map on the first call: a caller after a key or two asks value().
    const json::object &json() const;
    // The value of one key of the map, null when the map has no such key. A catalogue product
    // makes its whole map for this: a caller after a key or two asks value().
    const json::value *find(std::string_view key) const;
    // The value of one key, absent when the map has no such key; never makes the whole map.
    ProductValue value(std::string_view key) const;
    // Whether the two are copies of one product (as when their maps are one object).
    bool sameAs(const Product &other) const { return m_data == other.m_data || sameMapAs(other); }

    qint64 id() const;
    QString name() const;
    std::optional<QString> sku() const;
    std::optional<qint64> categoryId() const;
    std::optional<qint64> parentId() const;
    // False only when "is_active" is exactly false.
    bool isActive() const;
    // True only when the flag is exactly true.
    bool isFavorite() const;
    bool allowNegative() const;
    bool trackExpiry() const;
    bool isWeighted() const;
    // "track_stock" exactly false never tracks; otherwise a service does not and anything else does.
    bool trackStock() const;

    double sellPrice() const;
    double costPrice() const;
    double taxRate() const; // in percent
    // None when the key is null or absent.
    std::optional<double> wholesalePrice() const;
    std::optional<double> minPrice() const;
    std::optional<double> maxDiscountPercent() const;

    std::optional<QString> imageUrl() const;
    // The "barcodes" entries, each taken as a map (an entry that is not one gives an empty map).
    QList<json::object> barcodes() const;
    // "barcode" of the first entry; none when there is no entry.
    std::optional<QString> mainBarcode() const;

    QList<Product> variants() const;
    // "variants" is present and not empty.
    bool isGroup() const;

    json::object specs() const;
    // The specs' values in order as text, empty ones dropped, joined with " / ".
    QString optionLabel() const;
    // The name with " - " and the option label, unless the label is empty or the name already
    // holds it: the name on cart lines, receipts and labels.
    QString displayName() const;

    // Warehouse id (as text) to quantity.
    json::object stock() const;
    double stockIn(std::optional<qint64> warehouseId) const;
    double totalStock() const;
    // `totalStock` for an empty list; else the sum over the listed warehouses.
    double stockInBranch(const QList<qint64> &warehouseIds) const;

private:
    bool sameMapAs(const Product &other) const;
    QString typeOf() const;

    std::shared_ptr<const ProductData> m_data;

    friend const ProductData &productData(const Product &product);
};
