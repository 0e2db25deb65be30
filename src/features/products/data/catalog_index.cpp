#include "features/products/data/catalog_index.h"

#include "core/utils/fmt.h"

#include <QSet>

#include <cmath>
#include <string>

namespace {

const json::object &emptyObject()
{
    static const json::object empty;
    return empty;
}

// The product's own code: a text as it stands, a number in its shortest form (a scale item
// coded 101 arrives either way). Anything else is no code.
std::optional<QString> skuText(const json::object &map)
{
    const json::value *value = Json::find(map, ProductKey::sku);
    if (!value || !(value->is_string() || value->is_number()))
        return std::nullopt;
    return Json::text(*value);
}

// Product id to {warehouse id text: stored quantity}, from the "stock" store.
QHash<qint64, json::object> stockByProduct(std::vector<StoredRecord<QString>> &records, int &skipped)
{
    QHash<qint64, json::object> stock;
    stock.reserve(qsizetype(records.size()));
    for (StoredRecord<QString> &record : records) {
        const QString &key = record.key;
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        bool ok = false;
        const qint64 productId = colon < 0 ? 0 : QStringView(key).left(colon).toLongLong(&ok);
        if (!ok || key.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
            ++skipped;
            continue;
        }
        const std::string warehouse = QStringView(key).mid(colon + 1).toUtf8().toStdString();
        const json::value *quantity = Json::find(record.value, LocalDb::kQuantityKey);
        stock[productId][warehouse] = quantity ? *quantity : json::value(nullptr);
    }
    return stock;
}

} // namespace

CatalogIndex CatalogIndex::build(std::vector<StoredRecord<qint64>> products,
                                 std::vector<StoredRecord<QString>> stock)
{
    CatalogIndex index;
    QHash<qint64, json::object> stockMap = stockByProduct(stock, index.m_skippedStockRows);

    // Active products in name order, each with its own stock.
    QList<Product> active;
    active.reserve(qsizetype(products.size()));
    for (StoredRecord<qint64> &record : products) {
        json::object &map = record.value;
        const json::value *flag = Json::find(map, ProductKey::isActive);
        if (flag && flag->is_bool() && !flag->get_bool())
            continue;
        auto own = stockMap.find(record.key);
        map[ProductKey::stock] = own != stockMap.end() ? std::move(*own) : json::object();
        active.append(Product(std::move(map)));
    }

    // Variants by group, in name order within a group; groups in the order first met.
    QHash<qint64, QList<qsizetype>> groups;
    QList<qint64> groupOrder;
    QSet<qint64> activeIds;
    activeIds.reserve(active.size());
    for (qsizetype i = 0; i < active.size(); ++i) {
        activeIds.insert(active[i].id());
        if (const std::optional<qint64> parent = active[i].parentId()) {
            auto group = groups.find(*parent);
            if (group == groups.end()) {
                groupOrder.append(*parent);
                group = groups.insert(*parent, {});
            }
            group->append(i);
        }
    }

    QList<Product> browsable;
    browsable.reserve(active.size());
    QHash<qint64, Product> groupProducts;
    for (const Product &product : std::as_const(active)) {
        const qint64 id = product.id();
        const auto group = groups.constFind(id);
        if (group != groups.cend()) {
            // A group stands for its variants: their maps, their stock summed per warehouse
            // (its own stock records describe nothing on the shelf), and always tracked.
            json::object map = product.json();
            json::array variants;
            variants.reserve(std::size_t(group->size()));
            json::object summed;
            for (const qsizetype i : *group) {
                const Product &variant = active[i];
                variants.push_back(variant.json());
                for (const auto &entry : variant.stock()) {
                    json::value &total = summed[entry.key()];
                    total = Fmt::toDouble(total) + Fmt::toDouble(entry.value());
                }
            }
            map[ProductKey::variants] = std::move(variants);
            map[ProductKey::stock] = std::move(summed);
            map[ProductKey::trackStock] = true;
            const Product groupProduct(std::move(map));
            browsable.append(groupProduct);
            groupProducts.insert(id, groupProduct);
        } else if (const std::optional<qint64> parent = product.parentId()) {
            // An orphan (its group is inactive or gone) is sold as a product of its own.
            if (!activeIds.contains(*parent))
                browsable.append(product);
        } else {
            browsable.append(product);
        }
    }

    QList<Product> variants;
    for (const qint64 parent : std::as_const(groupOrder)) {
        const auto group = groupProducts.constFind(parent);
        if (group != groupProducts.cend()) {
            variants.append(group->variants());
        } else {
            for (const qsizetype i : groups.value(parent))
                variants.append(active[i]);
        }
    }

    index.m_products = std::move(browsable);
    const qsizetype count = index.m_products.size();
    index.m_names.reserve(count);
    index.m_categoryIds.reserve(std::size_t(count));
    index.m_codes.reserve(count + variants.size());
    // Later entries replace earlier ones: a barcode its product's own SKU, a browsable product
    // a variant, and of two browsable products the later in name order.
    for (const Product &variant : std::as_const(variants))
        index.addCodes(variant);
    for (qsizetype i = 0; i < count; ++i) {
        const Product &product = index.m_products[i];
        index.m_names.append(product.name().toLower());
        index.m_categoryIds.push_back(product.categoryId());
        index.addCodes(product);
        index.addScaleCode(i, product);
    }
    return index;
}

