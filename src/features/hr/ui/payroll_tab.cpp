/*
 * Shows one month's payrolls and carries out the actions on them: paying one or all, adjusting,
 * and printing slips. PayrollTab builds its widgets when first shown and draws from
 * PayrollTabState, which holds the month, the ready and busy flags and a reload counter, and
 * announces changes through its changed signal. Actions are detached coroutines on the state;
 * after a wait they check that state and widget still stand before using them. Payments go through
 * UnsureWrite, so one whose answer was lost is looked up before another may be sent. A changed
 * list key makes the tab build a new list, while refreshPage refreshes the one it has.
 */
#include "features/hr/ui/payroll_tab.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/spinner.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/texts.h"
#include "core/widgets/write_doubts.h"
#include "features/hr/data/payroll_rules.h"
#include "features/hr/payroll/texts.h"
#include "features/hr/ui/employee_actions.h"
#include "features/hr/ui/mass_adjust_dialog.h"
#include "features/hr/ui/pay_dialogs.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QColor kPayrollPaid = AppColors::rgb(0x16A34A);

// The state can be destroyed, which nulls the pointer, or closed while it still exists. Coroutines
// ask this after a wait, before they touch the state.
bool payrollGone(const QPointer<PayrollTabState> &state)
{
    return !state || state->closed();
}

// Asked apart from payrollGone because toasts, errors and dialogs need the widget, while the state
// can finish its own bookkeeping without it.
bool payrollContextGone(const QPointer<QWidget> &context)
{
    return Layers::isClosed(context);
}

QFrame *payrollSeparator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(1, 24);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(AppColors::rgb(0xE2E8F0).name()));
    return line;
}

// Plain coroutines over copies: a coroutine lambda's captures live in the lambda, which its
// caller drops while the request is out.
QCoro::Task<> payrollSettle(UnsureWrite unsure, UnsureWrite::Ask ask,
                            std::shared_ptr<std::optional<UnsureWrite::Settlement>> into)
{
    // `into` is shared with the caller and stays empty when the settling is abandoned; the caller
    // reads that as permission denied. Other exceptions pass through to busyWith.
    try {
        QCoro::Task<UnsureWrite::Settlement> settling = unsure.settle(std::move(ask));
        *into = co_await std::move(settling);
    } catch (const UnsureWrite::Abandoned &) {
        // The tab or its session went on the way: nothing is settled, nothing goes.
    }
}

QCoro::Task<> payrollSend(UnsureWrite unsure, UnsureWrite::Write write, UnsureWrite::Subject subject)
{
    // The reply itself is dropped, since the caller refreshes the list anyway. Failures other than
    // Abandoned travel on to busyWith, which shows them.
    try {
        QCoro::Task<json::object> sending = unsure.send(std::move(write), std::move(subject));
        co_await std::move(sending);
    } catch (const UnsureWrite::Abandoned &) {
        // Nothing was sent, and nobody is there to tell.
    }
}

// A payment pressed on the tab: kept in doubt for the store, and sent only while the tab is
// there and the session it was pressed in stands.
UnsureWrite payrollWrite(const QPointer<PayrollTabState> &state, QWidget *context, const char *kind, QString target,
                         UnsureWrite::CheckOf checkOf)
{
    // The session guard is taken now, while the context is there, and is called later together
    // with the check on the state. Both must hold for the write to go.
    UnsureWrite::Guard mine = [state, sheet = WriteDoubts::guardOf(context)] { return !payrollGone(state) && sheet(); };
    // Kind and target name the place where the doubt is kept. A single payment gives the payroll
    // id as target, so doubt about one payroll does not hold back another.
    return UnsureWrite(WriteDoubts::placeOf(context, QString::fromLatin1(kind), std::move(target)), std::move(checkOf),
                       std::move(mine));
}

// A null pointer becomes a JSON null, the value used for the chip that shows all statuses.
json::value payrollChip(const char *value)
{
    return value ? json::value(Json::jstr(QString::fromLatin1(value))) : json::value(nullptr);
}

} // namespace

PayrollTabState::PayrollTabState(ApiClient &client, Clock &clock, QObject *parent)
    : QObject(parent), m_client(client), m_clock(clock), m_month(thisMonth(clock))
{
    // A QCoro task runs at once up to its first suspension, so prepare starts only when month,
    // clock and client are set. It can even finish in here, before anyone has connected to
    // changed.
    Uncaught::detach(prepare());
}

