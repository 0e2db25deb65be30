#pragma once

#include "features/pos/data/cart_line.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppLocalizations;
class Session;

// One product that the cart holds more of than the cached stock of the warehouse.
struct StockShortage
{
    Product product;
    // All lines of the product together.
    double quantity = 0;
    // What the stock covers: the quantity less the shortage.
    double available = 0;
};

// The check just before a sale is submitted. The cart's own room keeps most carts within the
// stock; this catches what came in around it: a restored draft, a resumed held cart, a sync
// that lowered the stock, or several lines of one product (serial-tracked pieces each have
// their own line).
namespace StockCheck {

inline const QString kOversellPermission = QStringLiteral("sales.oversell");

// The products, in the order of their first line, whose lines together exceed the stock of the
// warehouse. Lines of one product are judged with the stock their top-most line carries.
// None without a warehouse.
QList<StockShortage> shortages(const QList<CartLine> &lines, std::optional<qint64> warehouseId);

// The question, an empty line, then "• name: quantity / Only n left" per product.
QString confirmMessage(const AppLocalizations &l10n, const QList<StockShortage> &shortages);
// "More than in stock: " and the names joined by an Arabic comma, in every language.
QString refusalText(const AppLocalizations &l10n, const QList<StockShortage> &shortages);

} // namespace StockCheck

// How the screen asks and tells: a confirmation in the danger style that answers whether the
// user confirmed (dismissing is declining), and an error toast.
struct StockPrompts
{
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)> confirm;
    std::function<void(QString text)> refuse;
};

// false: nothing is short, sell without oversell permission. true: lines are short and the
// user, who may oversell, confirmed. None: the sale stops (declined, or not allowed and told).
QCoro::Task<std::optional<bool>> confirmStock(QList<CartLine> lines, Session session, const AppLocalizations &l10n,
                                              StockPrompts prompts);