void CatalogIndex::addCodes(const Product &product)
{
    const json::object &map = product.json();
    if (const std::optional<QString> sku = skuText(map); sku && !sku->isEmpty())
        m_codes.insert(sku->toLower(), CodeMatch{product, 1, std::nullopt});

    const json::array *barcodes = Json::arrayAt(map, ProductKey::barcodes);
    if (!barcodes)
        return;
    for (const json::value &value : *barcodes) {
        const json::object &entry = value.is_object() ? value.get_object() : emptyObject();
        // An entry without a barcode is no code: it must not make an empty scan match.
        const QString code = Json::text(entry, ProductKey::barcode).toLower();
        if (code.isEmpty())
            continue;
        const json::value *multiplier = Json::find(entry, ProductKey::multiplier);
        const json::value *price = Json::find(entry, ProductKey::price);
        m_codes.insert(code, CodeMatch{product, multiplier ? Fmt::toDouble(*multiplier) : 1.0,
                                       price && !price->is_null() ? std::optional<double>(Fmt::toDouble(*price))
                                                                  : std::nullopt});
    }
}

void CatalogIndex::addScaleCode(qsizetype position, const Product &product)
{
    const std::optional<QString> sku = skuText(product.json());
    if (!sku || sku->isEmpty())
        return;
    // The first product in name order keeps a code that later ones share.
    if (const std::optional<qint64> number = ScaleBarcode::codeNumber(*sku)) {
        if (!m_scaleByNumber.contains(*number))
            m_scaleByNumber.insert(*number, position);
    } else if (!m_scaleByText.contains(*sku)) {
        m_scaleByText.insert(*sku, position);
    }
}

std::optional<qsizetype> CatalogIndex::scaleProduct(const ScaleBarcode &label) const
{
    std::optional<qsizetype> first;
    if (const std::optional<qint64> number = ScaleBarcode::codeNumber(label.itemCode())) {
        const auto hit = m_scaleByNumber.constFind(*number);
        if (hit != m_scaleByNumber.cend())
            first = *hit;
    }
    const auto byText = m_scaleByText.constFind(label.itemCode());
    if (byText != m_scaleByText.cend() && (!first || *byText < *first))
        first = *byText;
    return first;
}

const CodeMatch *CatalogIndex::code(const QString &lowerCode) const
{
    const auto hit = m_codes.constFind(lowerCode);
    return hit == m_codes.cend() ? nullptr : &*hit;
}

QList<Product> CatalogIndex::products(qint64 limit, std::optional<qint64> categoryId,
                                      const std::optional<QString> &search) const
{
    QList<Product> found;
    if (limit <= 0)
        return found;
    const QString key = search ? search->trimmed().toLower() : QString();
    // A code is found by identity: the very entry that carries it, not one that shares its map.
    const json::object *coded = nullptr;
    if (!key.isEmpty())
        if (const CodeMatch *match = code(key))
            coded = &match->product.json();

    for (qsizetype i = 0; i < m_products.size(); ++i) {
        if (categoryId && m_categoryIds[std::size_t(i)] != categoryId)
            continue;
        if (key.isEmpty() || m_names[i].contains(key) || &m_products[i].json() == coded) {
            found.append(m_products[i]);
            if (found.size() >= limit)
                break;
        }
    }
    return found;
}

std::optional<CodeMatch> CatalogIndex::findByCode(const QString &code, ScaleMode scaleMode,
                                                  const QString &scalePrefix) const
{
    const QString key = Fmt::latinDigits(code.trimmed());
    if (const CodeMatch *match = this->code(key.toLower()))
        return *match;

    const std::optional<ScaleBarcode> label = ScaleBarcode::tryParse(key, scaleMode.divisor(), scalePrefix);
    if (!label)
        return std::nullopt;
    const std::optional<qsizetype> position = scaleProduct(*label);
    if (!position)
        return std::nullopt;
    const Product &product = m_products[*position];

    if (scaleMode == ScaleMode::weight)
        return CodeMatch{product, label->amount(), std::nullopt};

    const double sellPrice = product.sellPrice();
    if (!(sellPrice > 0))
        return std::nullopt;
    const double quantity = std::round(label->amount() / sellPrice * 1000) / 1000;
    // The label's amount is what the customer pays: it travels as the price of the quantity, so
    // the line costs exactly that and not the rounded quantity times the unit price. A label
    // too small to weigh a thousandth of a unit cannot be sold by quantity at all.
    if (!(quantity > 0))
        return std::nullopt;
    return CodeMatch{product, quantity, label->amount()};
}
