#include "features/products/data/product.h"

#include "core/utils/fmt.h"

namespace {

const json::object &emptyObject()
{
    static const json::object empty;
    return empty;
}

// The empty map is shared by every product built without one; nothing owns or frees it.
std::shared_ptr<const json::object> emptyShared()
{
    static const std::shared_ptr<const json::object> empty(&emptyObject(), [](const json::object *) {});
    return empty;
}

bool isExactly(const json::value *value, bool wanted)
{
    return value && value->is_bool() && value->get_bool() == wanted;
}

bool isNullOrAbsent(const json::value *value)
{
    return !value || value->is_null();
}

QString utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

Product::Product()
    : m_json(emptyShared())
{
}

Product::Product(json::object map)
    : m_json(std::make_shared<const json::object>(std::move(map)))
{
}

Product::Product(const json::value &value)
    : m_json(value.is_object() ? std::make_shared<const json::object>(value.get_object()) : emptyShared())
{
}

Product::Product(std::shared_ptr<const json::object> map)
    : m_json(std::move(map))
{
}

const json::value *Product::at(std::string_view key) const
{
    return Json::find(*m_json, key);
}

const json::object &Product::mapAt(std::string_view key) const
{
    const json::object *map = Json::objectAt(*m_json, key);
    return map ? *map : emptyObject();
}

QString Product::typeOf() const
{
    const json::value *value = at(ProductKey::type);
    return isNullOrAbsent(value) ? utf8(ProductType::standard) : Json::text(*value);
}

qint64 Product::id() const
{
    return Fmt::toInt(at(ProductKey::id));
}

QString Product::name() const
{
    return Json::text(*m_json, ProductKey::name);
}

std::optional<QString> Product::sku() const
{
    return Json::textOpt(*m_json, ProductKey::sku);
}

std::optional<qint64> Product::categoryId() const
{
    const json::value *value = at(ProductKey::categoryId);
    return isNullOrAbsent(value) ? std::nullopt : std::optional<qint64>(Fmt::toInt(*value));
}

std::optional<qint64> Product::parentId() const
{
    const json::value *value = at(ProductKey::parentId);
    return isNullOrAbsent(value) ? std::nullopt : std::optional<qint64>(Fmt::toInt(*value));
}

bool Product::isActive() const
{
    return !isExactly(at(ProductKey::isActive), false);
}

bool Product::isFavorite() const
{
    return isExactly(at(ProductKey::isFavorite), true);
}

bool Product::allowNegative() const
{
    return isExactly(at(ProductKey::allowNegative), true);
}

bool Product::trackExpiry() const
{
    return isExactly(at(ProductKey::trackExpiry), true);
}

bool Product::isWeighted() const
{
    return typeOf() == utf8(ProductType::weighted);
}

bool Product::trackStock() const
{
    if (isExactly(at(ProductKey::trackStock), false))
        return false;
    return typeOf() != utf8(ProductType::service);
}

double Product::sellPrice() const
{
    return Fmt::toDouble(at(ProductKey::sellPrice));
}

double Product::costPrice() const
{
    return Fmt::toDouble(at(ProductKey::costPrice));
}

double Product::taxRate() const
{
    return Fmt::toDouble(at(ProductKey::taxRate));
}

namespace {
std::optional<double> optionalNumber(const json::value *value)
{
    return isNullOrAbsent(value) ? std::nullopt : std::optional<double>(Fmt::toDouble(*value));
}
} // namespace

std::optional<double> Product::wholesalePrice() const
{
    return optionalNumber(at(ProductKey::wholesalePrice));
}

std::optional<double> Product::minPrice() const
{
    return optionalNumber(at(ProductKey::minPrice));
}

std::optional<double> Product::maxDiscountPercent() const
{
    return optionalNumber(at(ProductKey::maxDiscountPercent));
}

std::optional<QString> Product::imageUrl() const
{
    return Json::textOpt(*m_json, ProductKey::imageUrl);
}

QList<json::object> Product::barcodes() const
{
    QList<json::object> out;
    if (const json::array *list = Json::arrayAt(*m_json, ProductKey::barcodes)) {
        out.reserve(static_cast<qsizetype>(list->size()));
        for (const json::value &entry : *list)
            out.append(entry.is_object() ? entry.get_object() : json::object());
    }
    return out;
}

std::optional<QString> Product::mainBarcode() const
{
    const json::array *list = Json::arrayAt(*m_json, ProductKey::barcodes);
    if (!list || list->empty())
        return std::nullopt;
    const json::object *first = list->front().if_object();
    return first ? Json::textOpt(*first, ProductKey::barcode) : std::nullopt;
}

QList<Product> Product::variants() const
{
    QList<Product> out;
    if (const json::array *list = Json::arrayAt(*m_json, ProductKey::variants)) {
        out.reserve(static_cast<qsizetype>(list->size()));
        for (const json::value &entry : *list) {
            const json::object *map = entry.if_object();
            // A variant shares its group's map instead of copying its own part of it.
            out.append(map ? Product(std::shared_ptr<const json::object>(m_json, map)) : Product());
        }
    }
    return out;
}

bool Product::isGroup() const
{
    const json::array *list = Json::arrayAt(*m_json, ProductKey::variants);
    return list && !list->empty();
}

json::object Product::specs() const
{
    return mapAt(ProductKey::specs);
}

QString Product::optionLabel() const
{
    QStringList parts;
    for (const auto &entry : mapAt(ProductKey::specs)) {
        // A string as is, a number in its shortest form, a boolean as true or false; null,
        // lists and maps give nothing rather than a "null" on a receipt.
        const QString text = Json::text(entry.value());
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral(" / "));
}

QString Product::displayName() const
{
    const QString label = optionLabel();
    const QString base = name();
    if (!label.isEmpty() && !base.contains(label))
        return base + QStringLiteral(" - ") + label;
    return base;
}

json::object Product::stock() const
{
    return mapAt(ProductKey::stock);
}

double Product::stockIn(std::optional<qint64> warehouseId) const
{
    if (!warehouseId)
        return 0;
    const std::string key = std::to_string(*warehouseId);
    return Fmt::toDouble(Json::find(mapAt(ProductKey::stock), key));
}

double Product::totalStock() const
{
    double total = 0;
    for (const auto &entry : mapAt(ProductKey::stock))
        total += Fmt::toDouble(entry.value());
    return total;
}

double Product::stockInBranch(const QList<qint64> &warehouseIds) const
{
    if (warehouseIds.isEmpty())
        return totalStock();
    double total = 0;
    for (qint64 id : warehouseIds)
        total += stockIn(id);
    return total;
}
