#include "features/products/data/product.h"

#include "core/auth/session.h"

#include <cmath>

namespace {

// A number as is, else the value's text read as a number; 0 for anything else.
double toDouble(const json::value *value)
{
    return value ? Json::num(*value) : 0;
}

// A number truncated, else the value's text read with integer syntax only (the text 2.5 is 0).
qint64 toInt(const json::value *value)
{
    if (!value)
        return 0;
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64() || value->is_double()) {
        const double d = Json::num(*value);
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<qint64>(std::trunc(d)) : 0;
    }
    bool ok = false;
    const qint64 parsed = Json::text(*value).trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

bool isNone(const json::value *value)
{
    return !value || value->is_null();
}

} // namespace

Product::Product() : m_json(std::make_shared<const json::object>()) {}

Product::Product(json::object json) : m_json(std::make_shared<const json::object>(std::move(json))) {}

qint64 Product::id() const { return toInt(Json::find(json(), kId)); }
QString Product::name() const { return Json::text(json(), kName); }
std::optional<QString> Product::sku() const { return Json::textOpt(json(), kSku); }

std::optional<qint64> Product::categoryId() const
{
    const json::value *value = Json::find(json(), kCategoryId);
    return isNone(value) ? std::nullopt : std::optional<qint64>(toInt(value));
}

std::optional<qint64> Product::parentId() const
{
    const json::value *value = Json::find(json(), kParentId);
    return isNone(value) ? std::nullopt : std::optional<qint64>(toInt(value));
}

bool Product::isExactly(std::string_view key, bool expected) const
{
    const json::value *value = Json::find(json(), key);
    return value && value->is_bool() && value->get_bool() == expected;
}

QString Product::type() const
{
    const auto stored = Json::textOpt(json(), kType);
    return stored ? *stored : QStringLiteral("standard");
}

bool Product::isActive() const { return !isExactly(kIsActive, false); }
bool Product::isFavorite() const { return isExactly(kIsFavorite, true); }
bool Product::allowNegative() const { return isExactly(kAllowNegative, true); }
bool Product::trackExpiry() const { return isExactly(kTrackExpiry, true); }
bool Product::isWeighted() const { return type() == QLatin1String(kTypeWeighted.data(), kTypeWeighted.size()); }

bool Product::trackStock() const
{
    if (isExactly(kTrackStock, false))
        return false;
    return type() != QLatin1String(kTypeService.data(), kTypeService.size());
}

double Product::sellPrice() const { return toDouble(Json::find(json(), kSellPrice)); }
double Product::costPrice() const { return toDouble(Json::find(json(), kCostPrice)); }
double Product::taxRate() const { return toDouble(Json::find(json(), kTaxRate)); }

std::optional<double> Product::optionalNumber(std::string_view key) const
{
    const json::value *value = Json::find(json(), key);
    return isNone(value) ? std::nullopt : std::optional<double>(toDouble(value));
}

std::optional<double> Product::wholesalePrice() const { return optionalNumber(kWholesalePrice); }
std::optional<double> Product::minPrice() const { return optionalNumber(kMinPrice); }
std::optional<double> Product::maxDiscountPercent() const { return optionalNumber(kMaxDiscountPercent); }

std::optional<QString> Product::imageUrl() const { return Json::textOpt(json(), kImageUrl); }

QList<json::object> Product::barcodes() const
{
    QList<json::object> out;
    if (const json::array *list = Json::arrayAt(json(), kBarcodes))
        for (const json::value &item : *list)
            out.append(asMap(item));
    return out;
}

std::optional<QString> Product::mainBarcode() const
{
    const json::array *list = Json::arrayAt(json(), kBarcodes);
    if (!list || list->empty())
        return std::nullopt;
    return Json::textOpt(asMap(list->front()), kBarcode);
}

QList<Product> Product::variants() const
{
    QList<Product> out;
    if (const json::array *list = Json::arrayAt(json(), kVariants))
        for (const json::value &item : *list)
            out.append(Product(asMap(item)));
    return out;
}

bool Product::isGroup() const
{
    const json::array *list = Json::arrayAt(json(), kVariants);
    return list && !list->empty();
}

json::object Product::specs() const { return asMap(Json::find(json(), kSpecs)); }

QString Product::optionLabel() const
{
    QStringList parts;
    for (const auto &entry : specs()) {
        const QString part = Json::text(entry.value());
        if (!part.isEmpty())
            parts.append(part);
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

json::object Product::stock() const { return asMap(Json::find(json(), kStock)); }

double Product::stockIn(std::optional<qint64> warehouseId) const
{
    if (!warehouseId)
        return 0;
    const json::object *all = Json::objectAt(json(), kStock);
    return all ? toDouble(Json::find(*all, std::to_string(*warehouseId))) : 0;
}

double Product::totalStock() const
{
    double sum = 0;
    if (const json::object *all = Json::objectAt(json(), kStock))
        for (const auto &entry : *all)
            sum += toDouble(&entry.value());
    return sum;
}

double Product::stockInBranch(const QList<qint64> &warehouseIds) const
{
    if (warehouseIds.isEmpty())
        return totalStock();
    double sum = 0;
    for (qint64 id : warehouseIds)
        sum += stockIn(id);
    return sum;
}
