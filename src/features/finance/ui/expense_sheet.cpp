/*
 * Takes one expense from entry to being sent, queued in the outbox or called off. The constructor
 * fills the lists of types and cash boxes from the session, and one extra entry in the type list
 * starts addType(), which has newType() ask for a name and create the account. save() first
 * settles any earlier expense whose fate is unknown, then hands the new one to ExpenseSaver, and
 * closes the route once it is sent or queued. The sheet can close at any await, so the coroutines
 * hold it through a QPointer and check it before using it again.
 */
#include "features/finance/ui/expense_sheet.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/errors/api_exception.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "core/utils/validators.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"
#include "core/widgets/write_doubts.h"
#include "features/finance/data/expense_saver.h"
#include "features/finance/data/finance_rules.h"
#include "features/finance/data/money_checks.h"
#include "features/finance/texts.h"
#include "features/finance/ui/account_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTypeNameWidth = 360;
} // namespace

QCoro::Task<> showExpenseSheet(QWidget *context)
{
    AppScope *scope = scopeOf(context);
    if (!scope)
        co_return;
    // The answer the route is popped with is awaited but dropped: callers learn only that the
    // sheet has closed.
    QCoro::Task<std::optional<bool>> sheet = showAdaptiveSheet<bool>(
        context,
        [scope, context](OverlayRoute &route) -> QWidget * {
            auto *sheet = new ExpenseSheet(*scope, &route, context);
            route.setInitialFocus(sheet->amount()->editor());
            return sheet;
        },
        kMoneySheetWidth);
    co_await std::move(sheet);
}

ExpenseSheet::ExpenseSheet(AppScope &scope, OverlayRoute *route, const QWidget *language)
    : m_scope(&scope), m_route(route)
{
    setObjectName(QStringLiteral("expenseSheet"));
    const Session session = sessionOf(language);
    const AppLocalizations &l10n = l10nOf(language);
    const FinanceTexts texts(l10n);
    m_types = session.expenseAccounts();
    // The label doubles as the permission: while it is empty, showTypes() leaves the entry out.
    if (FinanceAccess::canAddExpenseType(session))
        m_newTypeLabel = texts.newExpenseType();
    // The first type is chosen in advance. With no types m_chosenType stays empty, and save()
    // stops until one is picked or made.
    if (!m_types.isEmpty())
        m_chosenType = Session::idOf(Json::find(m_types.first(), AccountKeys::kId));

    QVBoxLayout *column = moneySheetColumn(this, new QLabel(texts.newExpense()));

    m_type = new AppDropdown({.label = texts.expenseType(),
                              .onChanged =
                                  [this](const AppDropdown::Value &value) {
                                      if (value == kNewTypeValue) {
                                          // The entry is an action, not a choice: the field
                                          // shows the chosen type until a new one exists.
                                          m_type->setValue(m_chosenType);
                                          Uncaught::detach(addType());
                                      } else {
                                          m_chosenType = value;
                                      }
                                  },
                              .validator = [texts](const AppDropdown::Value &value) -> std::optional<QString> {
                                  if (!value)
                                      return texts.required();
                                  return std::nullopt;
                              }});
    m_type->setObjectName(QStringLiteral("expenseType"));
    // Fills the drop-down that was just made. It has to come after m_type is assigned, because
    // showTypes() works on that member.
    showTypes();
    column->addWidget(m_type);

    QList<AppDropdown::Item> boxes;
    for (const json::object &box : session.branchCashAccounts())
        boxes.append({Json::text(box, AccountKeys::kName), Session::idOf(Json::find(box, AccountKeys::kId))});
    // This field has no validator, so save() passes on whatever it holds, none included.
    m_paidFrom = new AppDropdown({.label = texts.paidFrom(), .items = boxes, .selected = session.defaultCashAccountId()});
    m_paidFrom->setObjectName(QStringLiteral("paidFrom"));
    column->addWidget(m_paidFrom);

    // Enter clicks the save button instead of calling save(), so both ways in share one path.
    // m_save is made further down and exists by the time a user can type.
    m_amount = new AppField({.label = texts.amount(),
                             .validator = [&l10n](const QString &text) { return Validators(l10n).number(text); },
                             .number = true,
                             .autofocus = true,
                             .onSubmitted = [this](const QString &) { m_save->click(); }});
    m_amount->setObjectName(QStringLiteral("amount"));
    column->addWidget(m_amount);
    m_notes = new AppField({.label = texts.notes()});
    m_notes->setObjectName(QStringLiteral("notes"));
    column->addWidget(m_notes);

    m_save = new AsyncButton({.label = texts.save(), .onPressed = [this] { return save(); }});
    ScriptName::set(m_save, QStringLiteral("save"));
    column->addWidget(m_save);
}

