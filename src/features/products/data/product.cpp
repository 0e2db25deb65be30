#include "features/products/data/product.h"

#include "core/utils/fmt.h"
#include "features/products/data/product_data.h"

#include <QMutex>

#include <algorithm>
#include <bit>
#include <new>

namespace {

const json::object &emptyObject()
{
    static const json::object empty;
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

QString textOf(const json::value *value)
{
    return value ? Json::text(*value) : QString();
}

std::optional<QString> textOptOf(const json::value *value)
{
    return isNullOrAbsent(value) ? std::nullopt : std::optional<QString>(Json::text(*value));
}

std::string_view productEntryKey(const json::key_value_pair &entry)
{
    return {entry.key().data(), entry.key().size()};
}

// A product over a map: its own, or one inside the map of the product it came from (a variant
// in its group's "variants"), which it keeps alive.
class MapProduct final : public ProductData
{
public:
    explicit MapProduct(json::object map)
        : m_own(std::move(map)), m_map(&m_own)
    {
    }
    MapProduct(std::shared_ptr<const ProductData> owner, const json::object *map)
        : m_map(map), m_owner(std::move(owner))
    {
    }

    const json::value *find(std::string_view key) const override { return Json::find(*m_map, key); }
    const json::object &map() const override { return *m_map; }

    bool isGroup() const override
    {
        const json::array *list = Json::arrayAt(*m_map, ProductKey::variants);
        return list && !list->empty();
    }

    QList<Product> variants(const std::shared_ptr<const ProductData> &self) const override
    {
        QList<Product> out;
        if (const json::array *list = Json::arrayAt(*m_map, ProductKey::variants)) {
            out.reserve(static_cast<qsizetype>(list->size()));
            // A variant shares its group's map instead of copying its own part of it.
            for (const json::value &entry : *list) {
                const json::object *map = entry.if_object();
                out.append(map ? Product(std::make_shared<const MapProduct>(self, map)) : Product());
            }
        }
        return out;
    }

    const void *identity() const override { return m_map; }

private:
    json::object m_own;
    const json::object *m_map;
    std::shared_ptr<const ProductData> m_owner;
};

// The empty map is shared by every product built without one; nothing frees it.
const std::shared_ptr<const ProductData> &emptyShared()
{
    static const auto *empty = new std::shared_ptr<const ProductData>(std::make_shared<const MapProduct>(json::object()));
    return *empty;
}

// The layouts in use, so that the products of different batches and builds share theirs. Few
// distinct key lists exist in practice; past this many a layout is simply not shared.
constexpr std::size_t kMostSharedLayouts = 64;

QMutex &layoutsMutex()
{
    static QMutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<const ProductLayout>> &sharedLayouts()
{
    static auto *layouts = new std::vector<std::shared_ptr<const ProductLayout>>;
    return *layouts;
}

} // namespace

// --- ProductLayout

ProductLayout::ProductLayout(const std::vector<std::string_view> &keys)
{
    m_keys.reserve(keys.size());
    for (const std::string_view key : keys)
        m_keys.emplace_back(key);
    m_table.assign(std::bit_ceil(std::max<std::size_t>(8, keys.size() * 2)), -1);
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t slot = 0; slot < m_keys.size(); ++slot) {
        std::size_t i = hashOf(m_keys[slot]) & mask;
        while (m_table[i] >= 0)
            i = (i + 1) & mask;
        m_table[i] = std::int32_t(slot);
    }
}

std::size_t ProductLayout::hashOf(std::string_view key)
{
    // Product keys are short and differ in length and at their ends: these few bytes spread
    // them well enough, at a fraction of a full hash's cost.
    if (key.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return std::size_t(static_cast<unsigned char>(key[i])); };
    return key.size() * 0x9E3779B1u ^ byte(0) * 31 ^ byte(key.size() - 1) * 131 ^ byte(key.size() / 2) * 7;
}

int ProductLayout::slotOf(std::string_view key) const
{
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        const std::int32_t slot = m_table[i];
        if (slot < 0)
            return -1;
        if (m_keys[std::size_t(slot)] == key)
            return slot;
    }
}

bool ProductLayout::sameKeys(const std::vector<std::string_view> &keys) const
{
    return std::equal(m_keys.begin(), m_keys.end(), keys.begin(), keys.end());
}