PayrollTabState::~PayrollTabState()
{
    m_closed = true;
}

QDate PayrollTabState::thisMonth(const Clock &clock)
{
    return PayrollMonths::thisMonth(clock.now().date());
}

QDate PayrollTabState::current() const
{
    return thisMonth(m_clock);
}

bool PayrollTabState::canGoNext() const
{
    return PayrollMonths::canGoNext(m_month, current());
}

std::optional<QDate> PayrollTabState::adjustmentDate() const
{
    return PayrollMonths::adjustmentDate(m_month, current());
}

// Identifies the list that should be on screen. For March after two reloads the key ends in
// "-3-2"; one more reload makes it "-3-3", and the tab builds a fresh list although the month is
// the same.
QString PayrollTabState::listKey() const
{
    return QStringLiteral("%1-%2-%3").arg(m_month.year()).arg(m_month.month()).arg(m_reloads);
}

// Applies the whole change and then emits once, so listeners do not see it half made. Once closed,
// the change is dropped and nothing is emitted.
void PayrollTabState::set(std::function<void(PayrollTabState &)> change)
{
    if (m_closed)
        return;
    change(*this);
    Q_EMIT changed();
}

// Marks the state without deleting it. Coroutines still waiting notice at their next payrollGone
// check and stop.
void PayrollTabState::close()
{
    m_closed = true;
}

// Refreshes the existing list through the callback the tab installs in render. Until a list has
// been built there is no callback and this does nothing. Unlike reload it leaves the list key
// alone, so the widget is kept.
void PayrollTabState::refreshPage()
{
    if (!m_closed && m_refreshPage)
        m_refreshPage();
}

QCoro::Task<void> PayrollTabState::calculate(QDate month)
{
    co_await PayrollCalls::calculate(m_client, month);
}

QCoro::Task<void> PayrollTabState::prepare()
{
    QPointer<PayrollTabState> self(this);
    // Remembered to recognise an outdated run. If March is still being calculated when the user
    // steps to April, gotoMonth starts a second run; the March one then finds another month in
    // place and leaves m_ready alone.
    const QDate month = m_month;
    ApiClient &client = m_client;
    // A month that needs no calculation is marked ready without any request.
    if (PayrollMonths::regenerates(month, current()))
        co_await PayrollCalls::calculate(client, month);
    // A later move owns the readiness of its own month.
    if (payrollGone(self) || self->m_month != month)
        co_return;
    self->set([](PayrollTabState &s) { s.m_ready = true; });
}

// The month changes and readiness drops in a single step, so the tab shows the spinner and not a
// list for a month that is not prepared. There is no limit here; the tab disables the next button
// through canGoNext.
void PayrollTabState::gotoMonth(int delta)
{
    set([delta](PayrollTabState &s) {
        s.m_month = PayrollMonths::moved(s.m_month, delta);
        s.m_ready = false;
    });
    Uncaught::detach(prepare());
}

void PayrollTabState::reload()
{
    set([](PayrollTabState &s) { ++s.m_reloads; });
}

