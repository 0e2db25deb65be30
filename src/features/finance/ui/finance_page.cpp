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

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kFinanceWallet = 0xE850;
constexpr char16_t kFinanceSwap = 0xE8D4;
constexpr char16_t kFinancePayments = 0xEF63;
constexpr char16_t kFinanceReceipt = 0xE8B0;
constexpr char16_t kFinanceClock = 0xE8B5;
constexpr char16_t kFinanceBook = 0xEA19;  // menu book
constexpr char16_t kFinanceTree = 0xE97A;  // account tree
constexpr int kFinanceTabMargin = 12;

QWidget *withMargin(QWidget *body)
{
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(kFinanceTabMargin, kFinanceTabMargin, kFinanceTabMargin, kFinanceTabMargin);
    layout->addWidget(body);
    return frame;
}

} // namespace

FinancePage::FinancePage(ApiClient &client, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_clock(clock)
{
    setObjectName(QStringLiteral("financePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void FinancePage::showEvent(QShowEvent *event)
{
    // Built once the page stands in its window: the session and the language are then known.
    if (!m_tabs)
        build();
    QWidget::showEvent(event);
}

void FinancePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange && m_tabs)
        build();
    QWidget::changeEvent(event);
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
    for (const FinanceAccess::Tab tab : FinanceAccess::tabsFor(session)) {
        switch (tab) {
        case FinanceAccess::Tab::cashBoxes:
            params.tabs.append({texts.cashBoxes(), kFinanceWallet, withMargin(new AccountsTab(m_client, true))});
            break;
        case FinanceAccess::Tab::payments:
            params.tabs.append({texts.payments(), kFinancePayments,
                                withMargin(new FinanceList(FinanceList::Kind::payments, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::expenses:
            params.tabs.append({texts.expenses(), kFinanceReceipt,
                                withMargin(new FinanceList(FinanceList::Kind::expenses, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::shifts:
            params.tabs.append({texts.shifts(), kFinanceClock,
                                withMargin(new FinanceList(FinanceList::Kind::shifts, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::journal:
            params.tabs.append({texts.journal(), kFinanceBook,
                                withMargin(new FinanceList(FinanceList::Kind::journal, m_client, m_clock))});
            break;
        case FinanceAccess::Tab::chart:
            params.tabs.append({texts.chartOfAccounts(), kFinanceTree, withMargin(new AccountsTab(m_client, false))});
            break;
        }
    }
    if (m_tabs) {
        m_tabs->hide();
        m_tabs->deleteLater();
    }
    m_tabs = new DeskTabsPage(std::move(params));
    layout()->addWidget(m_tabs);
}
