/*
 * Builds the tabbed money screen from what the session's permissions allow. build() reads the
 * session, collects the heading, the action buttons and the tabs in one DeskTabsPage::Params, and
 * hands that bundle to a DeskTabsPage that becomes the content. FinanceAccess decides which
 * buttons and tabs exist and how the tabs are ordered; the code here maps those answers to
 * widgets. The buttons open their sheets as detached tasks, with the page as context.
 */
#include "features/finance/ui/finance_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/script_name.h"
#include "features/finance/data/finance_rules.h"
#include "features/finance/texts.h"
#include "features/finance/ui/accounts_tab.h"
#include "features/finance/ui/expense_sheet.h"
#include "features/finance/ui/finance_lists.h"
#include "features/finance/ui/transfer_sheet.h"

#include <QPushButton>

namespace {

// Glyph codes for AppIcons::icon and the tab entries. They lie in Unicode's private use area, so
// they have a meaning only together with the icon font. The wallet serves the page and the cash
// box tab, the receipt the expense button and the expenses tab.
constexpr char16_t kFinanceWallet = 0xE850;
constexpr char16_t kFinanceSwap = 0xE8D4;
constexpr char16_t kFinancePayments = 0xEF63;
constexpr char16_t kFinanceReceipt = 0xE8B0;
constexpr char16_t kFinanceClock = 0xE8B5;
constexpr char16_t kFinanceBook = 0xEA19;  // menu book
constexpr char16_t kFinanceTree = 0xE97A;  // account tree

} // namespace

// Creates no tabs yet: tabs() returns null until build() has run. The client is held by reference
// and the clock by plain pointer, so the page owns neither and both must outlive it.
FinancePage::FinancePage(ApiClient &client, Clock *clock, QWidget *parent)
    : BuiltWhenShown(parent), m_client(client), m_clock(clock)
{
    setObjectName(QStringLiteral("financePage"));
}

void FinancePage::build()
{
    const Session session = sessionOf(this);
    const FinanceTexts texts(l10nOf(this));
    DeskTabsPage::Params params;
    params.icon = kFinanceWallet;
    params.title = texts.title();
    params.subtitle = QStringList{texts.cashBoxes(), texts.expenses(), texts.journal()}.join(QStringLiteral(" \u2022 "));
    if (FinanceAccess::canTransfer(session)) {
        auto *transfer = new QPushButton(AppIcons::icon(kFinanceSwap, AppColors::brand), texts.transferBetweenBoxes());
        ScriptName::set(transfer, QStringLiteral("transfer"));
        AppButtons::secondary(transfer);
        connect(transfer, &QPushButton::clicked, this, [this] { Uncaught::detach(showTransferSheet(this)); });
        params.actions.append(transfer);
    }
    if (FinanceAccess::canAddExpense(session)) {
        auto *expense = new QPushButton(AppIcons::icon(kFinanceReceipt, AppColors::white), texts.newExpense());
        ScriptName::set(expense, QStringLiteral("newExpense"));
        AppButtons::confirm(expense);
        connect(expense, &QPushButton::clicked, this, [this] { Uncaught::detach(showExpenseSheet(this)); });
        params.actions.append(expense);
    }
    // Tabs appear in the order tabsFor() lists them. The switch has no default, so a new Tab value
    // adds nothing to the page until it gets its own case here.
    for (const FinanceAccess::Tab tab : FinanceAccess::tabsFor(session)) {
        switch (tab) {
        case FinanceAccess::Tab::cashBoxes:
            // AccountsTab serves two tabs: the flag is true here for the cash boxes and false
            // below for the chart of accounts.
            params.tabs.append({texts.cashBoxes(), kFinanceWallet, DeskTabsPage::padded(new AccountsTab(m_client, true))});
            break;
        case FinanceAccess::Tab::payments:
            params.tabs.append({texts.payments(), kFinancePayments,
                                DeskTabsPage::padded(new FinanceList(FinanceList::Kind::payments, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::expenses:
            params.tabs.append({texts.expenses(), kFinanceReceipt,
                                DeskTabsPage::padded(new FinanceList(FinanceList::Kind::expenses, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::shifts:
            params.tabs.append({texts.shifts(), kFinanceClock,
                                DeskTabsPage::padded(new FinanceList(FinanceList::Kind::shifts, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::journal:
            params.tabs.append({texts.journal(), kFinanceBook,
                                DeskTabsPage::padded(new FinanceList(FinanceList::Kind::journal, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::chart:
            params.tabs.append({texts.chartOfAccounts(), kFinanceTree, DeskTabsPage::padded(new AccountsTab(m_client, false))});
            break;
        }
    }
    // params is moved away here, so buttons and tabs must be appended before this line.
    m_tabs = new DeskTabsPage(std::move(params));
    setContent(m_tabs);
}