// Clears up an earlier doubtful payment of this row, asks the user, then posts under the busy flag
// and refreshes the list. The busy flag is tested at the start and again after the dialog, because
// another payment may have begun while it was open.
QCoro::Task<void> PayrollTabState::pay(QWidget *context, json::object row)
{
    if (m_busy)
        co_return;
    QPointer<PayrollTabState> self(this);
    QPointer<QWidget> alive(context);
    ApiClient &client = m_client;
    const HrPayrollTexts texts(l10nOf(context));
    // Read before the first wait, so the payment uses the cash account of the session in which the
    // button was pressed.
    const std::optional<qint64> cashBox = sessionOf(context).defaultCashAccountId();
    const qint64 id = Json::integer(row, "id");
    const QString amount = Fmt::money(Fmt::toDouble(Json::find(row, "net")), texts.egp());
    const QString title = texts.payName(PayrollRows::employeeName(row));
    // One per payroll, kept for the store: a payment whose answer was lost is looked up before
    // the row may be paid again, however the list was reloaded or the tab opened afresh.
    const UnsureWrite unsure = payrollWrite(self, context, PayrollCalls::kPayKind, QString::number(id),
                                            [client = &client, id](const UnsureWrite::Subject &) {
                                                return PayrollCalls::payCheck(*client, id);
                                            });
    // A false answer ends the press here: either the state is gone, or the row needed a refresh
    // and not a second payment.
    QCoro::Task<bool> placing = maySendAgain(self, alive, unsure, &PayrollTabState::refreshPage);
    if (!co_await std::move(placing))
        co_return;
    if (payrollContextGone(alive))
        co_return;
    const std::optional<PayChoice> choice = co_await showPayDialog(context, m_month, amount, title);
    if (!choice || payrollGone(self) || self->m_busy)
        co_return;
    const QString path = PayrollCalls::payPath(id);
    const json::object body = PayrollCalls::payBody(cashBox, choice->date);
    // Path and body are copied into the lambda because it is called later, from within the send.
    // The client is held by pointer and must outlive the request.
    UnsureWrite::Write write = [client = &client, path, body] { return client->post(path, json::value(body)); };
    const UnsureWrite::Subject subject{.body = body, .what = title + QStringLiteral(": ") + amount,
                                       .amount = Fmt::toDouble(Json::find(row, "net"))};
    QCoro::Task<bool> paying =
        busyWith(self, alive, [unsure, write, subject] { return payrollSend(unsure, write, subject); });
    // Runs after a failed payment too, since busyWith answers true as long as the state stands.
    // The row then shows what the server holds.
    if (co_await std::move(paying))
        self->refreshPage();
}

// Returns whether the state is still there, not whether the work succeeded: errors are shown here
// and go no further. A caller that needs the outcome has to carry it out by other means, as
// maySendAgain does. The state must be alive on entry. `work` is a parameter, so its captures live
// in this frame until the task is done.
QCoro::Task<bool> PayrollTabState::busyWith(QPointer<PayrollTabState> self, QPointer<QWidget> alive,
                                            std::function<QCoro::Task<>()> work)
{
    self->set([](PayrollTabState &s) { s.m_busy = true; });
    try {
        QCoro::Task<> running = work();
        co_await std::move(running);
    } catch (...) {
        if (!payrollGone(self) && !payrollContextGone(alive))
            showError(alive, std::current_exception());
    }
    // Success and failure both come through here, so an error cannot leave the payment buttons
    // disabled.
    if (payrollGone(self))
        co_return false;
    self->set([](PayrollTabState &s) { s.m_busy = false; });
    co_return true;
}

// True means a new payment may go out: nothing was in doubt, or the settlement came back as
// sendAgain. In other cases the caller must stop. `showState` is how the screen catches up: pay
// passes refreshPage for its row, payAll passes reload for the whole list.
QCoro::Task<bool> PayrollTabState::maySendAgain(QPointer<PayrollTabState> self, QPointer<QWidget> alive,
                                                UnsureWrite unsure, void (PayrollTabState::*showState)())
{
    if (!unsure.inDoubt())
        co_return true;
    // Filled by payrollSettle through the shared pointer. It stays empty if the settling was
    // abandoned or failed, and an empty one counts as "do not send".
    auto settled = std::make_shared<std::optional<UnsureWrite::Settlement>>();
    QCoro::Task<bool> learning = busyWith(self, alive, [unsure, ask = askSendAgain(alive), settled] {
        return payrollSettle(unsure, ask, settled);
    });
    if (!co_await std::move(learning))
        co_return false;
    if (*settled && (*settled)->settled == UnsureWrite::Settled::sendAgain)
        co_return true;
    // A payment that did land is reported with a toast. Whatever the reason for not sending, the
    // display is then brought up to date. Using self is fine here because busyWith has just
    // confirmed it and nothing has been awaited since.
    if (*settled && (*settled)->settled == UnsureWrite::Settled::landed && !payrollContextGone(alive))
        toast(alive, WidgetsTexts(l10nOf(alive)).unsureAlreadySaved());
    ((*self).*showState)();
    co_return false;
}

