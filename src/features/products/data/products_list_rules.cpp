/*
 * Turns choices made in the product list into filter maps and works out the figures for a product:
 * stock, margin and an Excel row. The functions keep no state and do not call one another;
 * sortFilters() splits the "field:direction" texts that sortValues() lists.
 */
#include "features/products/data/products_list_rules.h"

#include "core/utils/fmt.h"

namespace ProductsListRules {

json::object segmentFilters(const QString &segment)
{
    json::object filters;
    // All three keys are always set, null when not chosen, so a map laid over earlier filters also
    // replaces another segment's choice.
    filters["low_stock"] = segment == QLatin1String(kLowStock) ? json::value(true) : json::value(nullptr);
    filters["favorites"] = segment == QLatin1String(kFavorites) ? json::value(true) : json::value(nullptr);
    filters["is_active"] = segment == QLatin1String(kInactive) ? json::value(false) : json::value(nullptr);
    return filters;
}

json::object sortFilters(const QString &value)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    json::object filters;
    // "sell_price:desc" gives sell_price and desc; "name" without a colon sorts ascending.
    filters["sort"] = Json::jval(colon < 0 ? value : value.left(colon));
    filters["dir"] = Json::jval(colon < 0 ? QStringLiteral("asc") : value.mid(colon + 1));
    return filters;
}

QStringList sortValues()
{
    return {QStringLiteral("name:asc"), QStringLiteral("sell_price:desc"), QStringLiteral("sell_price:asc"),
            QStringLiteral("created_at:desc"), QStringLiteral("created_at:asc")};
}

StockFigure stockFigure(const Product &product, const QList<qint64> &branchWarehouses)
{
    StockFigure figure;
    // A group is never infinite, since its stock is counted from its variants.
    if (!product.trackStock() && !product.isGroup()) {
        figure.infinite = true;
        return figure;
    }
    if (product.isGroup()) {
        for (const Product &variant : product.variants())
            figure.quantity += variant.stockInBranch(branchWarehouses);
    } else {
        figure.quantity = product.stockInBranch(branchWarehouses);
    }
    // Reaching the level is enough: 5 left at a level of 5 is low.
    figure.low = figure.quantity <= product.value(ProductKey::reorderLevel).toDouble();
    return figure;
}

std::optional<double> marginPercent(const Product &product)
{
    const double sell = product.value(ProductKey::sellPrice).toDouble();
    // Keeps the division below from zero. The margin is a share of the selling price: sell 10,
    // cost 8 gives 20, cost 12 gives -20.
    if (sell <= 0)
        return std::nullopt;
    const double cost = product.value(ProductKey::costPrice).toDouble();
    return (sell - cost) / sell * 100;
}

ExcelRow exportRow(const Product &product)
{
    const auto money = [&](std::string_view key) -> ExcelValue { return ExcelMoney{product.value(key).toDouble()}; };
    ExcelRow row;
    row.emplace_back(product.displayName());
    row.emplace_back(product.barcodes().isEmpty() ? QString() : Json::text(product.barcodes().first(), "barcode"));
    row.emplace_back(product.sku().value_or(QString()));
    // Two blank cells hold their columns, as cells are placed by order alone.
    row.emplace_back(QString());
    row.emplace_back(QString());
    row.push_back(money("cost_price"));
    row.push_back(money("sell_price"));
    if (product.wholesalePrice())
        row.push_back(money("wholesale_price"));
    else
        row.emplace_back(std::monostate());
    row.push_back(ExcelQuantity{product.value(ProductKey::reorderLevel).toDouble()});
    // Sums every stock entry, not just one branch's warehouses as stockFigure() does.
    double quantity = 0;
    for (const auto &entry : product.stock())
        quantity += Fmt::toDouble(entry.value());
    row.emplace_back(ExcelQuantity{quantity});
    return row;
}

} // namespace ProductsListRules
