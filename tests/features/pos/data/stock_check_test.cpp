/*
 * Checks what happens when a cart asks for more than the shelf holds. Small builders turn JSON
 * into products, cart lines and a cashier's session, and Screen plays the part of the user
 * interface. The tests await confirmStock and read its optional answer: false when nothing is
 * short, true when the cashier confirmed a short sale, and nullopt when the sale must stop.
 * StockCheck::shortages is also called directly where the added-up numbers matter.
 */
#include "features/pos/data/stock_check.h"

#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// Stock is keyed by warehouse "1", the id cashier() gives its default warehouse and the tests pass
// to shortages(). Entries of extra are written last, so they can replace the basic ones.
Product shelf(qint64 id, const char *name, double stock, json::object extra = {})
{
    json::object map{{"id", id}, {"name", name}, {"stock", json::object{{"1", stock}}}};
    for (const auto &entry : extra)
        map[entry.key()] = entry.value();
    return Product(std::move(map));
}

CartLine lineOf(const Product &product, double quantity)
{
    return CartLine(product, {.quantity = quantity, .unitPrice = 10});
}

Session cashier(bool mayOversell, bool withWarehouse = true)
{
    // The permission decides between a dialog the cashier may confirm and a toast that ends the
    // sale.
    json::object data{{"current_branch_id", 1},
                      {"permissions", mayOversell ? json::array{"sales.oversell"} : json::array{}}};
    if (withWarehouse)
        data["warehouses"] = json::array{json::object{{"id", 1}, {"branch_id", 1}, {"is_default", true}}};
    return Session(std::move(data));
}

const AppLocalizations &english()
{
    return AppLocalizations::forLocale(QLocale(QStringLiteral("en")));
}

// Records what the screen was asked to show and answers the dialog as told.
struct Screen
{
    bool confirms = true;
    QStringList dialogs;
    QStringList toasts;

    // Both callbacks write through this, so the Screen has to outlive the awaited task, and
    // changing confirms also affects later calls.
    StockPrompts prompts()
    {
        return {[this](QString title, QString message, QString confirm) -> QCoro::Task<bool> {
                    dialogs << title + QLatin1Char('|') + message + QLatin1Char('|') + confirm;
                    co_return confirms;
                },
                [this](QString text) { toasts << text; }};
    }
};

} // namespace

TEST(StockCheck, NothingShortGoesOnWithoutAsking)
{
    // Tea asks for exactly what is there, 5 of 5, which is not short. The other three exceed a
    // stock of 0 but are exempt: a service, a product allowed below zero and one whose stock is
    // not tracked.
    const QList<CartLine> lines{lineOf(shelf(1, "Tea", 5), 5),
                                lineOf(shelf(2, "Repair", 0, {{"type", "service"}}), 3),
                                lineOf(shelf(3, "Ice", 0, {{"allow_negative", true}}), 2),
                                lineOf(shelf(4, "Bag", 0, {{"track_stock", false}}), 9)};
    Screen screen;
    EXPECT_EQ(await(confirmStock(lines, cashier(true), english(), screen.prompts())), std::optional<bool>(false));
    EXPECT_TRUE(screen.dialogs.isEmpty());
    EXPECT_TRUE(screen.toasts.isEmpty());

    const QList<CartLine> shortLines{lineOf(shelf(1, "Tea", 1), 5)};
    EXPECT_EQ(await(confirmStock(shortLines, cashier(false, false), english(), screen.prompts())),
              std::optional<bool>(false))
        << "a session without a default warehouse finds nothing short";
}

TEST(StockCheck, LinesOfOneProductAreAddedUp)
{
    // Two serial-tracked phones on two lines, one on the shelf: each line alone fits.
    const Product phone = shelf(7, "Phone", 1, {{"track_serials", true}});
    const QList<CartLine> lines{lineOf(phone, 1), lineOf(shelf(1, "Tea", 9), 2), lineOf(phone, 1)};
    // The phone lines add up to 2 against 1 on the shelf, giving one entry; Tea at 2 of 9 is left
    // out.
    const QList<StockShortage> shortages = StockCheck::shortages(lines, 1);
    ASSERT_EQ(shortages.size(), 1);
    EXPECT_EQ(shortages[0].product.id(), 7);
    EXPECT_EQ(shortages[0].quantity, 2);
    EXPECT_EQ(shortages[0].available, 1);
}

TEST(StockCheck, PermittedUserConfirmsWithTheShortRows)
{
    // Salt, 1 of 8, must not appear in the dialog, while Tea keeps its fraction, 3.4.
    const QList<CartLine> lines{lineOf(shelf(1, "Tea", 3.4), 5), lineOf(shelf(2, "Sugar", 0), 2),
                                lineOf(shelf(3, "Salt", 8), 1)};
    Screen screen;
    EXPECT_EQ(await(confirmStock(lines, cashier(true), english(), screen.prompts())), std::optional<bool>(true));
    ASSERT_EQ(screen.dialogs.size(), 1);
    EXPECT_EQ(screen.dialogs[0], "More than in stock|These items exceed what is left in stock. Continue the sale anyway?"
                                 "\n\n• Tea: 5 / Only 3.4 left\n• Sugar: 2 / Only 0 left|Continue sale");

    screen.confirms = false;
    EXPECT_EQ(await(confirmStock(lines, cashier(true), english(), screen.prompts())), std::nullopt)
        << "declining stops the sale";
}

TEST(StockCheck, UserWithoutPermissionIsToldAndTheSaleStops)
{
    const QList<CartLine> lines{lineOf(shelf(1, "Tea", 3), 5), lineOf(shelf(2, "Sugar", 0), 2)};
    Screen screen;
    EXPECT_EQ(await(confirmStock(lines, cashier(false), english(), screen.prompts())), std::nullopt);
    EXPECT_TRUE(screen.dialogs.isEmpty());
    // One toast names both products, joined by the Arabic comma in English too.
    EXPECT_EQ(screen.toasts, QStringList{QStringLiteral("More than in stock: Tea، Sugar")});

    const AppLocalizations &arabic = AppLocalizations::forLocale(QLocale(QStringLiteral("ar")));
    EXPECT_EQ(StockCheck::refusalText(arabic, StockCheck::shortages(lines, 1)),
              QStringLiteral("كميات أكتر من المتاح: Tea، Sugar"));
}
