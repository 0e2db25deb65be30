/*
 * Builds the sheet in which a user enters a new account, and posts that account to the service.
 * showAccountForm() opens the sheet around an AccountForm and waits for its route, while the
 * widgets write into m_draft as they change. save() checks the fields, turns the draft into a
 * request body and pops the route with the reply's data, which becomes the result the waiting
 * caller gets. moneySheetColumn() lays out the frame and is shared with the expense sheet.
 */
#include "features/finance/ui/account_form.h"

#include "core/auth/session.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_text.h"
#include "core/utils/validators.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/field_row.h"
#include "core/widgets/script_name.h"
#include "features/finance/texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

QVBoxLayout *moneySheetColumn(QWidget *sheet, QLabel *title)
{
    constexpr int kSheetSideMargin = 24;
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(kSheetSideMargin, 20, kSheetSideMargin, 20);
    column->setSpacing(12);
    // The strut is the sheet's width less both side margins, 480 - 2 * 24 = 432, so that with the
    // margins the column asks for 480. It takes no height.
    column->addItem(new QSpacerItem(kMoneySheetWidth - 2 * kSheetSideMargin, 0, QSizePolicy::Preferred,
                                    QSizePolicy::Fixed));
    title->setFont(AppText::font(18, 700));
    column->addWidget(title);
    return column;
}

QCoro::Task<std::optional<json::object>> showAccountForm(QWidget *context, QList<json::object> accounts)
{
    AppScope *scope = scopeOf(context);
    if (!scope)
        co_return std::nullopt;
    ApiClient &client = *scope->services()->api;
    const std::optional<qint64> branchId = sessionOf(context).branchId();
    QCoro::Task<std::optional<json::object>> sheet = showAdaptiveSheet<json::object>(
        context,
        [&client, accounts, branchId, context](OverlayRoute &route) -> QWidget * {
            auto *form = new AccountForm(client, accounts, branchId, &route, context);
            route.setInitialFocus(form->code()->editor());
            return form;
        },
        kMoneySheetWidth);
    co_return co_await std::move(sheet);
}

AccountForm::AccountForm(ApiClient &client, QList<json::object> accounts, std::optional<qint64> branchId,
                         OverlayRoute *route, const QWidget *language)
    : m_client(client), m_accounts(std::move(accounts)), m_branchId(branchId), m_route(route)
{
    setObjectName(QStringLiteral("accountForm"));
    const AppLocalizations &l10n = l10nOf(language);
    const FinanceTexts texts(l10n);
    const auto required = [&l10n](const QString &text) { return Validators(l10n).required(text); };
    QVBoxLayout *column = moneySheetColumn(this, new QLabel(texts.newAccount()));

    m_code = new AppField({.label = texts.accountCode(), .validator = required,
                           .onChanged = [this](const QString &text) { m_draft.code = text; }, .autofocus = true});
    m_name = new AppField({.label = texts.name(), .validator = required,
                           .onChanged = [this](const QString &text) { m_draft.name = text; }});
    column->addWidget(new FieldRow({m_code, m_name}));

    const QStringList types = Accounts::types();
    // The labels run parallel to Accounts::types(): index i picks both, and is also the item's
    // value. A type added or moved there has to be added or moved here too.
    const QList<QString> labels{texts.typeAsset(), texts.typeLiability(), texts.typeEquity(), texts.typeRevenue(),
                                texts.typeExpense()};
    QList<AppDropdown::Item> items;
    for (qsizetype i = 0; i < types.size(); ++i)
        items.append({labels[i], i});
    // The value is an index into types; none, or one out of range such as -1, falls back to
    // expense. The callback touches m_cash, which is made further down, so it must not fire before
    // then.
    m_type = new AppDropdown({.label = texts.type(), .items = items, .selected = types.indexOf(m_draft.type),
                              .onChanged = [this, types](const AppDropdown::Value &value) {
                                  m_draft.type = value && *value >= 0 && *value < types.size()
                                                     ? types[*value]
                                                     : QString::fromLatin1(AccountKeys::kExpense.data());
                                  m_cash->setVisible(m_draft.type == QLatin1String(AccountKeys::kAsset.data()));
                              }});
    m_type->setObjectName(QStringLiteral("accountType"));
    column->addWidget(m_type);

    m_cash = new QCheckBox(texts.cashBoxBankWallet());
    m_cash->setObjectName(QStringLiteral("accountCash"));
    m_cash->setFont(AppText::font(14));
    // Picking asset shows the box. A later change of type only hides it: the tick and m_draft.cash
    // stay as they were.
    m_cash->setVisible(false);
    connect(m_cash, &QCheckBox::toggled, this, [this](bool on) { m_draft.cash = on; });
    column->addWidget(m_cash);

    m_save = new AsyncButton({.label = texts.save(), .onPressed = [this] { return save(); }});
    ScriptName::set(m_save, QStringLiteral("save"));
    column->addWidget(m_save);
}

QCoro::Task<> AccountForm::save()
{
    // Both results are taken before the test, so an invalid code does not keep the name from being
    // checked.
    const bool codeOk = m_code->validate();
    const bool nameOk = m_name->validate();
    if (!codeOk || !nameOk)
        co_return;
    m_draft.code = m_code->text();
    m_draft.name = m_name->text();
    // The form can be destroyed while the request is under way, so after the await its members are
    // reached through self alone.
    QPointer<AccountForm> self(this);
    const json::object body = m_draft.body(m_accounts, m_branchId);
    QCoro::Task<json::object> posting = m_client.post(QString::fromLatin1(FinancePaths::kAccounts), json::value(body));
    const json::object reply = co_await std::move(posting);
    // The account has been posted by now, but a route that closed in the meantime can no longer
    // hand it over.
    if (!self || !self->m_route->isOpen())
        co_return;
    self->m_route->pop(asMap(Json::find(reply, "data")));
}
