/*
 * Exercises the functions that turn JSON rows of stock levels, movements, expiring batches and
 * documents into the values shown on screen. Each test writes its rows as JSON, mostly in a table
 * of cases, and compares the fields of the result. The expiry test passes in its own current time,
 * so its outcome does not depend on the day it runs.
 */
#include "core/utils/fmt.h"
#include "features/inventory/data/stock_rows.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// U+200E, the invisible left-to-right mark. It goes before a minus so that the sign stays left of
// the digits in right-to-left text; texts with a plus carry none.
const QString kStockLrm = QString(QChar(0x200E));

json::object stockRow(const char *text)
{
    return Json::parseObject(QByteArray(text));
}

} // namespace

TEST(StockRows, LevelRowsTotalTheirVariantsAndStandOutAtTheReorderLevel)
{
    struct Case
    {
        const char *name;
        const char *row;
        // Specs are joined with " / " and put after the name and " - ", unless the name already
        // contains them: "Shirt Red / M" stays as it is. Without a product the title is empty.
        QString title;
        // The row's own quantity plus variants_quantity, but only when variants_count is above
        // zero: 4 + 6 = 10 with two variants, and 4 with none. Numbers may also arrive as text,
        // such as "5".
        double total;
        bool includesVariants;
        // True at or below the reorder level, so 5 against 5 is low. Stock of zero or less is low
        // whatever the level: 0 without one, and -2 even against -5. A positive quantity without a
        // level is not low.
        bool low;
    };
    const QList<Case> cases{
        {"variants added to the group's own stock",
         R"({"quantity":4,"variants_count":2,"variants_quantity":6,"product":{"name":"Shirt","reorder_level":3},"warehouse":{"name":"Main"}})",
         QStringLiteral("Shirt"), 10, true, false},
        {"variants quantity ignored without variants",
         R"({"quantity":4,"variants_count":0,"variants_quantity":6,"product":{"name":"Tea"}})", QStringLiteral("Tea"), 4,
         false, false},
        {"exactly at the reorder level", R"({"quantity":"5","product":{"name":"Tea","reorder_level":"5"}})",
         QStringLiteral("Tea"), 5, false, true},
        {"zero without a reorder level", R"({"quantity":0,"product":{"name":"Tea"}})", QStringLiteral("Tea"), 0, false,
         true},
        {"negative stock", R"({"quantity":-2,"product":{"name":"Tea","reorder_level":-5}})", QStringLiteral("Tea"), -2,
         false, true},
        {"specs added to a name without them",
         R"({"quantity":9,"product":{"name":"Shirt","specs":{"color":"Red","size":"M"}}})",
         QStringLiteral("Shirt - Red / M"), 9, false, false},
        {"a name already holding its specs",
         R"({"quantity":9,"product":{"name":"Shirt Red / M","specs":{"color":"Red","size":"M"}}})",
         QStringLiteral("Shirt Red / M"), 9, false, false},
        {"no product at all", R"({"quantity":1})", QString(), 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StockRows::Level level = StockRows::level(stockRow(c.row));
        EXPECT_EQ(level.title, c.title);
        EXPECT_DOUBLE_EQ(level.total, c.total);
        EXPECT_EQ(level.includesVariants, c.includesVariants);
        EXPECT_EQ(level.low, c.low);
    }
    // A row with neither product nor quantity still yields its warehouse name.
    EXPECT_EQ(StockRows::level(stockRow(R"({"warehouse":{"name":"Back"}})")).warehouse, QStringLiteral("Back"));
}

TEST(StockRows, MovementsSignTheirQuantityAndCountZeroAsIncoming)
{
    struct Case
    {
        double quantity;
        QString text;
        // Zero counts as incoming although its text has no sign, so the direction cannot be read
        // back from the text.
        bool incoming;
    };
    // The loop keeps this temporary list alive until it ends, so the reference to each case stays
    // valid.
    for (const Case &c : QList<Case>{{-3, kStockLrm + QStringLiteral("-3"), false},
                                     {5, QStringLiteral("+5"), true},
                                     {0, QStringLiteral("0"), true},
                                     {1.25, QStringLiteral("+1.25"), true}}) {
        SCOPED_TRACE(c.quantity);
        json::object row = stockRow(R"({"type":"sale","product":{"name":"Tea"},"warehouse":{"name":"Main"},
                                        "balance_after":7,"created_at":"2026-12-15 10:00:00"})");
        // The shared row leaves quantity out, and each case fills it in as a number.
        row["quantity"] = c.quantity;
        const StockRows::Movement movement = StockRows::movement(row);
        EXPECT_EQ(movement.quantityText, c.text);
        EXPECT_EQ(movement.incoming, c.incoming);
        EXPECT_EQ(movement.user, QString()) << "a missing user is empty";
        EXPECT_DOUBLE_EQ(movement.balanceAfter, 7);
    }
}

TEST(StockRows, DaysLeftAreCutTowardZeroAndTheLastWeekIsRed)
{
    // Noon gives the cases half days to cut: midnight on the 17th is 1.5 days away and becomes 1,
    // and midnight on the 14th is -1.5 and becomes -1, where rounding down would give -2.
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::LocalTime);
    struct Case
    {
        const char *name;
        QString expires;
        int days;
        // Seven days or fewer, including past dates, is red; eight is amber. An unreadable or
        // missing date counts as 0 days and so is red too.
        QColor tone;
    };
    const QColor amber(0xD9, 0x77, 0x06);
    const QColor red(0xDC, 0x26, 0x26);
    const QList<Case> cases{
        {"36 hours away", QStringLiteral("2026-12-17 00:00:00"), 1, red},
        {"36 hours past", QStringLiteral("2026-12-14 00:00:00"), -1, red},
        {"8 days away", QStringLiteral("2026-12-23 12:00:00"), 8, amber},
        {"7 days away", QStringLiteral("2026-12-22 12:00:00"), 7, red},
        {"expired 2 days ago", QStringLiteral("2026-12-13 12:00:00"), -2, red},
        {"unreadable", QStringLiteral("soon"), 0, red},
        {"missing", QString(), 0, red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json::object row;
        // The "missing" case leaves the key out altogether instead of sending an empty text.
        if (!c.expires.isEmpty())
            row["expires_at"] = Json::jstr(c.expires);
        const int days = StockRows::daysLeft(row, now);
        EXPECT_EQ(days, c.days);
        // The tone is taken from the computed days, not from c.days, so a wrong day count can fail
        // both checks.
        EXPECT_EQ(StockRows::expiryTone(days), c.tone);
    }
}

TEST(StockRows, DocumentsNameTheirDestinationOnlyWhenTheyHaveOne)
{
    const StockRows::Document transfer = StockRows::document(stockRow(
        R"({"type":"transfer","number":"00012","warehouse":{"name":"Main"},"to_warehouse":{"name":"Back"},"items_count":3})"));
    EXPECT_EQ(transfer.toWarehouse, QStringLiteral("Back"));
    EXPECT_EQ(transfer.itemsCount, 3);
    // The number is kept as text so that leading zeros survive; a numeric 7 in the row below
    // becomes "7".
    EXPECT_EQ(transfer.number, QStringLiteral("00012"));
    const StockRows::Document adjustment =
        StockRows::document(stockRow(R"({"type":"adjustment","number":7,"warehouse":{"name":"Main"},"to_warehouse":null})"));
    // A JSON null for to_warehouse gives no destination at all, not an empty name.
    EXPECT_FALSE(adjustment.toWarehouse);
    EXPECT_EQ(adjustment.number, QStringLiteral("7"));
}
