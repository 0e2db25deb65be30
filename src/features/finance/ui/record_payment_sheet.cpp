/*
 * Shows a sheet for one payment, posts it and hands the saved record back to the opener.
 * showRecordPayment() opens the sheet and waits; the sheet's save() validates, posts through
 * UnsureWrite and pops the route with the payment, which becomes the opener's result. The chosen
 * method drives the form: chooseMethod() marks its chip and showReference() rebuilds the reference
 * field by that method's rule. The session passed in at opening supplies the methods, their rules
 * and the cash boxes.
 */
#include "features/finance/ui/record_payment_sheet.h"

#include "core/auth/payment_rules.h"
#include "core/l10n/invoice_labels.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "core/utils/validators.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"
#include "core/widgets/write_doubts.h"
#include "features/finance/data/money_checks.h"
#include "features/finance/texts.h"
#include "features/settings/data/payment_icons.h"
#include "features/finance/ui/account_form.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

// Without an AppScope around the context there is no client to post with, so the caller gets none,
// the same answer as for a dismissed sheet.
QCoro::Task<std::optional<json::object>> showRecordPayment(QWidget *context, std::optional<double> suggestedAmount,
                                                           std::optional<qint64> contactId, QString direction,
                                                           std::optional<qint64> invoiceId)
{
    AppScope *scope = scopeOf(context);
    if (!scope)
        co_return std::nullopt;
    // The opener's client travels with the sheet, so it posts where the opener reads.
    ApiClient &client = *scope->services()->api;
    const Session session = sessionOf(context);
    const PaymentForm form{.invoiceId = invoiceId, .contactId = contactId, .direction = direction,
                           .suggestedAmount = suggestedAmount};
    QCoro::Task<std::optional<json::object>> sheet = showAdaptiveSheet<json::object>(
        context,
        [&client, session, form, context](OverlayRoute &route) -> QWidget * {
            auto *sheet = new RecordPaymentSheet(client, session, form, &route, context);
            route.setInitialFocus(sheet->amount()->editor());
            return sheet;
        },
        kMoneySheetWidth);
    co_return co_await std::move(sheet);
}

