/*
 * Gathers the lines' distinct product ids, then walks the catalogue's browsable products once and
 * copies out the first match for each id.
 */
#include "features/pos/data/fresh_products.h"

#include "features/products/data/catalog_store.h"

#include <QSet>

QCoro::Task<QHash<qint64, Product>> freshProducts(CatalogStore &catalog, QList<CartLine> lines)
{
    QSet<qint64> wanted;
    for (const CartLine &line : lines)
        wanted.insert(line.productId());
    QHash<qint64, Product> found;
    // Holding the shared pointer keeps the index alive throughout the walk.
    const std::shared_ptr<const CatalogIndex> index = co_await catalog.index();
    const auto take = [&](const Product &product) {
        const qint64 id = product.id();
        if (wanted.contains(id) && !found.contains(id))
            found.insert(id, product);
    };
    for (const Product &product : index->browsable()) {
        take(product);
        // A group's variants carry their own stock inside the group's map.
        if (product.isGroup())
            for (const Product &variant : product.variants())
                take(variant);
        // Only wanted ids enter found, so equal sizes mean none is left to find; without lines the
        // walk ends after one product.
        if (found.size() == wanted.size())
            break;
    }
    co_return found;
}
