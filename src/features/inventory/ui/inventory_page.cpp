/*
 * Builds the stock section on its first showing: a header with buttons for new documents and four
 * tabs, each holding its own StockList on the shared client and clock. The session decides which
 * buttons exist, and a button only pushes the document route with its type in the query.
 * Everything is gathered in one params object first, because the tabs page takes it whole when it
 * is constructed.
 */
#include "features/inventory/ui/inventory_page.h"

#include "core/auth/session.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "features/inventory/texts.h"
#include "features/inventory/ui/stock_lists.h"

#include <QPushButton>

namespace {

// Private-use code points, which mean something only in the icon font; each must fit a single
// char16_t.
constexpr char16_t kInventorySwap = 0xE8D4;      // swap horiz
constexpr char16_t kInventoryTune = 0xE429;      // tune
constexpr char16_t kInventoryChecklist = 0xE6B1; // checklist
constexpr char16_t kInventoryStock = 0xE1DB;     // storage
constexpr char16_t kInventoryUpDown = 0xE8D5;    // swap vert
constexpr char16_t kInventoryBusy = 0xE615;      // event busy
constexpr char16_t kInventoryDoc = 0xE873;       // description

} // namespace

InventoryPage::InventoryPage(ApiClient &client, Clock *clock, QWidget *parent)
    : BuiltWhenShown(parent), m_client(client), m_clock(clock)
{
    setObjectName(QStringLiteral("InventoryPage"));
}

void InventoryPage::build()
{
    const Session session = sessionOf(this);
    const InventoryTexts t(l10nOf(this));
    DeskTabsPage::Params params;
    params.icon = AppIcons::warehouse;
    params.title = t.inventory();
    params.subtitle = QStringList{t.transferTitle(), t.adjustmentTitle(), t.countTitle()}.join(QStringLiteral(" \u2022 "));
    // Returns a click handler for one document type. The handler keeps the bare pointer, so pass
    // string literals only, which live as long as the program. The type must be a word
    // StockDocument knows: any other opens an adjustment.
    const auto open = [this](const char *type) {
        return [this, type] {
            Nav::push(this, Paths::of(Paths::kStockDocument) + QStringLiteral("?type=") + QLatin1String(type));
        };
    };
    if (session.can(QStringLiteral("inventory.transfer"))) {
        auto *transfer = new QPushButton(AppIcons::icon(kInventorySwap, AppColors::brand), t.transferTitle());
        ScriptName::set(transfer, QStringLiteral("newTransfer"));
        AppButtons::secondary(transfer);
        connect(transfer, &QPushButton::clicked, this, open("transfer"));
        params.actions.append(transfer);
    }
    // One permission covers both buttons: a count, like an adjustment, changes the stock of a
    // single warehouse, while a transfer has its own permission above.
    if (session.can(QStringLiteral("inventory.adjust"))) {
        auto *adjust = new QPushButton(AppIcons::icon(kInventoryTune, AppColors::brand), t.adjustmentTitle());
        ScriptName::set(adjust, QStringLiteral("newAdjustment"));
        AppButtons::secondary(adjust);
        connect(adjust, &QPushButton::clicked, this, open("adjustment"));
        params.actions.append(adjust);
        auto *count = new QPushButton(AppIcons::icon(kInventoryChecklist, AppColors::white), t.countTitle());
        ScriptName::set(count, QStringLiteral("newCount"));
        AppButtons::confirm(count);
        connect(count, &QPushButton::clicked, this, open("count"));
        params.actions.append(count);
    }
    // The order here is the order of the tabs. All four lists are created now, not when their tab
    // is opened.
    params.tabs = {
        {t.stockLevels(), kInventoryStock,
         DeskTabsPage::padded(new StockList(StockList::Kind::levels, m_client, m_clock))},
        {t.stockMovements(), kInventoryUpDown,
         DeskTabsPage::padded(new StockList(StockList::Kind::movements, m_client, m_clock))},
        {t.expiringBatches(), kInventoryBusy,
         DeskTabsPage::padded(new StockList(StockList::Kind::expiring, m_client, m_clock))},
        {t.stockDocuments(), kInventoryDoc,
         DeskTabsPage::padded(new StockList(StockList::Kind::documents, m_client, m_clock))},
    };
    // The params are moved from here on, so actions and tabs must be complete before this line;
    // tabs() returns null until it has run.
    m_tabs = new DeskTabsPage(std::move(params));
    setContent(m_tabs);
}