bool ProductLayout::describes(const json::object &map, std::string_view last) const
{
    if (m_keys.size() != map.size() && m_keys.size() != map.size() + 1)
        return false;
    auto key = m_keys.begin();
    for (const json::key_value_pair &entry : map)
        if (*key++ != productEntryKey(entry))
            return false;
    // Either the map ends the list, holding `last` itself, or `last` follows it.
    return key == m_keys.end() ? slotOf(last) >= 0 : *key == last;
}

std::shared_ptr<const ProductLayout> ProductLayout::of(const std::vector<std::string_view> &keys)
{
    const QMutexLocker lock(&layoutsMutex());
    std::vector<std::shared_ptr<const ProductLayout>> &layouts = sharedLayouts();
    for (const std::shared_ptr<const ProductLayout> &layout : layouts)
        if (layout->sameKeys(keys))
            return layout;
    auto layout = std::make_shared<const ProductLayout>(keys);
    if (layouts.size() < kMostSharedLayouts)
        layouts.push_back(layout);
    return layout;
}

std::shared_ptr<const ProductLayout> ProductLayout::of(const json::object &map, std::string_view last)
{
    std::vector<std::string_view> keys;
    keys.reserve(map.size() + 1);
    for (const json::key_value_pair &entry : map)
        keys.push_back(productEntryKey(entry));
    if (!map.contains(last))
        keys.push_back(last);
    return of(keys);
}

std::shared_ptr<const ProductLayout> ProductLayout::with(const std::vector<std::string_view> &added) const
{
    std::vector<std::string_view> keys(m_keys.begin(), m_keys.end());
    for (const std::string_view key : added)
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    return of(keys);
}

// --- FlatProduct

FlatProduct::FlatProduct(std::shared_ptr<const ProductLayout> layout, json::storage_ptr storage)
    : m_layout(std::move(layout)), m_storage(std::move(storage))
{
    m_values = static_cast<json::value *>(
        m_storage->allocate(m_layout->size() * sizeof(json::value), alignof(json::value)));
}

FlatProduct::~FlatProduct()
{
    release();
}

void FlatProduct::release()
{
    for (std::size_t slot = 0; slot < m_madeCount; ++slot)
        m_values[slot].~value();
    m_storage->deallocate(m_values, m_layout->size() * sizeof(json::value), alignof(json::value));
    m_madeCount = 0;
}

const json::value *FlatProduct::find(std::string_view key) const
{
    const int slot = m_layout->slotOf(key);
    if (slot < 0)
        return nullptr;
    if (slot == derivedSlot())
        return &map().at(key);
    return &m_values[slot];
}

json::object FlatProduct::madeMap() const
{
    json::object made(m_layout->size());
    const int derived = derivedSlot();
    for (std::size_t slot = 0; slot < m_layout->size(); ++slot) {
        const std::string_view key = m_layout->keyAt(slot);
        if (int(slot) == derived)
            made.emplace(key, derivedValue());
        else
            made.emplace(key, m_values[slot]);
    }
    return made;
}

const json::object &FlatProduct::map() const
{
    // Two threads asking at once get one map; the second waits for the first to make it.
    std::call_once(m_made, [this] {
        m_map = std::make_unique<const json::object>(madeMap());
        m_ready.store(m_map.get(), std::memory_order_release);
    });
    return *m_map;
}

json::object FlatProduct::copyOfMap() const
{
    // A map already made is copied as it stands; otherwise one is made for the caller alone,
    // so that a group's map does not leave a map behind in every one of its variants.
    const json::object *made = m_ready.load(std::memory_order_acquire);
    return made ? *made : madeMap();
}

bool FlatProduct::isGroup() const
{
    const int slot = m_layout->slotOf(ProductKey::variants);
    const json::array *list = slot >= 0 ? m_values[slot].if_array() : nullptr;
    return list && !list->empty();
}

QList<Product> FlatProduct::variants(const std::shared_ptr<const ProductData> &self) const
{
    QList<Product> out;
    const int slot = m_layout->slotOf(ProductKey::variants);
    if (const json::array *list = slot >= 0 ? m_values[slot].if_array() : nullptr) {
        out.reserve(static_cast<qsizetype>(list->size()));
        for (const json::value &entry : *list) {
            const json::object *map = entry.if_object();
            out.append(map ? Product(std::make_shared<const MapProduct>(self, map)) : Product());
        }
    }
    return out;
}

json::value FlatGroup::derivedValue() const
{
    json::array list;
    list.reserve(std::size_t(m_variants.size()));
    for (const Product &variant : m_variants)
        list.push_back(productData(variant).copyOfMap());
    return list;
}

// --- Product

const ProductData &productData(const Product &product)
{
    return *product.m_data;
}