// Fetches the payroll's detail and prints it together with the row already at hand. The busy flag
// is left alone, so printing does not block payments.
QCoro::Task<void> PayrollTabState::slip(QWidget *context, json::object row)
{
    QPointer<PayrollTabState> self(this);
    QPointer<QWidget> alive(context);
    ApiClient &client = m_client;
    try {
        const json::object reply = co_await client.get(PayrollCalls::payrollPath(Json::integer(row, "id")));
        // Both must stand: the texts and the printing take the widget as their context.
        if (payrollGone(self) || payrollContextGone(alive))
            co_return;
        const json::object *detail = Json::objectAt(reply, "data");
        // A reply without "data" is passed on as an empty object, so the slip is then made from
        // the list row.
        const PayrollRows::Slip slip = PayrollRows::slip(l10nOf(alive), row, detail ? *detail : json::object{});
        co_await PrintActions(alive).printA4(slip.title, slip.section);
    } catch (...) {
        if (!payrollGone(self) && !payrollContextGone(alive))
            showError(alive, std::current_exception());
    }
}

QCoro::Task<void> PayrollTabState::adjust(QWidget *context, json::object row, QString type)
{
    QPointer<PayrollTabState> self(this);
    QPointer<QWidget> alive(context);
    ApiClient &client = m_client;
    const std::optional<qint64> employee = PayrollRows::employeeId(row);
    if (!employee)
        co_return;
    // Fixed before the dialog opens, like the adjustment date below, so the recalculation is for
    // the month the row belongs to even if the tab has moved on.
    const QDate month = m_month;
    const bool saved = co_await EmployeeActions::recordAdjustment(context, *employee, type, adjustmentDate());
    if (!saved || payrollGone(self))
        co_return;
    try {
        // The adjustment is saved by now; this regenerates the payroll of that one employee, so
        // the net amount takes it in. If it fails, the error is shown and the page is refreshed
        // all the same.
        co_await PayrollCalls::generate(client, month, employee);
    } catch (...) {
        if (!payrollGone(self) && !payrollContextGone(alive))
            showError(alive, std::current_exception());
    }
    if (!payrollGone(self))
        self->refreshPage();
}

// Follows the same steps as pay for a whole month of drafts: settle an old doubt, let the user
// choose, send. Afterwards the tab moves to the month that was chosen, which may differ from the
// one on screen.
QCoro::Task<void> PayrollTabState::payAll(QWidget *context)
{
    if (m_busy)
        co_return;
    QPointer<PayrollTabState> self(this);
    QPointer<QWidget> alive(context);
    ApiClient &client = m_client;
    const std::optional<qint64> cashBox = sessionOf(context).defaultCashAccountId();
    // A pay-all whose answer was lost is placed before the dialog may offer the month again.
    const UnsureWrite unsure = payrollWrite(self, context, PayrollCalls::kPayAllKind, QString(),
                                            [client = &client](const UnsureWrite::Subject &kept) {
                                                // The kept period holds year and month alone, so a
                                                // day is added to make it a date: one ending in
                                                // "-03" becomes "-03-01", the first of March.
                                                const QDate month = QDate::fromString(
                                                    Json::text(kept.about, "period") + QStringLiteral("-01"),
                                                    QStringLiteral("yyyy-MM-dd"));
                                                return PayrollCalls::payAllCheck(*client, month);
                                            });
    QCoro::Task<bool> placing = maySendAgain(self, alive, unsure, &PayrollTabState::reload);
    if (!co_await std::move(placing))
        co_return;
    if (payrollContextGone(alive))
        co_return;
    // Every page of drafts: the amount confirmed must be the amount paid.
    const std::optional<QDate> chosen = co_await showPayAllDialog(
        context, m_month, [&client](QDate month) { return PayrollCalls::draftSummary(client, month); });
    // Another payment may have started while the dialog was open, so the busy flag is asked again.
    if (!chosen || payrollGone(self) || self->m_busy)
        co_return;
    // Sets the flag directly and not through busyWith, so the code after the try block has to
    // clear it again.
    self->set([](PayrollTabState &s) { s.m_busy = true; });
    try {
        const QString what = HrPayrollTexts(l10nOf(context)).payAllSalaries() + QStringLiteral(": ")
                             + Fmt::month(*chosen);
        // Body and period both come from the chosen month. The "period" entry sent along below is
        // what the check above parses, so key and format must stay the same in both places.
        const json::object body = PayrollCalls::payAllBody(*chosen, cashBox);
        QCoro::Task<json::object> paying = unsure.send(
            [client = &client, body] { return client->post(QStringLiteral("/payrolls/pay-all"), json::value(body)); },
            {.body = body, .what = what, .about = json::object{{"period", Json::jstr(Fmt::apiMonth(*chosen))}}});
        const json::object reply = co_await std::move(paying);
        // Only the toast depends on the tab and its widget; the payment has been answered by now.
        if (!payrollGone(self) && !payrollContextGone(alive))
            toast(alive, Json::text(reply, "message"));
    } catch (const UnsureWrite::Abandoned &) {
        // Nothing was sent, and nobody is there to tell.
    } catch (...) {
        if (!payrollGone(self) && !payrollContextGone(alive))
            showError(alive, std::current_exception());
    }
    if (payrollGone(self))
        co_return;
    const QDate month = *chosen;
    // One change, hence one redraw, after success and failure alike. The counter forces a new list
    // even when the month stayed the same. Setting m_ready shows it without another prepare, and a
    // run still out for a different month will find the month changed and leave.
    self->set([month](PayrollTabState &s) {
        s.m_busy = false;
        s.m_month = month;
        s.m_ready = true;
        ++s.m_reloads;
    });
}

