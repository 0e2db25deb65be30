/*
 * Builds the form that records one check-in or check-out and hands the answer back to a coroutine.
 * showPunchDialog opens an overlay holding a PunchDialog and waits; the record button pops a
 * PunchChoice through the route, while cancel dismisses it. The form's state is the mode and the
 * picked time: setAnotherTime and setTime change them and then call render, which brings the
 * widgets into line. Whether the time is acceptable is asked of PunchRules afresh each time,
 * against the clock's present, so no verdict is stored.
 */
#include "features/hr/ui/punch_dialog.h"

#include "core/errors/uncaught.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/time_picker.h"
#include "features/hr/data/hr_rules.h"
#include "features/hr/texts.h"
#include "features/hr/ui/employee_actions.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kPunchNowIcon = 0xEA0B;   // bolt
constexpr char16_t kPunchClockIcon = 0xE8B5; // schedule
constexpr int kPunchDialogWidth = 380;
const QString kPunchNow = QStringLiteral("now");
const QString kPunchOther = QStringLiteral("other");

// The interface's time format: "h:mm a" in the language's words, with Latin digits.
QString punchTimeText(const QTime &time)
{
    // The date only completes the QDateTime that Fmt::time takes; callers have just a time of day.
    return Fmt::time(QDateTime(QDate(2000, 1, 3), time));
}

} // namespace

