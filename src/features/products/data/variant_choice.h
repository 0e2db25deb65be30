#pragma once

#include "features/products/data/product.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A variant and how many of it were chosen.
using VariantPick = std::pair<Product, double>;

// Variants that carry exactly two options, laid out as a colour-by-size table: colours as rows.
// Empty (no rows) for any other number of options, which then show as a flowing list.
struct VariantAxes
{
    QStringList rows;
    QStringList columns;
    // By `key` (row value, "|", column value); a later variant of the same pair wins.
    QHash<QString, Product> cells;

    bool isEmpty() const { return rows.isEmpty(); }
    static QString key(const QString &row, const QString &column);
    static VariantAxes of(const QList<Product> &variants);
};

namespace VariantChoice {

// The stock left of a variant: in the warehouse when one is given, else over all; less what the
// cart holds at the till, plus it on a purchase.
double left(const Product &variant, const QHash<qint64, double> &inCart, std::optional<qint64> warehouseId,
            bool purchase);
// Nothing left to sell of a variant that tracks stock and may not go below zero; never on a purchase.
bool soldOut(const Product &variant, double left, bool purchase);
// What the purchase dialog confirms: every variant with a readable quantity above 0, in order.
QList<VariantPick> purchasePicks(const QList<Product> &variants, const QHash<qint64, QString> &typed);

// The dialog's proportions for `cells` across (the grid's columns, or the variants).
struct Size
{
    int contentWidth = 0;
    qreal cellWidth = 0;
};
Size sizeFor(bool grid, int cells, int screenWidth);

} // namespace VariantChoice
