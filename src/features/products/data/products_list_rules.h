#pragma once

#include "core/files/excel_io.h"
#include "core/utils/json.h"
#include "features/products/data/product.h"

#include <QList>
#include <QString>

#include <optional>

// What the products list, its panel and its menu work out from products, without widgets.
namespace ProductsListRules {

// The list's segments, by their keys.
inline constexpr auto kAll = "all";
inline constexpr auto kLowStock = "low_stock";
inline constexpr auto kFavorites = "favorites";
inline constexpr auto kInactive = "inactive";

// The three filters a segment stands for, set or removed (null) together.
json::object segmentFilters(const QString &segment);
// "name:asc" and the like: the "sort" and "dir" filters, set together.
json::object sortFilters(const QString &value);
// The sort menu's values, in the menu's order.
QStringList sortValues();

// A row's stock cell: infinite for what keeps no stock, else the quantity in the branch (a
// group's is its variants' sum) and whether it is at or below the reorder level.
struct StockFigure
{
    bool infinite = false;
    double quantity = 0;
    bool low = false;
};
StockFigure stockFigure(const Product &product, const QList<qint64> &branchWarehouses);

// The margin in percent of the selling price; none at a selling price of 0 or less.
std::optional<double> marginPercent(const Product &product);

// The ten values of an exported row, in the template's column order.
ExcelRow exportRow(const Product &product);

} // namespace ProductsListRules
