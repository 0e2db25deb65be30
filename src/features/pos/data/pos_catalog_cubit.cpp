#include "features/pos/data/pos_catalog_cubit.h"

#include "core/utils/fmt.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/product_data.h"
#include "features/products/data/shared_off_loop.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcPosCatalog, "tavlino.pos.catalog")

constexpr std::string_view kCategoryRowId = "id";
constexpr std::string_view kCategoryName = "name";
constexpr std::string_view kCategoryIcon = "icon";

// What the pane filters a product by, read from its map.
struct SearchKeys
{
    QString name;
    QString sku;
    QStringList barcodes;
    std::optional<qint64> categoryId;
    bool favorite = false;
};

SearchKeys searchKeysOf(const Product &product)
{
    SearchKeys keys;
    keys.name = product.name().toLower();
    keys.sku = product.sku().value_or(QString()).toLower();
    const ProductValue held = product.value(ProductKey::barcodes);
    const json::value *list = held.get();
    if (const json::array *entries = list ? list->if_array() : nullptr) {
        for (const json::value &entry : *entries) {
            const json::object *map = entry.if_object();
            const json::value *code = map ? Json::find(*map, ProductKey::barcode) : nullptr;
            if (code && !code->is_null())
                keys.barcodes.append(Json::text(*code).toLower());
        }
    }
    keys.categoryId = product.categoryId();
    keys.favorite = product.isFavorite();
    return keys;
}

// The same categories in the same order, each with the same entries in the same order (the
// maps' own comparison ignores order).
bool sameCategories(const QList<json::object> &a, const QList<json::object> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const json::object &x, const json::object &y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto &p, const auto &q) {
            return p.key() == q.key() && p.value() == q.value();
        });
    });
}

// No favourite moved ahead: the listing's order is the catalogue's.
bool inCatalogueOrder(const std::vector<qsizetype> &positionOf)
{
    for (std::size_t i = 0; i < positionOf.size(); ++i)
        if (positionOf[i] != qsizetype(i))
            return false;
    return true;
}

} // namespace

PosCatalogState::PosCatalogState()
    : PosCatalogState(shareFreedOffLoop(Catalog{{}, {}, shareFreedOffLoop(Keys()), std::nullopt}), std::nullopt,
                      QString())
{
}