// Rebuilds the whole drop-down from m_types, so it can be called again after a type is added. The
// action entry goes last, under the value -1, which must not be the id of a real type.
void ExpenseSheet::showTypes()
{
    QList<AppDropdown::Item> items;
    for (const json::object &type : m_types)
        items.append({Json::text(type, AccountKeys::kName), Session::idOf(Json::find(type, AccountKeys::kId))});
    if (m_newTypeLabel)
        items.append({*m_newTypeLabel, kNewTypeValue, AppIcons::add});
    m_type->setItems(items);
    // Set after the items, so that a type just added already has its entry when it is selected.
    m_type->setValue(m_chosenType);
}

QCoro::Task<> ExpenseSheet::addType()
{
    QPointer<ExpenseSheet> self(this);
    // newType() gets a copy of the list and a guarded pointer, and is static, so it can run on
    // after the sheet has gone.
    QCoro::Task<std::optional<json::object>> making = newType(self, m_types);
    const std::optional<json::object> made = co_await std::move(making);
    if (!self || !made)
        co_return;
    // The new type is added to this sheet's own list and chosen at once. m_types was read from the
    // session in the constructor and does not follow later changes there.
    self->m_types.append(*made);
    self->m_chosenType = Session::idOf(Json::find(*made, AccountKeys::kId));
    self->showTypes();
}

