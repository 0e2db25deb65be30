/*
 * Carries out punches and pay adjustments for an employee and provides the row of buttons that
 * picks an adjustment type. recordPunch() and recordAdjustment() first ask the user through
 * dialogs, then build a body and hand it to send(), which posts it and reports the result on
 * screen. Each answers true only when the post succeeded. The screen can close during any wait, so
 * it is held through a guarded pointer and checked before it is used again.
 */
#include "features/hr/ui/employee_actions.h"

#include "core/auth/session.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/layers.h"
#include "features/hr/data/hr_rules.h"
#include "features/hr/texts.h"
#include "features/hr/ui/punch_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr char16_t kBonusIcon = 0xE3BA;     // add circle outline
constexpr char16_t kDeductionIcon = 0xE15D; // remove circle outline
constexpr char16_t kAdvanceIcon = 0xE227;   // money notes

bool actionsGone(const QPointer<QWidget> &context)
{
    return Layers::isClosed(context);
}

} // namespace

namespace EmployeeActions {

// The tests run left to right, so a missing scope, service set or clock falls through to the
// system clock. The caller gets a reference and does not own the clock.
Clock &clockOf(const QWidget *context)
{
    if (AppScope *scope = scopeOf(context); scope && scope->services() && scope->services()->clock)
        return *scope->services()->clock;
    return Clock::system();
}

// Path and body are taken by value so that they survive the wait. A missing scope or service set
// answers false without a message; a failed post shows its error if the screen is still open.
QCoro::Task<bool> send(QWidget *context, QString path, json::object body)
{
    QPointer<QWidget> alive(context);
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services())
        co_return false;
    ApiClient &client = *scope->services()->api;
    try {
        co_await client.post(path, json::value(std::move(body)));
    } catch (...) {
        if (!actionsGone(alive))
            showError(alive, std::current_exception());
        co_return false;
    }
    // Closing the screen drops only the message: the post has landed, so the answer is still true.
    if (!actionsGone(alive))
        toast(alive, HrTexts(l10nOf(alive)).saved());
    co_return true;
}

// The employee's own record decides the direction: with a check-in present this punch is a
// check-out, otherwise a check-in. The expected time follows suit, from shift_end or shift_start.
// Cancelling the dialog, or closing the screen meanwhile, sends nothing.
QCoro::Task<bool> recordPunch(QWidget *context, json::object employee)
{
    QPointer<QWidget> alive(context);
    const std::optional<QDateTime> checkIn = PunchRules::checkInOf(employee);
    const bool checkingIn = !checkIn;
    const std::optional<QTime> expected =
        PunchRules::expectedTime(Json::text(employee, checkingIn ? "shift_start" : "shift_end"));
    const std::optional<PunchChoice> choice =
        co_await showPunchDialog(context, checkIn, checkingIn, Json::text(employee, "name"), expected);
    if (!choice || actionsGone(alive))
        co_return false;
    const QString path = QStringLiteral("/employees/%1/punch").arg(Json::integer(employee, "id"));
    co_return co_await send(alive, path, PunchRules::body(choice->at));
}

// Asks for the amount, then the reason, and posts both with the type and date. The cash account is
// read before the first prompt, while the screen is certain to exist. Without an amount nothing is
// sent.
QCoro::Task<bool> recordAdjustment(QWidget *context, qint64 employeeId, QString type, std::optional<QDate> date)
{
    QPointer<QWidget> alive(context);
    const std::optional<qint64> cashBox = sessionOf(context).defaultCashAccountId();
    const HrTexts texts(l10nOf(context));
    PromptOptions amountOptions;
    amountOptions.label = texts.amount();
    amountOptions.number = true;
    amountOptions.decimals = 2;
    const std::optional<QString> amount =
        co_await promptDialog(context, HrLabels::adjustmentLabel(l10nOf(context), type), amountOptions);
    if (!amount || actionsGone(alive))
        co_return false;
    // The reason is optional: no answer becomes empty text, and surrounding spaces are trimmed
    // before it goes into the body.
    PromptOptions reasonOptions;
    reasonOptions.required = false;
    const std::optional<QString> reason = co_await promptDialog(alive, texts.reason(), reasonOptions);
    if (actionsGone(alive))
        co_return false;
    const json::object body =
        PunchRules::adjustmentBody(type, Fmt::toDouble(*amount), date, reason.value_or(QString()).trimmed(), cashBox);
    co_return co_await send(alive, QStringLiteral("/employees/%1/adjustments").arg(employeeId), body);
}

} // namespace EmployeeActions

// Builds one button for each adjustment type. The type string serves three ends: it selects the
// label, completes the object name, as in "adjust:bonus", and is what onPick receives.
AdjustmentButtons::AdjustmentButtons(std::function<void(const QString &type)> onPick, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    struct Look
    {
        QString type;
        QColor colour;
        char16_t icon;
    };
    const QList<Look> looks{{QStringLiteral("bonus"), AppColors::Tone::green, kBonusIcon},
                            {QStringLiteral("deduction"), AppColors::Tone::red, kDeductionIcon},
                            {QStringLiteral("advance"), AppColors::Tone::amber, kAdvanceIcon}};
    for (const Look &look : looks) {
        auto *button = new QPushButton(AppIcons::icon(look.icon, look.colour), HrLabels::adjustmentLabel(l10nOf(parent ? parent : this), look.type));
        button->setObjectName(QStringLiteral("adjust:") + look.type);
        button->setIconSize({16, 16});
        button->setFont(AppText::font(13, 600));
        button->setCursor(Qt::PointingHandCursor);
        // The background is the button's own colour at a tenth of its opacity. It needs HexArgb,
        // because the plain colour name leaves out the alpha and would paint text and background
        // alike.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; "
                                             "padding: 4px 10px; }")
                                  .arg(look.colour.name(), AppColors::withOpacity(look.colour, 0.10).name(QColor::HexArgb)));
        // The callback and type are captured by copy, since the loop variable and the list are
        // gone by the time a click arrives.
        connect(button, &QPushButton::clicked, this, [onPick, type = look.type] {
            if (onPick)
                onPick(type);
        });
        row->addWidget(button);
    }
    // Takes up the spare width, so the buttons stay together at the start of the row.
    row->addStretch(1);
}