PosCatalogState::PosCatalogState(QList<Product> listed, QList<json::object> categories,
                                 std::optional<CatalogKey> category, QString query, const PosCatalogState *previous)
    : m_category(std::move(category)), m_query(std::move(query))
{
    const Catalog *before = previous ? previous->m_catalog.get() : nullptr;
    const Keys *was = before ? before->keys.get() : nullptr;
    // Read only: the list is usually the catalogue's own, shared, and writing would copy it.
    const QList<Product> &source = listed;
    const std::size_t count = std::size_t(source.size());
    // Stock moves leave the catalogue's order and length as they were, and products whose
    // stock stayed are the very same objects.
    const bool aligned = was && was->positionOf.size() == count;
    const auto sameObject = [&](std::size_t i) {
        return source[qsizetype(i)].sameAs(before->products[was->positionOf[i]]);
    };
    const auto sameKeys = [&](const SearchKeys &keys, std::size_t at) {
        if (keys.name != was->name(at) || keys.sku != was->sku(at) || keys.categoryId != was->categoryIds[at]
            || keys.favorite != was->favorites[at])
            return false;
        const std::size_t first = was->firstBarcode(at);
        if (std::size_t(keys.barcodes.size()) != was->barcodesEnd(at) - first)
            return false;
        for (qsizetype b = 0; b < keys.barcodes.size(); ++b)
            if (keys.barcodes[b] != was->code(first + std::size_t(b)))
                return false;
        return true;
    };

    Catalog c;
    c.categories = std::move(categories);
    bool keysKept = aligned;
    for (std::size_t i = 0; keysKept && i < count; ++i)
        keysKept = sameObject(i) || sameKeys(searchKeysOf(source[qsizetype(i)]), std::size_t(was->positionOf[i]));

    if (keysKept) {
        // Only the products that changed take their places in a copy of the previous list.
        c.keys = before->keys;
        if (inCatalogueOrder(was->positionOf)) {
            // The listing is the catalogue's own list: shared, where a copy would touch every
            // product of it on the loop after each sale.
            c.products = listed;
        } else {
            c.products = before->products;
            for (std::size_t i = 0; i < count; ++i)
                if (!sameObject(i))
                    c.products[was->positionOf[i]] = source[qsizetype(i)];
        }
    } else {
        Keys k;
        // For each listed product, its position in the previous state when it is the very same.
        std::vector<qsizetype> same(count, -1);
        // A catalogue that grew or shrank (each page of a first sync adds to it) still shares
        // the products that stayed with the state before: found by their maps, their keys are
        // taken over, where reading every product's keys again would hold the loop for a frame
        // and more at each reload.
        QHash<const void *, qsizetype> positionBefore;
        if (was && !aligned) {
            positionBefore.reserve(before->products.size());
            for (qsizetype p = 0; p < before->products.size(); ++p)
                positionBefore.insert(productData(before->products[p]).identity(), p);
        }
        std::vector<bool> favorite(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (aligned && sameObject(i))
                same[i] = was->positionOf[i];
            else if (!positionBefore.isEmpty())
                same[i] = positionBefore.value(productData(source[qsizetype(i)]).identity(), -1);
            if (same[i] >= 0)
                favorite[i] = was->favorites[std::size_t(same[i])];
            else
                favorite[i] = source[qsizetype(i)].isFavorite();
        }
        // Favourites first, each part in the catalogue's order.
        k.positionOf.resize(count);
        qsizetype next = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (favorite[i])
                k.positionOf[i] = next++;
        for (std::size_t i = 0; i < count; ++i)
            if (!favorite[i])
                k.positionOf[i] = next++;

        // The keys are written position by position, in the state's order.
        std::vector<std::size_t> listedAt(count);
        for (std::size_t i = 0; i < count; ++i)
            listedAt[std::size_t(k.positionOf[i])] = i;
        const bool shared = inCatalogueOrder(k.positionOf);
        if (shared)
            c.products = listed;
        else
            c.products.resize(qsizetype(count));
        k.nameEnds.reserve(count);
        k.firstCodes.reserve(count + 1);
        k.categoryIds.reserve(count);
        k.favorites.reserve(count);
        if (was) {
            // About as long as before: grown from nothing, the buffers would pass through
            // copies of twice their size.
            k.names.reserve(was->names.size() + was->names.size() / 16);
            k.codes.reserve(was->codes.size() + was->codes.size() / 16);
            k.codeEnds.reserve(was->codeEnds.size() + was->codeEnds.size() / 16);
        }
        for (std::size_t at = 0; at < count; ++at) {
            const std::size_t i = listedAt[at];
            if (!shared)
                c.products[qsizetype(at)] = source[qsizetype(i)];
            if (same[i] >= 0) {
                k.appendFrom(*was, std::size_t(same[i]));
                continue;
            }
            const SearchKeys keys = searchKeysOf(source[qsizetype(i)]);
            k.append(keys.name, keys.sku, keys.barcodes);
            k.categoryIds.push_back(keys.categoryId);
            k.favorites.push_back(keys.favorite);
        }
        k.names.squeeze();
        k.codes.squeeze();
        k.codeEnds.shrink_to_fit();
        c.keys = shareFreedOffLoop(std::move(k));
    }

    auto derived = Derived();
    if (keysKept && sameCategories(before->categories, c.categories))
        c.tiles = before->tiles;
    if (keysKept && previous->m_category == m_category && previous->m_query == m_query)
        derived.matches = previous->m_derived->matches;
    m_catalog = shareFreedOffLoop(std::move(c));
    m_derived = shareListing(std::move(derived));
}

PosCatalogState::PosCatalogState(std::shared_ptr<const Catalog> catalog, std::optional<CatalogKey> category,
                                 QString query)
    : m_catalog(std::move(catalog)),
      m_category(std::move(category)),
      m_query(std::move(query)),
      m_derived(shareListing())
{
}

// A listing holds positions and handles of products the catalogue holds anyway: some 2.4 MB for
// 100,000 matches, far below what is worth giving back to the system. Measuring what its
// freeing let go would walk every heap under the allocator's locks, and the till, which drops
// a listing at every change of the search (a scan's Enter among them), would wait on those
// locks for its own allocations while it shows the scanned line.
std::shared_ptr<const PosCatalogState::Derived> PosCatalogState::shareListing(Derived derived)
{
    return shareFreedOffLoop(std::move(derived), +[](const Derived &) { return true; });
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
    const Catalog &c = *m_catalog;
    if (c.tiles)
        return *c.tiles;
    const Keys &k = *c.keys;
    QList<CatalogTile> tiles;
    tiles.append({kAll, std::nullopt, qint64(c.products.size()), nullptr});
    const qint64 favorites = std::count(k.favorites.begin(), k.favorites.end(), true);
    if (favorites > 0)
        tiles.append({kFavorites, std::nullopt, favorites, nullptr});
    QHash<qint64, qint64> perCategory;
    for (const std::optional<qint64> &id : k.categoryIds)
        if (id)
            ++perCategory[*id];
    for (const json::object &category : c.categories) {
        const qint64 id = Fmt::toInt(Json::find(category, kCategoryRowId));
        const json::value *icon = Json::find(category, kCategoryIcon);
        tiles.append({id, Json::text(category, kCategoryName), perCategory.value(id), icon ? *icon : json::value(nullptr)});
    }
    c.tiles = std::move(tiles);
    return *c.tiles;
}