QCoro::Task<std::optional<json::object>> ExpenseSheet::newType(QPointer<ExpenseSheet> sheet, QList<json::object> types)
{
    if (!sheet)
        co_return std::nullopt;
    const FinanceTexts texts(l10nOf(sheet->m_route));
    // Shared between this coroutine and the field's callback, so the text can still be read after
    // the dialog and its field are gone.
    auto name = std::make_shared<QString>();
    QCoro::Task<std::optional<bool>> dialog = showAppDialog<bool>(sheet, [texts, name](OverlayRoute &route) -> QWidget * {
        auto *field = new AppField({.label = texts.name(),
                                    .onChanged = [name](const QString &text) { *name = text; },
                                    .autofocus = true,
                                    .onSubmitted = [&route](const QString &) { route.pop(true); }});
        field->setObjectName(QStringLiteral("typeName"));
        field->setFixedWidth(kTypeNameWidth);
        auto *cancel = new QPushButton(texts.cancel());
        cancel->setObjectName(QStringLiteral("cancel"));
        AppButtons::ghost(cancel);
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.pop(false); });
        auto *save = new QPushButton(texts.save());
        ScriptName::set(save, QStringLiteral("save"));
        AppButtons::confirm(save);
        QObject::connect(save, &QPushButton::clicked, &route, [&route] { route.pop(true); });
        route.setInitialFocus(field->editor());
        return Dialogs::alertContent(texts.newExpenseType(), field, {cancel, save});
    });
    const std::optional<bool> answer = co_await std::move(dialog);
    // Cancel gives false and a dismissed dialog gives none; both end here, as does a name of
    // spaces, which trims to nothing. No request has been made yet.
    const QString trimmed = name->trimmed();
    if (!answer || !*answer || trimmed.isEmpty() || !sheet || !sheet->m_scope)
        co_return std::nullopt;

    QPointer<SessionCubit> sessionCubit = sheet->m_scope->sessionCubit();
    ApiClient &client = *sheet->m_scope->services()->api;
    std::exception_ptr failure;
    std::optional<json::object> made;
    try {
        // The chart is fetched anew, because the code and the body of the new type are worked out
        // from all accounts and not just from the types this sheet knows.
        QCoro::Task<json::object> loading = client.get(QString::fromLatin1(FinancePaths::kAccounts));
        const json::object reply = co_await std::move(loading);
        const QList<json::object> all = Accounts::fromReply(reply);
        const qint64 code = newExpenseTypeCode(types, all);
        // A sheet closed during the fetch ends the matter before anything is created.
        if (!sheet)
            co_return std::nullopt;
        QCoro::Task<json::object> posting =
            client.post(QString::fromLatin1(FinancePaths::kAccounts), json::value(newExpenseTypeBody(code, trimmed, all)));
        const json::object created = co_await std::move(posting);
        // The session supplies the types to each new sheet, so it is refreshed for the next one to
        // list this type too.
        if (sheet && sessionCubit) {
            QCoro::Task<> refreshing = sessionCubit->refresh();
            co_await std::move(refreshing);
        }
        made = asMap(Json::find(created, "data"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The error is shown here, and the caller gets none, just as when the user cancels; addType()
    // then leaves the list as it is.
    if (failure) {
        if (sheet)
            showError(sheet, failure);
        co_return std::nullopt;
    }
    co_return made;
}

// Tells two cases apart: none means the sheet had gone and nobody could be asked, false means the
// user was asked and did not confirm.
QCoro::Task<std::optional<bool>> ExpenseSheet::askOverdraft(QPointer<ExpenseSheet> sheet, QString message)
{
    if (!sheet)
        co_return std::nullopt;
    QCoro::Task<bool> asking = confirmDialog(sheet, std::move(message));
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

QCoro::Task<> ExpenseSheet::save()
{
    // Both fields are checked before either result is used, so a missing type does not hide a bad
    // amount.
    const bool typeOk = m_type->validate();
    const bool amountOk = m_amount->validate();
    if (!typeOk || !amountOk || !m_chosenType || !m_scope)
        co_return;
    QPointer<ExpenseSheet> self(this);
    QPointer<SyncCubit> syncCubit = m_scope->syncCubit();
    // Taken before the first await, because the steps below go on without the sheet: an expense on
    // its way is still sent or queued after the sheet closes.
    AppServices &services = *m_scope->services();
    const double amount = NumberInput::parse(m_amount->text()).value_or(0);
    // The uuid is made here, once for each run of save(), and stays with the body through the
    // question, the sending and the outbox.
    const json::object body = expenseBody(SyncService::newId(), *m_chosenType, m_paidFrom->value(), amount,
                                          m_notes->text());
    // An expense whose answer was lost is kept in the outbox under its uuid, and in doubt: the
    // same expense entered again, on this sheet or a later one, is first asked of the service
    // under the uuid it went with, so it is spent once.
    ApiClient *client = services.api.get();
    const UnsureWrite::Guard mine = WriteDoubts::guardOf(this);
    const UnsureWrite unsure(
        WriteDoubts::placeOf(this, QString::fromLatin1(MoneyChecks::kExpenseKind), MoneyChecks::expenseTarget(body)),
        [client](const UnsureWrite::Subject &expense) { return MoneyChecks::expense(*client, expense.body); }, mine);
    // The text names the expense to the user when they are asked about it: the type, a colon and
    // the amount.
    const UnsureWrite::Subject subject{.body = body, .what = typeName(*m_chosenType) + QStringLiteral(": ") + Fmt::money(amount),
                                       .amount = amount};
    UnsureWrite::Settlement settled;
    bool unreachable = false;
    try {
        QCoro::Task<UnsureWrite::Settlement> settling = unsure.settle(askSendAgain(this));
        settled = co_await std::move(settling);
    } catch (const UnsureWrite::Abandoned &) {
        co_return;
    } catch (const ApiException &error) {
        // Status 0 is taken as no answer from the service. Any other status is a real answer and
        // is thrown on to whoever runs save().
        if (error.statusCode() != 0)
            throw;
        unreachable = true;
    }
    // The question is asked out here because C++ does not allow co_await inside a catch handler;
    // the flag carries the case over.
    if (unreachable) {
        // Without the service the expense in doubt cannot be placed: the user decides, and one
        // they send goes to the outbox like any expense made offline. The doubt stays for the
        // service to settle.
        const std::optional<UnsureWrite::Kept> kept = unsure.kept();
        // The question names the expense in doubt if one is kept, and otherwise the one being
        // entered.
        QCoro::Task<bool> asking = askSendAgain(this)(kept ? kept->subject.what : subject.what);
        const bool again = co_await std::move(asking);
        if (!self || !again || !mine())
            co_return;
    }
    // Nothing is sent, and the sheet stays open with its entries.
    if (settled.settled == UnsureWrite::Settled::keptBack)
        co_return;
    // The earlier expense did reach the service, so sending this one would spend it twice. The
    // user is told, and the sheet closes as after a save.
    if (settled.settled == UnsureWrite::Settled::landed) {
        if (self) {
            toast(self->m_route, WidgetsTexts(l10nOf(self->m_route)).unsureAlreadySaved());
            self->m_route->pop(true);
        }
        co_return;
    }
    ExpenseSaver saver(*services.api, *services.sync);
    ExpenseSaver::Confirm ask = [self](QString message) { return askOverdraft(self, std::move(message)); };
    // Runs when the answer to the sending is lost. It holds copies, so it does not need the sheet,
    // and it keeps the body as it was sent rather than the one built above.
    ExpenseSaver::Lost lost = [unsure, subject](const json::object &sent) {
        UnsureWrite::Subject kept = subject;
        kept.body = sent;
        unsure.keep(std::move(kept));
    };
    QCoro::Task<ExpenseSaver::Outcome> saving = saver.save(body, std::move(ask), std::move(lost));
    const ExpenseSaver::Outcome outcome = co_await std::move(saving);
    // Sent again as the user chose, and answered: the earlier one is no longer in doubt.
    if (outcome == ExpenseSaver::Outcome::sent && settled.settled == UnsureWrite::Settled::sendAgain)
        unsure.forget();
    // Comes before the check of self, so the count of pending writes is brought up to date even
    // when the sheet has closed.
    if (outcome == ExpenseSaver::Outcome::queued && syncCubit)
        syncCubit->refreshPending();
    // An expense called off leaves the sheet open, so the user can change the amount or the cash
    // box and try again.
    if (!self || outcome == ExpenseSaver::Outcome::cancelled)
        co_return;
    toast(self->m_route, FinanceTexts(l10nOf(self->m_route)).saved());
    self->m_route->pop(true);
}

// Looks only among this sheet's types. An unknown id gives an empty name, and the text built in
// save() then starts with the colon.
QString ExpenseSheet::typeName(qint64 id) const
{
    for (const json::object &type : m_types)
        if (Session::idOf(Json::find(type, AccountKeys::kId)) == id)
            return Json::text(type, AccountKeys::kName);
    return QString();
}