// The language widget is read for its locale alone and not kept; later texts are made from
// m_locale. Children are created in visual order, and the closing chooseMethod() call needs the
// chips and the reference slot to exist.
RecordPaymentSheet::RecordPaymentSheet(ApiClient &client, Session session, PaymentForm form, OverlayRoute *route,
                                       const QWidget *language)
    : m_client(client), m_session(std::move(session)), m_form(std::move(form)), m_route(route),
      m_locale(language->locale())
{
    setObjectName(QStringLiteral("recordPaymentSheet"));
    const AppLocalizations &l10n = AppLocalizations::forLocale(m_locale);
    const FinanceTexts texts(l10n);
    auto *title = new QLabel(m_form.collects() ? texts.collect() : texts.pay());
    title->setObjectName(QStringLiteral("title"));
    QVBoxLayout *column = moneySheetColumn(this, title);
    if (m_form.suggestedAmount) {
        auto *due = new QLabel(texts.due() + QStringLiteral(": ") + Fmt::money(*m_form.suggestedAmount));
        due->setObjectName(QStringLiteral("due"));
        due->setFont(AppText::font(14, 600));
        column->addWidget(due);
    }

    // The submit handler captures this and reads m_save when it runs, which is why it can be set
    // up before the button is created further down.
    m_amount = new AppField({.label = texts.amount(),
                             .text = m_form.initialAmount(),
                             .validator = [&l10n](const QString &text) { return Validators(l10n).number(text); },
                             .number = true,
                             .autofocus = true,
                             .onSubmitted = [this](const QString &) { m_save->click(); }});
    ScriptName::set(m_amount, QStringLiteral("amount"));
    column->addWidget(m_amount);

    auto *chipRow = new QWidget;
    auto *flow = new FlowLayout(chipRow);
    // m_methods and m_chips are filled in step, so index i names the same method in both.
    // chooseMethod() depends on that pairing; skipping or sorting one list alone would highlight
    // the wrong chip.
    m_methods = PaymentRules::enabledMethods(m_session);
    for (const QString &method : m_methods) {
        auto *chip = new ChoiceChip(MethodLabel::methodName(l10n, m_session, method), nullptr,
                                    paymentIcon(method, PaymentRules::ruleFor(m_session, method).icon));
        chip->setObjectName(QStringLiteral("method:") + method);
        // The method's own icon tells the chips apart; the tint alone marks the chosen one.
        chip->setCheckMark(false);
        connect(chip, &ChoiceChip::clicked, this, [this, method] { chooseMethod(method); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chipRow);
    m_referenceSlot = new QVBoxLayout;
    m_referenceSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_referenceSlot);

    // The first entry carries no id, so the dropdown can stay without a box. It has no validator,
    // and save() then passes that empty value on to the body.
    QList<AppDropdown::Item> boxes{{texts.select(), std::nullopt}};
    for (const json::object &box : m_session.branchCashAccounts())
        boxes.append({Json::text(box, AccountKeys::kName), Session::idOf(Json::find(box, AccountKeys::kId))});
    m_cashBox = new AppDropdown({.label = texts.cashBox(), .items = boxes});
    m_cashBox->setObjectName(QStringLiteral("cashBox"));
    column->addWidget(m_cashBox);

    m_notes = new AppField({.label = texts.notes(), .onSubmitted = [this](const QString &) { m_save->click(); }});
    m_notes->setObjectName(QStringLiteral("notes"));
    column->addWidget(m_notes);
    m_save = new AsyncButton({.label = texts.save(), .onPressed = [this] { return save(); }, .icon = AppIcons::done});
    ScriptName::set(m_save, QStringLiteral("save"));
    column->addWidget(m_save);
    // Runs the starting method, "cash" by default, through the same path as a click, so its chip
    // is marked and its reference field, if the rule asks for one, is there from the start.
    chooseMethod(m_method);
}

// Picking the current method again is not skipped: it also rebuilds the reference field, which
// comes back empty.
void RecordPaymentSheet::chooseMethod(const QString &method)
{
    m_method = method;
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(m_methods[i] == method);
    showReference();
}

void RecordPaymentSheet::showReference()
{
    // A fresh field for every method: a reference typed for one never travels with another.
    if (m_reference) {
        // deleteLater() removes the field only once control is back in the event loop, so it is
        // hidden now to keep the old and new fields from showing together. Clearing the pointer
        // makes save() and reference() treat it as gone at once.
        m_reference->hide();
        m_reference->deleteLater();
        m_reference = nullptr;
    }
    const MethodRule rule = PaymentRules::ruleFor(m_session, m_method);
    if (!rule.asksReference())
        return;
    const AppLocalizations &l10n = AppLocalizations::forLocale(m_locale);
    // Asking and requiring are separate: a field that is asked for but not required gets no
    // validator, so it may be left blank.
    AppField::Validator validator;
    if (rule.requiresReference())
        validator = [&l10n](const QString &text) { return Validators(l10n).required(text); };
    // Trimming is used for the test alone. A label of just spaces falls back to the default for
    // the method, while any other label is shown exactly as the rule holds it.
    const QString label = !rule.label.trimmed().isEmpty() ? rule.label : defaultReferenceLabel(l10n, m_method);
    m_reference = new AppField(
        {.label = label, .validator = validator, .onSubmitted = [this](const QString &) { m_save->click(); }});
    m_reference->setObjectName(QStringLiteral("reference"));
    m_referenceSlot->addWidget(m_reference);
}

// Runs as the button's handler and is also reached by Enter in the amount, reference and notes
// fields, which click the button. The body is complete before the first wait, so edits made while
// the request runs do not change what is sent.
QCoro::Task<> RecordPaymentSheet::save()
{
    bool ok = m_amount->validate();
    // validate() stands before the && so that it runs even after the amount has failed, and both
    // fields can show their errors in one go.
    if (m_reference)
        ok = m_reference->validate() && ok;
    if (!ok)
        co_return;
    // The sheet may be destroyed while the request is pending. This pointer turns null then, and
    // it is tested below before any member is touched again.
    QPointer<RecordPaymentSheet> self(this);
    const double amount = NumberInput::parse(m_amount->text()).value_or(0);
    const json::object body = m_form.body(m_session, m_cashBox->value(), m_method, amount, m_notes->text(),
                                          m_reference ? m_reference->text() : QString());
    const AppLocalizations &l10n = AppLocalizations::forLocale(m_locale);
    const FinanceTexts texts(l10n);
    // Names the payment should the user be asked whether to send it again.
    const QString what = (m_form.collects() ? texts.collect() : texts.pay()) + QLatin1Char(' ') + Fmt::money(amount)
                         + QStringLiteral(" \u2022 ") + MethodLabel::methodName(l10n, m_session, m_method);
    // The lambdas below take this pointer and copies of the data instead of the sheet, so checking
    // or sending needs no widget to be alive.
    ApiClient *client = &m_client;
    const UnsureWrite unsure = WriteDoubts::pressedOn(
        this, QString::fromLatin1(MoneyChecks::kPaymentKind), MoneyChecks::paymentTarget(body),
        [client](const UnsureWrite::Subject &payment) { return MoneyChecks::payment(*client, payment.body); });
    QCoro::Task<UnsureWrite::Result> saving = unsure.sendOnce(
        [client, body] { return client->post(QString::fromLatin1(FinancePaths::kPayments), json::value(body)); },
        {.body = body, .what = what, .amount = amount}, askSendAgain(this));
    const UnsureWrite::Result result = co_await std::move(saving);
    // Nothing was recorded as far as this call knows, so the sheet stays open with its entries and
    // the user can press save again.
    if (result.outcome == UnsureWrite::Outcome::keptBack || result.outcome == UnsureWrite::Outcome::abandoned)
        co_return;
    // The two remaining outcomes differ in shape. For a payment found already saved, the reply is
    // the payment itself; for one just sent, the service wraps it as {"data": {...}} and the inner
    // object is taken out. A missing or non-object "data" throws, and the sheet does not pop.
    json::object payment = result.reply;
    if (result.outcome == UnsureWrite::Outcome::sent) {
        const json::value *data = Json::find(result.reply, "data");
        if (!data || !data->is_object())
            throw std::runtime_error("the payment reply holds no payment");
        payment = data->get_object();
    }
    // self must be tested first because m_route is read through it. A route that is already closed
    // must not be popped a second time.
    if (!self || !self->m_route->isOpen())
        co_return;
    if (result.outcome == UnsureWrite::Outcome::alreadySaved)
        toast(self->m_route, WidgetsTexts(l10n).unsureAlreadySaved());
    self->m_route->pop(payment);
}
