/*
 * Turns the service's JSON rows into plain structs for the inventory lists, and works out the days
 * left and the colour of an expiring batch. The functions read only their arguments and keep no
 * state, so they can be called in any order. Names of nested warehouses, products and users come
 * through one helper, optional texts through another.
 */
#include "features/inventory/data/stock_rows.h"

#include "core/auth/session.h"
#include "core/utils/fmt.h"
#include "features/products/data/product.h"

#include <cmath>

namespace {

QString stockRowsName(const json::object &row, std::string_view key)
{
    return Json::text(asMap(row.if_contains(key)), "name");
}

// A text that comes out empty becomes nullopt, so callers test for presence instead of comparing
// with an empty string.
std::optional<QString> stockRowsText(const json::object &row, std::string_view key)
{
    const QString text = Json::text(row, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

namespace StockRows {

Level level(const json::object &row)
{
    const json::object product = asMap(row.if_contains("product"));
    Level out;
    out.title = Product(product).displayName();
    out.warehouse = stockRowsName(row, "warehouse");
    out.includesVariants = Fmt::toInt(row.if_contains("variants_count")) > 0;
    out.total = Fmt::toDouble(row.if_contains("quantity"));
    // With variants, their stock is added to the product's own: quantity 2 and variants_quantity 9
    // give 11, which a reorder level of 10 leaves unmarked and one of 11 marks low.
    if (out.includesVariants)
        out.total += Fmt::toDouble(row.if_contains("variants_quantity"));
    const double reorder = Fmt::toDouble(product.if_contains("reorder_level"));
    out.low = !(out.total >= 0 && out.total > reorder);
    return out;
}

Movement movement(const json::object &row)
{
    Movement out;
    out.product = stockRowsName(row, "product");
    out.type = Json::text(row, "type");
    out.warehouse = stockRowsName(row, "warehouse");
    out.user = stockRowsName(row, "user");
    out.createdAt = stockRowsText(row, "created_at");
    out.quantity = Fmt::toDouble(row.if_contains("quantity"));
    out.balanceAfter = Fmt::toDouble(row.if_contains("balance_after"));
    out.incoming = out.quantity >= 0;
    out.quantityText = (out.quantity > 0 ? QStringLiteral("+") : QString()) + Fmt::qty(out.quantity);
    return out;
}

int daysLeft(const json::object &row, const QDateTime &now)
{
    const std::optional<QDateTime> expires = Fmt::parse(stockRowsText(row, "expires_at"));
    if (!expires || !expires->isValid())
        return 0;
    const double seconds = double(now.secsTo(*expires));
    // 36 hours ahead gives 1 and 12 hours past gives 0; 7 days and 23 hours gives 7, which
    // expiryTone() already shows red.
    return int(std::trunc(seconds / 86400.0));
}

QColor expiryTone(int daysLeft)
{
    return daysLeft > 7 ? QColor(0xD9, 0x77, 0x06) : QColor(0xDC, 0x26, 0x26);
}

Document document(const json::object &row)
{
    Document out;
    out.type = Json::text(row, "type");
    out.number = Json::text(row, "number");
    out.warehouse = stockRowsName(row, "warehouse");
    // Stays unset unless the row holds an object here, so a row without a destination differs from
    // one whose name is empty.
    if (const json::value *to = row.if_contains("to_warehouse"); to && to->is_object())
        out.toWarehouse = stockRowsName(row, "to_warehouse");
    out.user = stockRowsName(row, "user");
    out.createdAt = stockRowsText(row, "created_at");
    out.itemsCount = Fmt::toInt(row.if_contains("items_count"));
    return out;
}

} // namespace StockRows