PunchDialog::PunchDialog(Params params, Clock &clock, OverlayRoute &route, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_clock(clock), m_route(route)
{
    setObjectName(QStringLiteral("punchDialog"));
    // The parent is asked for the language when there is one, so the texts follow the screen that
    // the dialog is made under.
    const HrTexts texts(l10nOf(parent ? parent : this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *question = new QLabel(texts.whenDidItHappen());
    question->setFont(AppText::font(14, 600));
    column->addWidget(question);
    m_mode = new SegmentedChoice(
        {{kPunchNow, texts.now(), kPunchNowIcon}, {kPunchOther, texts.anotherTime(), kPunchClockIcon}}, kPunchNow);
    // Each way keeps its own glyph when chosen: the tint alone marks the choice.
    m_mode->setCheckMark(false);
    ScriptName::set(m_mode, QStringLiteral("punchMode"));
    connect(m_mode, &SegmentedChoice::chosen, this, [this](const QString &value) { setAnotherTime(value == kPunchOther); });
    column->addWidget(m_mode);
    m_nowLabel = new QLabel;
    m_nowLabel->setObjectName(QStringLiteral("punchNow"));
    m_nowLabel->setFont(AppText::font(34, 700));
    m_nowLabel->setAlignment(Qt::AlignCenter);
    m_nowLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::brand.name()));
    column->addWidget(m_nowLabel);
    m_timeButton = new QPushButton(AppIcons::icon(kPunchClockIcon, AppColors::text), {});
    ScriptName::set(m_timeButton, QStringLiteral("punchTime"));
    AppButtons::secondary(m_timeButton);
    m_timeButton->setFont(AppText::font(26, 700));
    m_timeButton->setFixedHeight(60);
    connect(m_timeButton, &QPushButton::clicked, this, [this] {
        QPointer<PunchDialog> self(this);
        const QString help = HrTexts(l10nOf(this)).chooseTheTime();
        // The values go in as parameters, not captures: a coroutine keeps its parameters across
        // the wait, whereas a lambda's captures die with the temporary lambda. The guarded pointer
        // is tested afterwards because the dialog can be destroyed while the picker is open, and a
        // picker closed without a choice leaves the time as it was.
        Uncaught::detach([](QPointer<PunchDialog> dialog, QTime initial, QString help) -> QCoro::Task<void> {
            const std::optional<QTime> chosen = co_await pickTime(dialog, initial, help);
            if (dialog && chosen)
                dialog->setTime(*chosen);
        }(self, m_time, help));
    });
    column->addWidget(m_timeButton);
    m_error = new QLabel;
    ScriptName::set(m_error, QStringLiteral("punchError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::Tone::red.name()));
    column->addWidget(m_error);

    auto *cancel = new QPushButton(texts.cancel());
    cancel->setObjectName(QStringLiteral("cancel"));
    AppButtons::ghost(cancel);
    // The buttons hold a guarded pointer to the route, so a click that comes after the route is
    // gone does nothing.
    QPointer<OverlayRoute> dialog(&m_route);
    connect(cancel, &QPushButton::clicked, this, [dialog] {
        if (dialog)
            dialog->dismiss();
    });
    m_record = new QPushButton(m_params.checkingIn ? texts.recordCheckIn() : texts.recordCheckOut());
    ScriptName::set(m_record, QStringLiteral("punchRecord"));
    AppButtons::confirm(m_record);
    connect(m_record, &QPushButton::clicked, this, [this, dialog] {
        // The rules are asked again at the click, since the clock has moved on since render() last
        // set the button's state.
        if (!dialog || error())
            return;
        dialog->pop(PunchChoice{m_nowMode ? std::nullopt : std::optional<QDateTime>(picked())});
    });
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(m_record);
    column->addSpacing(8);
    column->addLayout(actions);
    // This comes last because render() touches widgets created throughout the constructor.
    render();
}

QDateTime PunchDialog::picked() const
{
    // m_time carries no day, so the instant is worked out from the clock's present on each call
    // and can differ between calls.
    return PunchRules::picked(m_clock.now(), m_time);
}

std::optional<QString> PunchDialog::error() const
{
    if (m_nowMode)
        return std::nullopt;
    const std::optional<PunchRules::PunchError> fault =
        PunchRules::error(picked(), m_clock.now(), m_params.checkingIn, m_params.checkIn);
    if (!fault)
        return std::nullopt;
    const HrTexts texts(l10nOf(this));
    // Any fault other than notYet is shown as a check-out before its check-in.
    return *fault == PunchRules::PunchError::notYet ? texts.notYet() : texts.outBeforeIn();
}

void PunchDialog::setAnotherTime(bool another)
{
    m_nowMode = !another;
    // Only the first switch fills in a suggestion from the expected time. After that the user's
    // time survives a change of mode: pick 08:15, go to "now" and back, and 08:15 is still there.
    if (another && !m_timeChosen) {
        m_time = PunchRules::sane(m_params.expected, m_clock.now().time());
        m_timeChosen = true;
    }
    // The method is public, so the control is set here too and agrees with m_nowMode even when the
    // call did not come from it.
    m_mode->setValue(another ? kPunchOther : kPunchNow);
    render();
}

void PunchDialog::setTime(const QTime &time)
{
    // Seconds are dropped, so 14:05:42 becomes 14:05:00, the precision the button shows.
    m_time = QTime(time.hour(), time.minute());
    m_timeChosen = true;
    render();
}

void PunchDialog::render()
{
    m_nowLabel->setVisible(m_nowMode);
    m_nowLabel->setText(punchTimeText(m_clock.now().time()));
    m_timeButton->setVisible(!m_nowMode);
    m_timeButton->setText(punchTimeText(m_time));
    // One answer drives both the message and the button, so a disabled record button has its
    // reason on show.
    const std::optional<QString> fault = error();
    m_error->setVisible(fault.has_value());
    m_error->setText(fault.value_or(QString()));
    m_record->setEnabled(!fault);
}

// Two kinds of "empty" must be kept apart by callers: no PunchChoice means the dialog did not open
// or closed without an answer, while a PunchChoice with an empty `at` means the user recorded
// "now".
QCoro::Task<std::optional<PunchChoice>> showPunchDialog(QWidget *context, std::optional<QDateTime> checkIn,
                                                        bool checkingIn, QString name, std::optional<QTime> expected)
{
    const HrTexts texts(l10nOf(context));
    Clock &clock = EmployeeActions::clockOf(context);
    const QString title = checkingIn ? texts.checkInTitle(name) : texts.checkOutTitle(name);
    OverlayRoute::Options options;
    options.maxWidth = kPunchDialogWidth;
    options.minWidth = kPunchDialogWidth;
    auto outcome = Dialogs::open(
        context,
        [&](OverlayRoute &route) {
            auto *dialog = new PunchDialog({name, checkingIn, checkIn, expected}, clock, route, context);
            // Made under the screen so it speaks its language; the dialog's card takes it over.
            return Dialogs::alertContent(title, dialog, {});
        },
        options);
    if (!outcome)
        co_return std::nullopt;
    // The awaiter borrows a raw pointer, so `outcome` has to stay alive in this coroutine until
    // the wait ends.
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    co_return Dialogs::valueAs<PunchChoice>(value);
}
