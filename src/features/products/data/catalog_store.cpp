#include "features/products/data/catalog_store.h"

#include "core/store/store_profile.h"
#include "core/utils/fmt.h"

#include <QHash>

#include <utility>

namespace {

namespace ContactKey {
constexpr std::string_view name = "name";
constexpr std::string_view phone = "phone";
constexpr std::string_view type = "type";
} // namespace ContactKey

// A contact of this type is both a customer and a supplier.
constexpr auto kBothContactType = "both";
constexpr auto kNameKey = "name";

struct IconRow
{
    const char *key;
    const char *glyph;
};

// Key to glyph, in the order the category editor offers them.
constexpr IconRow kCategoryIcons[] = {
    {"category", CatalogStore::kDefaultCategoryIcon},
    {"food", "restaurant"},
    {"drinks", "local_drink"},
    {"dairy", "egg_alt"},
    {"bakery", "bakery_dining"},
    {"meat", "set_meal"},
    {"veg", "eco"},
    {"fruit", "apple"},
    {"sweets", "cookie"},
    {"cleaning", "cleaning_services"},
    {"care", "spa"},
    {"baby", "child_friendly"},
    {"mobile", "smartphone"},
    {"electronics", "devices"},
    {"appliances", "kitchen"},
    {"clothes", "checkroom"},
    {"shoes", "directions_walk"},
    {"home", "chair"},
    {"stationery", "edit"},
    {"toys", "toys"},
    {"pharmacy", "medication"},
    {"auto", "directions_car"},
    {"tools", "build"},
    {"books", "menu_book"},
    {"pets", "pets"},
    {"gifts", "card_giftcard"},
    {"coffee", "coffee"},
    {"icecream", "icecream"},
    {"fastfood", "fastfood"},
    {"pizza", "local_pizza"},
    {"cake", "cake"},
    {"juice", "emoji_food_beverage"},
    {"water", "water_drop"},
    {"snacks", "lunch_dining"},
    {"frozen", "ac_unit"},
    {"grocery", "shopping_basket"},
    {"laundry", "local_laundry_service"},
    {"paper", "receipt_long"},
    {"perfume", "water"},
    {"makeup", "face_retouching_natural"},
    {"hair", "content_cut"},
    {"jewelry", "diamond"},
    {"bags", "shopping_bag"},
    {"watches", "watch"},
    {"glasses", "visibility"},
    {"computers", "laptop"},
    {"accessories", "headphones"},
    {"gaming", "sports_esports"},
    {"camera", "photo_camera"},
    {"lighting", "lightbulb"},
    {"garden", "yard"},
    {"plumbing", "plumbing"},
    {"electric", "electrical_services"},
    {"paint", "format_paint"},
    {"sports", "sports_soccer"},
    {"fitness", "fitness_center"},
    {"music", "music_note"},
    {"art", "palette"},
    {"school", "school"},
    {"medical", "medical_services"},
    {"flowers", "local_florist"},
    {"travel", "flight"},
    {"bike", "pedal_bike"},
    {"offers", "local_offer"},
    // The hardware store profile shows the same glyph: one look for services everywhere.
    {"services", StoreProfile::kServicesIcon},
    {"other", "more_horiz"},
};

const QHash<QString, QString> &iconTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const IconRow &row : kCategoryIcons)
            t.insert(QLatin1String(row.key), QLatin1String(row.glyph));
        return t;
    }();
    return table;
}

} // namespace

CatalogStore::CatalogStore(LocalDb &db, QObject *parent)
    : QObject(parent), m_db(db)
{
    connect(&m_db, &LocalDb::storeChanged, this, [this](const QString &store) {
        if (store == QLatin1String(LocalDb::products.name) || store == QLatin1String(LocalDb::stock.name))
            invalidate();
    });
}

void CatalogStore::invalidate()
{
    m_cached.reset();
    m_changes.set(m_changes.value() + 1);
}

std::shared_ptr<const CatalogIndex> CatalogStore::index()
{
    if (!m_cached) {
        // Kept only once it succeeded: a failed build must not stop every later look-up.
        m_cached = std::make_shared<const CatalogIndex>(
            CatalogIndex::build(m_db.findText(LocalDb::products), m_db.findText(LocalDb::stock)));
    }
    return m_cached;
}

QCoro::Task<QList<Product>> CatalogStore::products(qint64 limit, std::optional<qint64> categoryId,
                                                   std::optional<QString> search)
{
    co_return index()->products(limit, categoryId, search);
}

QCoro::Task<std::optional<CodeMatch>> CatalogStore::findByCode(QString code, ScaleMode scaleMode, QString scalePrefix)
{
    co_return index()->findByCode(code, scaleMode, scalePrefix);
}

QCoro::Task<std::optional<Product>> CatalogStore::product(qint64 id)
{
    std::optional<json::object> record = m_db.get(LocalDb::products, id);
    co_return record ? std::optional<Product>(Product(std::move(*record))) : std::nullopt;
}

QCoro::Task<double> CatalogStore::stock(qint64 productId, std::optional<qint64> warehouseId)
{
    if (!warehouseId)
        co_return 0.0;
    const std::optional<json::object> record = m_db.get(LocalDb::stock, LocalDb::stockKey(productId, *warehouseId));
    co_return record ? Fmt::toDouble(Json::find(*record, LocalDb::kQuantityKey)) : 0.0;
}

QCoro::Task<> CatalogStore::adjustStock(qint64 productId, qint64 warehouseId, double delta)
{
    const double current = co_await stock(productId, warehouseId);
    m_db.put(LocalDb::stock, LocalDb::stockKey(productId, warehouseId), LocalDb::stockRecord(current + delta));
}

QList<json::object> CatalogStore::sortedByName(const LocalDb::RowStore &store) const
{
    FindOptions byName;
    byName.sortBy = kNameKey;
    QList<json::object> rows;
    for (StoredRecord<qint64> &record : m_db.find(store, byName))
        rows.append(std::move(record.value));
    return rows;
}

QCoro::Task<QList<json::object>> CatalogStore::categories()
{
    co_return sortedByName(LocalDb::categories);
}

QCoro::Task<QList<json::object>> CatalogStore::brands()
{
    co_return sortedByName(LocalDb::brands);
}

QCoro::Task<QList<json::object>> CatalogStore::units()
{
    co_return sortedByName(LocalDb::units);
}

QCoro::Task<QList<json::object>> CatalogStore::contacts(QString search, QString type)
{
    const QString needle = search.trimmed();
    QList<json::object> found;
    for (json::object &contact : sortedByName(LocalDb::contacts)) {
        const QString contactType = Json::text(contact, ContactKey::type);
        if (contactType != type && contactType != QLatin1String(kBothContactType))
            continue;
        if (!needle.isEmpty() && !Json::text(contact, ContactKey::name).contains(needle)
            && !Json::text(contact, ContactKey::phone).contains(needle))
            continue;
        found.append(std::move(contact));
    }
    co_return found;
}

const QStringList &CatalogStore::categoryIconKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const IconRow &row : kCategoryIcons)
            k.append(QLatin1String(row.key));
        return k;
    }();
    return keys;
}

QString CatalogStore::categoryIcon(const json::value *key)
{
    if (!key || !key->is_string())
        return QLatin1String(kDefaultCategoryIcon);
    return categoryIcon(Json::qstr(key->get_string()));
}

QString CatalogStore::categoryIcon(const QString &key)
{
    return iconTable().value(key, QLatin1String(kDefaultCategoryIcon));
}