// Sends one adjustment for many employees, recalculates the month and rebuilds the list. It does
// not touch the busy flag.
QCoro::Task<void> PayrollTabState::mass(QWidget *context)
{
    QPointer<PayrollTabState> self(this);
    QPointer<QWidget> alive(context);
    ApiClient &client = m_client;
    const std::optional<qint64> cashBox = sessionOf(context).defaultCashAccountId();
    const std::optional<MassAdjustment> adjustment = co_await showMassAdjustDialog(context);
    if (!adjustment || payrollGone(self))
        co_return;
    // Month and adjustment date are both read after the dialog has closed and before the next
    // wait, so they belong together.
    const QDate month = self->m_month;
    const json::object body = PayrollCalls::massBody(*adjustment, self->adjustmentDate(), cashBox);
    try {
        const json::object reply = co_await client.post(QStringLiteral("/payrolls/mass-adjust"), json::value(body));
        // Has to finish before the reload below; a list fetched earlier would still carry the old
        // net amounts.
        co_await PayrollCalls::calculate(client, month);
        if (payrollGone(self))
            co_return;
        const json::object *data = Json::objectAt(reply, "data");
        // The count comes from the first reply, not from the recalculation. Without "data" it is
        // given as 0.
        if (!payrollContextGone(alive))
            toast(alive, HrPayrollTexts(l10nOf(alive)).doneFor(data ? Json::integer(*data, "count") : 0));
        self->reload();
    } catch (...) {
        if (!payrollGone(self) && !payrollContextGone(alive))
            showError(alive, std::current_exception());
    }
}

