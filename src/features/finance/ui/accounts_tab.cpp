/*
 * Fetches accounts in one request and draws them as a scrolling column of cards. load() leaves its
 * outcome in m_accounts or m_failure and calls render(), which rebuilds the content from those
 * two: a failure comes first, then the loading view while nothing has arrived, then the rows. The
 * first load, the return into sight, the pull, the retry and a newly made account all go through
 * load(), so no other method changes that state.
 */
#include "features/finance/ui/accounts_tab.h"

#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/error_state.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/lists/pull_to_refresh.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/skeleton_rows.h"
#include "features/finance/data/finance_rules.h"
#include "features/finance/texts.h"
#include "features/finance/ui/account_form.h"
#include "core/widgets/finance_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr char16_t kCashBoxIcon = 0xE850;   // wallet
constexpr char16_t kFolderOpenIcon = 0xE2C8;
} // namespace

AccountsTab::AccountsTab(ApiClient &client, bool cashOnly, QWidget *parent)
    : QWidget(parent), m_client(client), m_cashOnly(cashOnly), m_holder(new QWidget)
{
    setObjectName(cashOnly ? QStringLiteral("cashBoxesTab") : QStringLiteral("chartTab"));
    m_holderLayout = new QVBoxLayout(m_holder);
    m_holderLayout->setContentsMargins(0, 0, 0, 0);
    m_onShown = new OnShown(m_holder, [this] { Uncaught::detach(load()); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_onShown);
    // Drawn before the request starts: m_accounts is still empty, so this first pass puts up the
    // loading view. It needs m_holderLayout, made above.
    render();
    Uncaught::detach(load());
}

QCoro::Task<> AccountsTab::load()
{
    // The tab may be destroyed while the request runs, so nothing after the await touches a member
    // before self is checked.
    QPointer<AccountsTab> self(this);
    json::object query;
    if (m_cashOnly)
        query[AccountKeys::kCashOnly] = true;
    std::optional<json::object> reply;
    std::exception_ptr failure;
    try {
        QCoro::Task<json::object> loading = m_client.get(QString::fromLatin1(FinancePaths::kAccounts), std::move(query));
        reply = co_await std::move(loading);
    } catch (...) {
        // The exception is kept rather than handled here, so that success and failure meet in the
        // one render() below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A success clears an earlier failure. A failure leaves m_accounts alone, so accounts() still
    // gives the last good list while the error is on screen.
    if (reply) {
        self->m_accounts = Accounts::fromReply(*reply);
        self->m_failure = nullptr;
    } else {
        self->m_failure = failure;
    }
    self->render();
}

// In the chart a root account gets 16 and a child 36; among the cash boxes each row gets 16, child
// or not.
int AccountsTab::indentOf(const json::object &account) const
{
    return !m_cashOnly && !Accounts::isRoot(account) ? kChildIndent : kRowIndent;
}

void AccountsTab::render()
{
    // The old content is hidden at once, so it does not show beside the new one, and deleted
    // later, so a handler of one of its own widgets that is still running can finish.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    if (m_failure) {
        m_content = new ErrorState(m_failure, [this] { Uncaught::detach(load()); });
    } else if (!m_accounts) {
        m_content = new LoadingView;
    } else {
        const FinanceTexts texts(l10nOf(this));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("accountsList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        ScrollBars::slim(scroll);
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        // Only the chart offers the button, and only to a user with the accounts.manage
        // permission.
        if (!m_cashOnly && can(this, QStringLiteral("accounts.manage"))) {
            auto *button = new QPushButton(AppIcons::icon(AppIcons::add, AppColors::brand), texts.newAccount());
            button->setObjectName(QStringLiteral("newAccount"));
            AppButtons::secondary(button);
            connect(button, &QPushButton::clicked, this, [this] { Uncaught::detach(addAccount()); });
            auto *start = new QHBoxLayout;
            start->addWidget(button);
            start->addStretch(1);
            column->addLayout(start);
        }
        const QStringList types = Accounts::types();
        const QList<QString> typeLabels{texts.typeAsset(), texts.typeLiability(), texts.typeEquity(),
                                        texts.typeRevenue(), texts.typeExpense()};
        for (const json::object &account : *m_accounts) {
            const bool cash = Json::flag(account, AccountKeys::kIsCash);
            FinanceCard::Params card;
            card.icon = cash ? kCashBoxIcon : kFolderOpenIcon;
            card.iconColor = cash ? AppColors::brand : AppColors::faint;
            card.title = Json::text(account, AccountKeys::kCode) + QStringLiteral(" - ") + Json::text(account, AccountKeys::kName);
            card.titleWeight = Accounts::isRoot(account) ? 700 : 600;
            if (!m_cashOnly) {
                // typeLabels follows the order of Accounts::types(). A type not in that list gives
                // -1, and the card gets an empty subtitle instead of a read outside the labels.
                const qsizetype at = types.indexOf(Json::text(account, AccountKeys::kType));
                card.subtitle = {at >= 0 ? typeLabels[at] : QString()};
            }
            card.trailing = FinanceCard::figure(Fmt::money(Accounts::balanceOf(account)), AppColors::text);
            card.indent = indentOf(account);
            QWidget *row = FinanceCard::make(card);
            row->setObjectName(QStringLiteral("account:") + Json::text(account, AccountKeys::kId));
            column->addWidget(row);
        }
        // The stretch takes the spare height, so a few cards stay together at the top.
        column->addStretch(1);
        scroll->setWidget(list);
        new PullToRefresh(scroll, [this] { Uncaught::detach(load()); });
        m_content = scroll;
    }
    m_holderLayout->addWidget(m_content);
}

QCoro::Task<> AccountsTab::addAccount()
{
    QPointer<AccountsTab> self(this);
    // The button that leads here is drawn only once accounts have arrived, so the empty list is
    // just a fallback.
    QCoro::Task<std::optional<json::object>> form = showAccountForm(this, m_accounts.value_or(QList<json::object>()));
    const std::optional<json::object> made = co_await std::move(form);
    // A dismissed form gives none and costs no reload.
    if (self && made)
        co_await self->load();
}
