#include "features/pos/data/pos_catalog_cubit.h"

#include "core/utils/fmt.h"
#include "features/products/data/catalog_store.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcPosCatalog, "tavlino.pos.catalog")

constexpr std::string_view kCategoryId = "id";
constexpr std::string_view kCategoryName = "name";
constexpr std::string_view kCategoryIcon = "icon";

} // namespace

PosCatalogState::PosCatalogState() : PosCatalogState(std::make_shared<const Catalog>(), std::nullopt, QString()) {}

PosCatalogState::PosCatalogState(QList<Product> products, QList<json::object> categories,
                                 std::optional<CatalogKey> category, QString query)
    : PosCatalogState(
          [&] {
              auto catalog = std::make_shared<Catalog>();
              const std::size_t count = std::size_t(products.size());
              catalog->names.reserve(products.size());
              catalog->categoryIds.reserve(count);
              catalog->favorites.reserve(count);
              catalog->skus.reserve(count);
              catalog->barcodes.reserve(count);
              for (const Product &product : products) {
                  catalog->names.append(product.name().toLower());
                  catalog->categoryIds.push_back(product.categoryId());
                  catalog->favorites.push_back(product.isFavorite());
                  catalog->skus.push_back(product.sku().value_or(QString()).toLower());
                  QStringList codes;
                  for (const json::object &entry : product.barcodes()) {
                      const json::value *code = Json::find(entry, ProductKey::barcode);
                      if (code && !code->is_null())
                          codes.append(Json::text(*code).toLower());
                  }
                  catalog->barcodes.push_back(std::move(codes));
              }
              catalog->products = std::move(products);
              catalog->categories = std::move(categories);
              return std::shared_ptr<const Catalog>(std::move(catalog));
          }(),
          std::move(category), std::move(query))
{
}

PosCatalogState::PosCatalogState(std::shared_ptr<const Catalog> catalog, std::optional<CatalogKey> category,
                                 QString query)
    : m_catalog(std::move(catalog)),
      m_category(std::move(category)),
      m_query(std::move(query)),
      m_derived(std::make_shared<Derived>())
{
}

bool PosCatalogState::browsing() const
{
    return !m_category && m_query.trimmed().isEmpty();
}

PosCatalogState PosCatalogState::withCategory(std::optional<CatalogKey> category) const
{
    return PosCatalogState(m_catalog, std::move(category), m_query);
}

PosCatalogState PosCatalogState::withQuery(QString query) const
{
    return PosCatalogState(m_catalog, m_category, std::move(query));
}

const QList<CatalogTile> &PosCatalogState::tiles() const
{
    if (m_derived->tiles)
        return *m_derived->tiles;
    const Catalog &c = *m_catalog;
    QList<CatalogTile> tiles;
    tiles.append({kAll, std::nullopt, qint64(c.products.size()), nullptr});
    const qint64 favorites = std::count(c.favorites.begin(), c.favorites.end(), true);
    if (favorites > 0)
        tiles.append({kFavorites, std::nullopt, favorites, nullptr});
    for (const json::object &category : c.categories) {
        const qint64 id = Fmt::toInt(Json::find(category, kCategoryId));
        const qint64 count = std::count(c.categoryIds.begin(), c.categoryIds.end(), std::optional<qint64>(id));
        const json::value *icon = Json::find(category, kCategoryIcon);
        tiles.append({id, Json::text(category, kCategoryName), count, icon ? *icon : json::value(nullptr)});
    }
    m_derived->tiles = std::move(tiles);
    return *m_derived->tiles;
}

bool PosCatalogState::passes(qsizetype i, const QString &needle) const
{
    const Catalog &c = *m_catalog;
    const std::size_t at = std::size_t(i);
    if (m_category) {
        if (const QString *text = std::get_if<QString>(&*m_category)) {
            if (*text == kFavorites && !c.favorites[at])
                return false;
        } else if (c.categoryIds[at] != std::get<qint64>(*m_category)) {
            return false;
        }
    }
    if (needle.isEmpty())
        return true;
    return c.names[i].contains(needle) || c.skus[at] == needle || c.barcodes[at].contains(needle);
}

const QList<Product> &PosCatalogState::items() const
{
    if (m_derived->items)
        return *m_derived->items;
    const QString needle = m_query.trimmed().toLower();
    QList<Product> items;
    for (qsizetype i = 0; i < m_catalog->products.size(); ++i)
        if (passes(i, needle))
            items.append(m_catalog->products[i]);
    m_derived->items = std::move(items);
    return *m_derived->items;
}

PosCatalogCubit::PosCatalogCubit(CatalogStore &catalog, Clock &clock, QObject *parent)
    : Cubit<PosCatalogState>(PosCatalogState(), parent), m_catalog(catalog), m_reload(clock.timer())
{
    m_listening = connect(&m_catalog.changes(), &ObservableBase::changed, this, [this] { scheduleReload(); });
}

void PosCatalogCubit::scheduleReload()
{
    m_reload->stop();
    m_reload->start(kReloadDelayMs, [this] { reload(); });
}

QCoro::Task<> PosCatalogCubit::reload()
{
    try {
        co_await load();
    } catch (const std::exception &error) {
        // The pane keeps the catalogue it has; the next change tries again.
        qCWarning(lcPosCatalog) << "catalogue reload failed:" << error.what();
    }
}

QCoro::Task<> PosCatalogCubit::load()
{
    QList<Product> products = co_await m_catalog.products(kAllProducts);
    std::stable_partition(products.begin(), products.end(), [](const Product &p) { return p.isFavorite(); });
    QList<json::object> categories = co_await m_catalog.categories();
    if (isClosed())
        co_return;
    emit(PosCatalogState(std::move(products), std::move(categories), state().category(), state().query()));
}

void PosCatalogCubit::setCategory(std::optional<CatalogKey> category)
{
    emit(state().withCategory(std::move(category)));
}

void PosCatalogCubit::setQuery(QString query)
{
    emit(state().withQuery(std::move(query)));
}

void PosCatalogCubit::close()
{
    disconnect(m_listening);
    m_reload->stop();
    Cubit<PosCatalogState>::close();
}