Product::Product()
    : m_data(emptyShared())
{
}

Product::Product(json::object map)
    : m_data(std::make_shared<const MapProduct>(std::move(map)))
{
}

Product::Product(const json::value &value)
    : m_data(value.is_object() ? std::make_shared<const MapProduct>(value.get_object()) : emptyShared())
{
}

Product::Product(std::shared_ptr<const ProductData> data)
    : m_data(data ? std::move(data) : emptyShared())
{
}

const json::object &Product::json() const
{
    return m_data->map();
}

const json::value *Product::find(std::string_view key) const
{
    return m_data->find(key);
}

bool Product::sameMapAs(const Product &other) const
{
    // Variants taken from one map-form group twice are two objects over the same map.
    return m_data->identity() == other.m_data->identity();
}

const json::object &Product::mapAt(std::string_view key) const
{
    const json::value *value = find(key);
    const json::object *map = value ? value->if_object() : nullptr;
    return map ? *map : emptyObject();
}

QString Product::typeOf() const
{
    const json::value *value = find(ProductKey::type);
    return isNullOrAbsent(value) ? utf8(ProductType::standard) : Json::text(*value);
}

qint64 Product::id() const
{
    return Fmt::toInt(find(ProductKey::id));
}

QString Product::name() const
{
    return textOf(find(ProductKey::name));
}

std::optional<QString> Product::sku() const
{
    return textOptOf(find(ProductKey::sku));
}

std::optional<qint64> Product::categoryId() const
{
    const json::value *value = find(ProductKey::categoryId);
    return isNullOrAbsent(value) ? std::nullopt : std::optional<qint64>(Fmt::toInt(*value));
}

std::optional<qint64> Product::parentId() const
{
    const json::value *value = find(ProductKey::parentId);
    return isNullOrAbsent(value) ? std::nullopt : std::optional<qint64>(Fmt::toInt(*value));
}

bool Product::isActive() const
{
    return !isExactly(find(ProductKey::isActive), false);
}

bool Product::isFavorite() const
{
    return isExactly(find(ProductKey::isFavorite), true);
}

bool Product::allowNegative() const
{
    return isExactly(find(ProductKey::allowNegative), true);
}

bool Product::trackExpiry() const
{
    return isExactly(find(ProductKey::trackExpiry), true);
}

bool Product::isWeighted() const
{
    return typeOf() == utf8(ProductType::weighted);
}

bool Product::trackStock() const
{
    if (isExactly(find(ProductKey::trackStock), false))
        return false;
    return typeOf() != utf8(ProductType::service);
}

double Product::sellPrice() const
{
    return Fmt::toDouble(find(ProductKey::sellPrice));
}

double Product::costPrice() const
{
    return Fmt::toDouble(find(ProductKey::costPrice));
}

double Product::taxRate() const
{
    return Fmt::toDouble(find(ProductKey::taxRate));
}

namespace {
std::optional<double> optionalNumber(const json::value *value)
{
    return isNullOrAbsent(value) ? std::nullopt : std::optional<double>(Fmt::toDouble(*value));
}
} // namespace

std::optional<double> Product::wholesalePrice() const
{
    return optionalNumber(find(ProductKey::wholesalePrice));
}

std::optional<double> Product::minPrice() const
{
    return optionalNumber(find(ProductKey::minPrice));
}

std::optional<double> Product::maxDiscountPercent() const
{
    return optionalNumber(find(ProductKey::maxDiscountPercent));
}

std::optional<QString> Product::imageUrl() const
{
    return textOptOf(find(ProductKey::imageUrl));
}

const json::array *Product::barcodeList() const
{
    const json::value *value = find(ProductKey::barcodes);
    return value ? value->if_array() : nullptr;
}

QList<json::object> Product::barcodes() const
{
    QList<json::object> out;
    if (const json::array *list = barcodeList()) {
        out.reserve(static_cast<qsizetype>(list->size()));
        for (const json::value &entry : *list)
            out.append(entry.is_object() ? entry.get_object() : json::object());
    }
    return out;
}

std::optional<QString> Product::mainBarcode() const
{
    const json::array *list = barcodeList();
    if (!list || list->empty())
        return std::nullopt;
    const json::object *first = list->front().if_object();
    return first ? Json::textOpt(*first, ProductKey::barcode) : std::nullopt;
}

QList<Product> Product::variants() const
{
    return m_data->variants(m_data);
}

bool Product::isGroup() const
{
    return m_data->isGroup();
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
