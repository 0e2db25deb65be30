#pragma once

#include "features/pos/data/cart_line.h"

#include <QHash>
#include <QList>

#include <QCoroTask>

class CatalogStore;

// The catalogue's current product for each product of the lines (variants included), with its
// stock merged, as a resumed held cart needs them: a bare stored record carries no stock and
// would leave the resumed lines at zero room. Products the catalogue no longer offers are left
// out, so their lines come back as they were parked. Fails with what reading the catalogue
// throws.
QCoro::Task<QHash<qint64, Product>> freshProducts(CatalogStore &catalog, QList<CartLine> lines);