bool PosCatalogState::passes(qsizetype i, const QString &needle) const
{
    const Keys &c = *m_catalog->keys;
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
    if (c.name(at).contains(needle) || c.sku(at) == needle)
        return true;
    for (std::size_t b = c.firstBarcode(at); b < c.barcodesEnd(at); ++b)
        if (c.code(b) == needle)
            return true;
    return false;
}

QStringView PosCatalogState::Keys::name(std::size_t at) const
{
    const quint32 from = at ? nameEnds[at - 1] : 0;
    return QStringView(names).sliced(from, nameEnds[at] - from);
}

QStringView PosCatalogState::Keys::code(std::size_t k) const
{
    const quint32 from = k ? codeEnds[k - 1] : 0;
    return QStringView(codes).sliced(from, codeEnds[k] - from);
}

void PosCatalogState::Keys::append(QStringView name, QStringView sku, const QStringList &barcodes)
{
    names.append(name);
    nameEnds.push_back(quint32(names.size()));
    codes.append(sku);
    codeEnds.push_back(quint32(codes.size()));
    for (const QString &barcode : barcodes) {
        codes.append(barcode);
        codeEnds.push_back(quint32(codes.size()));
    }
    firstCodes.push_back(quint32(codeEnds.size()));
}

void PosCatalogState::Keys::appendFrom(const Keys &other, std::size_t at)
{
    names.append(other.name(at));
    nameEnds.push_back(quint32(names.size()));
    for (std::size_t k = other.firstCodes[at]; k < other.firstCodes[at + 1]; ++k) {
        codes.append(other.code(k));
        codeEnds.push_back(quint32(codes.size()));
    }
    firstCodes.push_back(quint32(codeEnds.size()));
    categoryIds.push_back(other.categoryIds[at]);
    favorites.push_back(other.favorites[at]);
}

const QList<Product> &PosCatalogState::items() const
{
    const Derived &d = *m_derived;
    if (d.items)
        return *d.items;
    if (!d.matches) {
        const QString needle = m_query.trimmed().toLower();
        std::vector<qsizetype> matches;
        for (qsizetype i = 0; i < m_catalog->products.size(); ++i)
            if (passes(i, needle))
                matches.push_back(i);
        d.matches = std::move(matches);
    }
    // Every product passes (browsing): the catalogue's own list serves, shared, not copied.
    if (d.matches->size() == std::size_t(m_catalog->products.size())) {
        d.items = m_catalog->products;
        return *d.items;
    }
    QList<Product> items;
    items.reserve(qsizetype(d.matches->size()));
    for (const qsizetype i : *d.matches)
        items.append(m_catalog->products[i]);
    d.items = std::move(items);
    return *d.items;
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
    // The catalogue may still be building on a worker: the screen, and this holder with it,
    // can be gone by the time it answers.
    const QPointer<PosCatalogCubit> self(this);
    CatalogStore &catalog = m_catalog;
    QList<Product> listed = co_await catalog.products(kAllProducts);
    if (!self)
        co_return;
    QList<json::object> categories = co_await catalog.categories();
    if (!self || isClosed())
        co_return;
    emit(PosCatalogState(std::move(listed), std::move(categories), state().category(), state().query(), &state()));
}

void PosCatalogCubit::setCategory(std::optional<CatalogKey> category)
{
    emit(state().withCategory(std::move(category)));
}

void PosCatalogCubit::setQuery(QString query)
{
    // The same search keeps its listing: made again, 100,000 products would be filtered anew
    // for a list that reads the same (the pane sets its search after every scan).
    if (query == state().query())
        return;
    emit(state().withQuery(std::move(query)));
}

void PosCatalogCubit::close()
{
    disconnect(m_listening);
    m_reload->stop();
    Cubit<PosCatalogState>::close();
}
