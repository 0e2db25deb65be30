#pragma once

#include "core/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QString>

// How the inventory lists read the service's rows: which numbers and names a row shows and
// when it must stand out. Widgets only lay these out.
namespace StockRows {

struct Level
{
    QString title;
    QString warehouse;
    bool includesVariants = false;
    double total = 0;
    // At or below the reorder level (0 when the product names none), negative stock included.
    bool low = false;
};
Level level(const json::object &row);

struct Movement
{
    QString product;
    QString type; // the movement type's key
    QString warehouse;
    QString user;
    std::optional<QString> createdAt;
    double quantity = 0;
    double balanceAfter = 0;
    bool incoming = true; // 0 counts as incoming
    // "+5", "0", or the minus form with its direction mark.
    QString quantityText;
};
Movement movement(const json::object &row);

// Whole days from `now` to the batch's expiry, cut toward zero; 0 when the date is missing or
// unreadable.
int daysLeft(const json::object &row, const QDateTime &now);
// Amber while more than a week is left, red from seven days on (expired batches included).
QColor expiryTone(int daysLeft);

struct Document
{
    QString type;
    QString number;
    QString warehouse;
    std::optional<QString> toWarehouse;
    QString user;
    std::optional<QString> createdAt;
    qint64 itemsCount = 0;
};
Document document(const json::object &row);

} // namespace StockRows