// Sets up the empty layout and nothing more. The clock may be null, in which case build looks one
// up from the surroundings.
PayrollTab::PayrollTab(ApiClient &client, Clock *clock, QWidget *parent) : QWidget(parent), m_client(client), m_clock(clock)
{
    ScriptName::set(this, QStringLiteral("payrollTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
}

PayrollTab::~PayrollTab()
{
    // The state is a child and is deleted after this body, so it can still be closed here. It is
    // null if the tab was never shown.
    if (m_state)
        m_state->close();
}

bool PayrollTab::event(QEvent *event)
{
    // The arrows depend on the direction. Before build there is nothing to redraw.
    if (event->type() == QEvent::LayoutDirectionChange && m_state)
        render();
    // Built once it stands in the screen, so it speaks the screen's language and reads its clock.
    if (event->type() == QEvent::Show && !m_state)
        build();
    return QWidget::event(event);
}

void PayrollTab::build()
{
    // A clock given to the constructor wins over the one from the context. The result is stored
    // back because render passes it to every list it builds.
    Clock &clock = m_clock ? *m_clock : EmployeeActions::clockOf(this);
    m_clock = &clock;
    const HrPayrollTexts texts(l10nOf(this));
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_previous = payrollMonthArrow(QStringLiteral("payrollPrevious"), texts.previousMonth());
    m_monthLabel = new QLabel;
    ScriptName::set(m_monthLabel, QStringLiteral("payrollMonth"));
    m_monthLabel->setFont(AppText::font(16, 700));
    m_next = payrollMonthArrow(QStringLiteral("payrollNext"), texts.nextMonth());
    bar->addWidget(m_previous);
    bar->addWidget(m_monthLabel);
    bar->addWidget(m_next);
    bar->addStretch(1);
    m_mass = new QPushButton(texts.massAction());
    ScriptName::set(m_mass, QStringLiteral("payrollMass"));
    AppButtons::secondary(m_mass);
    m_payAll = new QPushButton(texts.payAll());
    ScriptName::set(m_payAll, QStringLiteral("payrollPayAll"));
    AppButtons::confirm(m_payAll);
    bar->addWidget(m_mass);
    bar->addWidget(m_payAll);
    // The constructor installed a QVBoxLayout; the cast is needed because plain QLayout has no
    // addLayout.
    static_cast<QVBoxLayout *>(layout())->addLayout(bar);

    m_body = new QStackedWidget;
    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch(1);
    auto *spinner = new Spinner(28, 3, AppColors::brand);
    ScriptName::set(spinner, QStringLiteral("payrollWaiting"));
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    waitingLayout->addStretch(2);
    // Added first, so the spinner is page 0, the index render uses while the month is not ready.
    m_body->addWidget(waiting);
    layout()->addWidget(m_body);

    m_state = new PayrollTabState(m_client, clock, this);
    // The state is the context object of these four connections, so they end with it.
    connect(m_previous, &QToolButton::clicked, m_state, [this] { m_state->gotoMonth(-1); });
    connect(m_next, &QToolButton::clicked, m_state, [this] { m_state->gotoMonth(1); });
    connect(m_mass, &QPushButton::clicked, m_state, [this] { Uncaught::detach(m_state->mass(this)); });
    connect(m_payAll, &QPushButton::clicked, m_state, [this] { Uncaught::detach(m_state->payAll(this)); });
    connect(m_state, &PayrollTabState::changed, this, [this] { render(); });
    // The state may have become ready inside its constructor, before changed was connected, so the
    // first drawing is asked for directly.
    render();
}

// Runs on each changed signal, busy switches included. It shows the spinner while the month is not
// ready, keeps the current list if its key still fits, and otherwise replaces it.
void PayrollTab::render()
{
    m_monthLabel->setText(Fmt::month(m_state->month()));
    payrollArrowIcons(m_previous, m_next, layoutDirection());
    m_next->setEnabled(m_state->canGoNext());
    m_payAll->setEnabled(!m_state->busy());
    if (!m_state->ready()) {
        m_body->setCurrentIndex(0);
        return;
    }
    // Without this test a mere busy switch would throw the list away, along with its search text
    // and scroll position.
    if (m_list && m_listKey == m_state->listKey()) {
        m_body->setCurrentWidget(m_list);
        return;
    }
    if (m_list) {
        // Taken out and hidden at once but deleted later, because the change can come from a
        // button inside this very list whose handler is still running.
        m_body->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    m_listKey = m_state->listKey();
    const HrPayrollTexts texts(l10nOf(this));
    ApiPagedList::Params params;
    params.path = QStringLiteral("/payrolls");
    params.filters = json::object{{"period", Json::jstr(Fmt::apiMonth(m_state->month()))}};
    params.clock = m_clock;
    params.toolbar.search = true;
    params.toolbar.searchHint = texts.searchByEmployee();
    params.toolbar.sorts = {{QStringLiteral("net"), texts.net(), false}, {QStringLiteral("base"), texts.base(), false}};
    params.toolbar.chips = ChipFilter{QStringLiteral("status"),
                                      {{payrollChip(nullptr), texts.all()},
                                       {payrollChip("draft"), texts.draft()},
                                       {payrollChip("paid"), texts.paid()}}};
    params.itemBuilder = [this](QWidget *, const json::object &payroll) -> QWidget * { return row(payroll); };
    m_list = new ApiPagedList(m_client, std::move(params));
    ScriptName::set(m_list, QStringLiteral("payrollList"));
    // Guarded, since the state keeps the callback. Each new list installs its own in place of the
    // last, and one whose list is gone does nothing.
    QPointer<ApiPagedList> list(m_list);
    m_state->setRefreshPage([list] {
        if (list && list->cubit())
            Uncaught::detach(list->cubit()->refresh());
    });
    m_body->addWidget(m_list);
    m_body->setCurrentWidget(m_list);
}

// Builds one card: name and subtitle, net amount and a print button. An unpaid row also gets
// adjustment and pay buttons, while a paid one ends in a chip.
QWidget *PayrollTab::row(const json::object &payroll)
{
    const HrPayrollTexts texts(l10nOf(this));
    const QString id = Json::text(payroll, "id");
    const bool paid = PayrollRows::isPaid(payroll);
    auto *card = new QWidget;
    ScriptName::set(card, QStringLiteral("payrollRow:") + id);
    // Makes Qt paint the style sheet's background for this widget.
    card->setAttribute(Qt::WA_StyledBackground);
    // The name contains a colon, which a selector must escape: for id 12 it reads
    // QWidget#payrollRow\:12. Selecting by name keeps the white background off the child widgets.
    card->setStyleSheet(QStringLiteral("QWidget#payrollRow\\:%1 { background: white; }").arg(id));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(10);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *title = new ElidedLabel(PayrollRows::employeeName(payroll));
    ScriptName::set(title, QStringLiteral("payrollName"));
    title->setFont(AppText::font(14, 700));
    auto *subtitle = new ElidedLabel(PayrollRows::subtitle(l10nOf(this), payroll));
    ScriptName::set(subtitle, QStringLiteral("payrollSubtitle"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    words->addWidget(title);
    words->addWidget(subtitle);
    // The stretch gives spare width to the words, so the amount and buttons stay together at the
    // end edge.
    line->addLayout(words, 1);

    auto *net = new QLabel(Fmt::money(Fmt::toDouble(Json::find(payroll, "net"))));
    ScriptName::set(net, QStringLiteral("payrollNet"));
    net->setFont(AppText::font(15, 700));
    line->addWidget(net);
    line->addWidget(payrollSeparator());
    // The handlers below hold these guarded pointers and their own copy of the row, so they do not
    // depend on the list's data staying in place.
    QPointer<PayrollTabState> state(m_state);
    QPointer<PayrollTab> self(this);
    if (!paid) {
        auto *adjust = new AdjustmentButtons(
            [self, payroll](const QString &type) {
                if (self && self->m_state)
                    Uncaught::detach(self->m_state->adjust(self, payroll, type));
            },
            this);
        // The loop below keeps what follows the first colon of each button's name and puts the row
        // id before it. A button named "x:bonus" in row 12 becomes "payrollAdjust:12:bonus".
        ScriptName::set(adjust, QStringLiteral("payrollAdjust:") + id);
        // Each row's buttons by their own names, so a script can tell the rows apart.
        for (QPushButton *button : adjust->findChildren<QPushButton *>())
            ScriptName::set(button, QStringLiteral("payrollAdjust:%1:%2").arg(id, button->objectName().section(u':', 1)));
        line->addWidget(adjust);
        line->addWidget(payrollSeparator());
    }
    auto *print = new QToolButton;
    ScriptName::set(print, QStringLiteral("payrollSlip:") + id);
    print->setIcon(AppIcons::icon(AppIcons::print, AppColors::slate));
    print->setToolTip(texts.print());
    AppButtons::icon(print);
    // The card is the context object, so the connection ends with the row. The coroutine it starts
    // belongs to the state and can outlast the card.
    connect(print, &QToolButton::clicked, card, [self, payroll] {
        if (self && self->m_state)
            Uncaught::detach(self->m_state->slip(self, payroll));
    });
    line->addWidget(print);
    if (paid) {
        auto *chip = new StatusChip(texts.paid(), kPayrollPaid);
        ScriptName::set(chip, QStringLiteral("payrollPaid:") + id);
        line->addWidget(chip);
    } else {
        auto *pay = new QPushButton(texts.pay());
        ScriptName::set(pay, QStringLiteral("payrollPay:") + id);
        AppButtons::confirm(pay);
        // Set once for a row built during a payment; the connection below then follows later
        // changes. The button is its context object, so rows that have been removed are no longer
        // called.
        pay->setEnabled(!m_state->busy());
        connect(m_state, &PayrollTabState::changed, pay, [pay, state] {
            if (state)
                pay->setEnabled(!state->busy());
        });
        connect(pay, &QPushButton::clicked, card, [self, payroll] {
            if (self && self->m_state)
                Uncaught::detach(self->m_state->pay(self, payroll));
        });
        line->addWidget(pay);
    }
    return card;
}
