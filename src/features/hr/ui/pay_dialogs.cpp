/*
 * Asks the user to confirm salary payments, for one employee or for a whole month, and returns the
 * answer without sending anything. Both show functions run through showPayColumnDialog, which
 * opens the route, waits and unwraps the popped value, and both dialogs get their buttons from
 * payFooter. PayDialog keeps its single choice in a flag and restyles its options when that
 * changes. PayAllDialog leaves the month, the loaded summary and the error to a PayAllDialogState
 * and redraws on its changed signal. The month-arrow helpers are shared with the payroll tab.
 */
#include "features/hr/ui/pay_dialogs.h"

#include "core/errors/friendly_error.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/script_name.h"
#include "core/widgets/spinner.h"
#include "features/hr/payroll/texts.h"
#include "features/hr/ui/employee_actions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kPayColumnWidth = 400;
constexpr int kPayDialogPadding = 48;
// A fixed box for the month label, so the arrows beside it do not shift when a longer or shorter
// month name comes in.
constexpr int kPayMonthBox = 170;
const QColor kPayGrey = AppColors::rgb(0x64748B);

// A radio option drawn as a flat button: the filled icon and the accent colour mark the chosen one.
void payStyleOption(QPushButton *option, bool chosen)
{
    // The weight is part of the style sheet, 600 or 400, so one call switches icon, colour and
    // weight together; the font set in payOption supplies the size.
    const QColor colour = chosen ? AppColors::brand : AppColors::text;
    option->setIcon(AppIcons::icon(chosen ? AppIcons::radioChecked : AppIcons::radioUnchecked, chosen ? AppColors::brand : kPayGrey));
    option->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; text-align: left; "
                                         "padding: 6px 0; font-weight: %2; }")
                              .arg(colour.name(), chosen ? QStringLiteral("600") : QStringLiteral("400")));
}

// Makes the bare button. Icon, colour and weight come from payStyleOption, so an option has to be
// styled before it tells whether it is chosen.
QPushButton *payOption(const QString &text)
{
    auto *option = new QPushButton(text);
    option->setCursor(Qt::PointingHandCursor);
    option->setIconSize({20, 20});
    option->setFont(AppText::font(13, 400));
    return option;
}

struct PayFooterTexts
{
    QString cancel;
    QString confirm;
    QString confirmName;
};

// Both payment dialogs end the same way: Cancel closes without an answer, the confirm button
// hands the open dialog to `onConfirm`, which pops it with its own answer (or leaves it open).
// The buttons live in the content itself, so the dialog frame gets no actions of its own.
QPushButton *payFooter(QWidget *owner, QVBoxLayout *column, int gap, OverlayRoute &route, const PayFooterTexts &texts,
                       std::function<void(OverlayRoute &)> onConfirm)
{
    // The route can be destroyed before the buttons are, in which case this pointer is null and
    // both handlers do nothing.
    QPointer<OverlayRoute> dialog(&route);
    auto *cancel = new QPushButton(texts.cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    AppButtons::ghost(cancel);
    QObject::connect(cancel, &QPushButton::clicked, owner, [dialog] {
        if (dialog)
            dialog->dismiss();
    });
    auto *confirm = new QPushButton(texts.confirm);
    ScriptName::set(confirm, texts.confirmName);
    AppButtons::confirm(confirm);
    // The owner is the context object: Qt drops the connection when it is destroyed, so a callback
    // that captured the owner cannot run after it.
    QObject::connect(confirm, &QPushButton::clicked, owner, [dialog, onConfirm = std::move(onConfirm)] {
        if (dialog)
            onConfirm(*dialog);
    });
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addSpacing(gap);
    column->addLayout(actions);
    // Handed back so that the dialog can enable and disable it later, as PayAllDialog::render
    // does.
    return confirm;
}

// Both payment dialogs: a titled column of one width whose content carries its own buttons;
// `content` makes it for the dialog's route.
template<typename T, typename Content>
QCoro::Task<std::optional<T>> showPayColumnDialog(QWidget *context, QString title, Content content)
{
    // Equal minimum and maximum pin the width at 400 + 48 = 448, whatever the texts need.
    OverlayRoute::Options options;
    options.minWidth = kPayColumnWidth + kPayDialogPadding;
    options.maxWidth = kPayColumnWidth + kPayDialogPadding;
    auto outcome = Dialogs::open(
        context, [&](OverlayRoute &route) { return Dialogs::alertContent(title, content(route), {}); }, options);
    if (!outcome)
        co_return std::nullopt;
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    // T must be the very type the footer's callback pops: PayChoice for PayDialog and QDate for
    // PayAllDialog.
    co_return Dialogs::valueAs<T>(value);
}

} // namespace

// Leaves the icon unset because it depends on the reading direction; payrollArrowIcons supplies it
// when the owner renders.
QToolButton *payrollMonthArrow(const QString &name, const QString &tip)
{
    auto *arrow = new QToolButton;
    ScriptName::set(arrow, name);
    AppButtons::icon(arrow);
    arrow->setToolTip(tip);
    return arrow;
}

