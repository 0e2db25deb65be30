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

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kInventorySwap = 0xE8D4;      // swap horiz
constexpr char16_t kInventoryTune = 0xE429;      // tune
constexpr char16_t kInventoryChecklist = 0xE6B1; // checklist
constexpr char16_t kInventoryStock = 0xE1DB;     // storage
constexpr char16_t kInventoryUpDown = 0xE8D5;    // swap vert
constexpr char16_t kInventoryBusy = 0xE615;      // event busy
constexpr char16_t kInventoryDoc = 0xE873;       // description
constexpr int kInventoryTabMargin = 12;

QWidget *inventoryWithMargin(QWidget *body)
{
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(kInventoryTabMargin, kInventoryTabMargin, kInventoryTabMargin, kInventoryTabMargin);
    layout->addWidget(body);
    return frame;
}

} // namespace

InventoryPage::InventoryPage(ApiClient &client, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_clock(clock)
{
    setObjectName(QStringLiteral("InventoryPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void InventoryPage::showEvent(QShowEvent *event)
{
    // Built once the page stands in its window: the session and the language are then known.
    if (!m_tabs)
        build();
    QWidget::showEvent(event);
}

void InventoryPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && m_tabs)
        build();
    QWidget::changeEvent(event);
}

void InventoryPage::build()
{
    const Session session = sessionOf(this);
    const InventoryTexts t(l10nOf(this));
    DeskTabsPage::Params params;
    params.icon = AppIcons::warehouse;
    params.title = t.inventory();
    params.subtitle = QStringList{t.transferTitle(), t.adjustmentTitle(), t.countTitle()}.join(QStringLiteral(" \u2022 "));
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
    params.tabs = {
        {t.stockLevels(), kInventoryStock,
         inventoryWithMargin(new StockList(StockList::Kind::levels, m_client, m_clock))},
        {t.stockMovements(), kInventoryUpDown,
         inventoryWithMargin(new StockList(StockList::Kind::movements, m_client, m_clock))},
        {t.expiringBatches(), kInventoryBusy,
         inventoryWithMargin(new StockList(StockList::Kind::expiring, m_client, m_clock))},
        {t.stockDocuments(), kInventoryDoc,
         inventoryWithMargin(new StockList(StockList::Kind::documents, m_client, m_clock))},
    };
    if (m_tabs) {
        m_tabs->hide();
        m_tabs->deleteLater();
    }
    m_tabs = new DeskTabsPage(std::move(params));
    layout()->addWidget(m_tabs);
}