void payrollArrowIcons(QToolButton *previous, QToolButton *next, Qt::LayoutDirection direction)
{
    // "Previous" points to the start edge and "next" to the end edge, in either direction.
    const bool rtl = direction == Qt::RightToLeft;
    previous->setIcon(AppIcons::icon(rtl ? AppIcons::chevronRight : AppIcons::chevronLeft, AppColors::text));
    next->setIcon(AppIcons::icon(rtl ? AppIcons::chevronLeft : AppIcons::chevronRight, AppColors::text));
}

// Both dates go through thisMonth first, so isPast and bookingDate get them in the same form
// whatever day the caller passed. The two options are made for a past month alone; otherwise their
// pointers stay null and m_bookToday keeps its starting value, true.
PayDialog::PayDialog(QString amountText, QDate month, QDate current, OverlayRoute &route, QWidget *parent)
    : QWidget(parent), m_month(PayrollMonths::thisMonth(month)), m_current(PayrollMonths::thisMonth(current))
{
    setObjectName(QStringLiteral("payDialog"));
    setFixedWidth(kPayColumnWidth);
    const HrPayrollTexts texts(l10nOf(parent ? parent : this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *amount = new QLabel(amountText);
    amount->setObjectName(QStringLiteral("payAmount"));
    amount->setFont(AppText::font(18, 700));
    column->addWidget(amount);
    const QString today = Fmt::month(m_current);
    // With a March salary and May as the current month, the user picks between booking in May and
    // booking in March. With May for both there is nothing to pick, and a grey line just states
    // the month.
    if (PayrollMonths::isPast(m_month, m_current)) {
        auto *question = new QLabel(texts.whichMonthBooked());
        question->setFont(AppText::font(13, 600));
        question->setWordWrap(true);
        column->addSpacing(4);
        column->addWidget(question);
        m_today = payOption(texts.currentMonthBooked(today));
        m_today->setObjectName(QStringLiteral("bookToday"));
        m_monthEnd = payOption(texts.salaryMonthBooked(Fmt::month(m_month)));
        ScriptName::set(m_monthEnd, QStringLiteral("bookMonthEnd"));
        // Each option sets a fixed value and does not flip the flag, so pressing the chosen one
        // again leaves it chosen.
        connect(m_today, &QPushButton::clicked, this, [this] { setBookToday(true); });
        connect(m_monthEnd, &QPushButton::clicked, this, [this] { setBookToday(false); });
        column->addWidget(m_today);
        column->addWidget(m_monthEnd);
    } else {
        auto *line = new QLabel(texts.currentMonthBooked(today));
        line->setObjectName(QStringLiteral("bookTodayLine"));
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(kPayGrey.name()));
        column->addWidget(line);
    }

    // choice() is called at the click, so the answer follows the option that is marked at that
    // moment.
    m_pay = payFooter(this, column, 16, route, {texts.cancel(), texts.pay(), QStringLiteral("payConfirm")},
                      [this](OverlayRoute &dialog) { dialog.pop(choice()); });
    render();
}

// Stores the flag even when the dialog shows no options; choice passes it on to bookingDate in
// that case too.
void PayDialog::setBookToday(bool today)
{
    m_bookToday = today;
    render();
}

// Worked out afresh from the two months and the flag. Nothing is cached, so it cannot fall behind
// setBookToday.
PayChoice PayDialog::choice() const
{
    return {PayrollMonths::bookingDate(m_month, m_current, m_bookToday)};
}

void PayDialog::render()
{
    // Both pointers are null unless the salary month is past.
    if (m_today)
        payStyleOption(m_today, m_bookToday);
    if (m_monthEnd)
        payStyleOption(m_monthEnd, !m_bookToday);
}

QCoro::Task<std::optional<PayChoice>> showPayDialog(QWidget *context, QDate month, QString amountText, QString title)
{
    // The current month comes from the context's clock, not the system's, so the dialog agrees
    // with the rest of the screen on what is past.
    const QDate current = PayrollMonths::thisMonth(EmployeeActions::clockOf(context).now().date());
    // The lambda captures by reference, which holds because this coroutine's frame, with its
    // parameters and `current`, stays alive until the inner one has finished.
    co_return co_await showPayColumnDialog<PayChoice>(context, std::move(title), [&](OverlayRoute &route) -> QWidget * {
        return new PayDialog(amountText, month, current, route, context);
    });
}

// The state is a child of the dialog, so QObject deletes it. It takes over the loader, and with it
// the work of fetching a month's summary.
PayAllDialog::PayAllDialog(QDate month, QDate current, PayAllDialogState::Loader loader, OverlayRoute &route, QWidget *parent)
    : QWidget(parent), m_state(new PayAllDialogState(month, current, std::move(loader), this))
{
    setObjectName(QStringLiteral("payAllDialog"));
    setFixedWidth(kPayColumnWidth);
    const HrPayrollTexts texts(l10nOf(parent ? parent : this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *question = new QLabel(texts.whichMonthsSalaries());
    question->setFont(AppText::font(13, 600));
    column->addWidget(question);

    auto *stepper = new QHBoxLayout;
    stepper->addStretch(1);
    m_previous = payrollMonthArrow(QStringLiteral("payAllPrevious"), texts.previousMonth());
    // The arrows just ask the state to move. Label, spinner, status and confirm button change in
    // render, once the state reports the change.
    connect(m_previous, &QToolButton::clicked, this, [this] { m_state->move(-1); });
    stepper->addWidget(m_previous);
    m_month = new QLabel;
    m_month->setObjectName(QStringLiteral("payAllMonth"));
    m_month->setFixedWidth(kPayMonthBox);
    m_month->setAlignment(Qt::AlignCenter);
    m_month->setFont(AppText::font(18, 700));
    m_month->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::brand.name()));
    stepper->addWidget(m_month);
    m_next = payrollMonthArrow(QStringLiteral("payAllNext"), texts.nextMonth());
    connect(m_next, &QToolButton::clicked, this, [this] { m_state->move(1); });
    stepper->addWidget(m_next);
    stepper->addStretch(1);
    column->addLayout(stepper);

    auto *spinnerRow = new QHBoxLayout;
    spinnerRow->addStretch(1);
    auto *spinner = new Spinner(18, 2.0, AppColors::brand);
    m_spinner = spinner;
    spinnerRow->addWidget(spinner);
    spinnerRow->addStretch(1);
    column->addLayout(spinnerRow);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("payAllStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    m_pay = payFooter(this, column, 8, route, {texts.cancel(), texts.payAll(), QStringLiteral("payAllConfirm")},
                      [this](OverlayRoute &dialog) {
                          // Checked at the click as well as through the button's enabled state. If
                          // the month cannot be paid, nothing is popped and the dialog stays open.
                          if (m_state->canPay())
                              dialog.pop(m_state->month());
                      });

    // Connected before load, so that a change reported straight away is not missed. The
    // constructor does not call render itself and relies on this signal for the first drawing.
    connect(m_state, &PayAllDialogState::changed, this, [this] { render(); });
    m_state->load();
}

PayAllDialog::~PayAllDialog()
{
    // Children are deleted after this body has run, so m_state is still valid here and learns of
    // the closing before it goes.
    m_state->close();
}

void PayAllDialog::changeEvent(QEvent *event)
{
    // The arrow icons are picked by direction in render, so a switch of direction needs a redraw.
    if (event->type() == QEvent::LayoutDirectionChange)
        render();
    QWidget::changeEvent(event);
}

// Shows one of four things: the spinner, an error, the count and total, or a line saying nothing
// is unpaid. The status label serves the last three, so each branch sets text, font and colour;
// leaving one out would keep the look of the previous month's result.
void PayAllDialog::render()
{
    const HrPayrollTexts texts(l10nOf(this));
    m_month->setText(Fmt::month(m_state->month()));
    payrollArrowIcons(m_previous, m_next, layoutDirection());
    m_next->setEnabled(m_state->canGoNext());
    const std::optional<PayrollSummary> &summary = m_state->summary();
    // An error takes precedence over a summary, and with neither of them the answer is still
    // awaited. A summary with count 0 is a finished answer, so it hides the spinner.
    const bool waiting = !m_state->error() && !summary;
    m_spinner->setVisible(waiting);
    m_status->setVisible(!waiting);
    if (m_state->error()) {
        m_status->setText(friendlyError(l10nOf(this), m_state->error()));
        m_status->setFont(AppText::font(13, 400));
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::Tone::red.name()));
    } else if (summary && summary->count != 0) {
        m_status->setText(texts.salariesCount(summary->count, Fmt::money(summary->total, texts.egp())));
        m_status->setFont(AppText::font(14, 700));
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::text.name()));
    } else if (summary) {
        m_status->setText(texts.noUnpaid());
        m_status->setFont(AppText::font(13, 700));
        m_status->setStyleSheet(QStringLiteral("color: %1;").arg(kPayGrey.name()));
    }
    m_pay->setEnabled(m_state->canPay());
}

// The month passed in is where the dialog opens. The user can step away from it, so callers must
// go by the returned date.
QCoro::Task<std::optional<QDate>> showPayAllDialog(QWidget *context, QDate month, PayAllDialogState::Loader loader)
{
    const QDate current = PayrollMonths::thisMonth(EmployeeActions::clockOf(context).now().date());
    co_return co_await showPayColumnDialog<QDate>(context, HrPayrollTexts(l10nOf(context)).payAllSalaries(),
                                                  [&](OverlayRoute &route) -> QWidget * {
                                                      return new PayAllDialog(month, current, loader, route, context);
                                                  });
}
