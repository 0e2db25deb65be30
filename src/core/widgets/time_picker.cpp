/*
 * Asks for a time through a coroutine that runs either a replacement picker or the built-in
 * dialog. The replacement is one function shared by the whole process, and an empty one means the
 * dialog. The dialog's buttons end its route with a time or by dismissal, and the waiting
 * coroutine turns that into the optional result.
 */
#include "core/widgets/time_picker.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A static inside the function is built on first use, so it is ready even if called during static
// initialisation.
TimePickerFn &timePickerOverride()
{
    static TimePickerFn picker;
    return picker;
}

} // namespace

void setTimePicker(TimePickerFn picker)
{
    timePickerOverride() = std::move(picker);
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial, QString help)
{
    // The function is copied into the coroutine's frame, so calling setTimePicker during the wait
    // does not destroy the picker that is still running.
    if (const TimePickerFn picker = timePickerOverride())
        co_return co_await picker(context, initial, std::move(help));
    co_return co_await showTimePickerDialog(context, initial, std::move(help));
}

QCoro::Task<std::optional<QTime>> showTimePickerDialog(QWidget *context, QTime initial, QString help)
{
    const WidgetsTexts texts(l10nOf(context));
    OverlayRoute::Options options;
    options.maxWidth = 320;
    auto outcome = Dialogs::open(
        context,
        [&](OverlayRoute &route) {
            QPointer<OverlayRoute> self(&route);
            auto *body = new QWidget;
            auto *column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            // An invalid initial time would leave nothing sensible to edit, so the dialog starts
            // at 09:00.
            auto *edit = new QTimeEdit(initial.isValid() ? initial : QTime(9, 0));
            ScriptName::set(edit, QStringLiteral("timePickerEdit"));
            // Hours and minutes are always Latin digits in a 24-hour clock, whatever the
            // interface language: the same reading in every language and no AM/PM slip.
            edit->setLocale(QLocale::c());
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
            edit->setFont(AppText::font(28, 700));
            edit->setAlignment(Qt::AlignCenter);
            // Hours stay left of minutes even in a right-to-left interface.
            edit->setLayoutDirection(Qt::LeftToRight);
            edit->setMinimumHeight(56);
            column->addWidget(edit);
            QPushButton *cancel = new QPushButton(texts.dialogCancel());
            cancel->setObjectName(QStringLiteral("cancel"));
            AppButtons::ghost(cancel);
            // With the route as context the connection ends when the route is destroyed.
            QObject::connect(cancel, &QPushButton::clicked, &route, [self] {
                if (self)
                    self->dismiss();
            });
            auto *confirm = new QPushButton(texts.dialogConfirm());
            ScriptName::set(confirm, QStringLiteral("timePickerConfirm"));
            AppButtons::ink(confirm);
            QObject::connect(confirm, &QPushButton::clicked, &route, [self, edit] {
                if (self)
                    self->pop(QTime(edit->time().hour(), edit->time().minute()));
            });
            route.setInitialFocus(edit);
            return Dialogs::alertContent(help, body, {cancel, confirm});
        },
        options);
    // No route was opened, so there is nothing to wait for and the answer is none.
    if (!outcome)
        co_return std::nullopt;
    // The awaiter is given just the pointer, so outcome has to stay in this frame until the wait
    // ends.
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    co_return Dialogs::valueAs<QTime>(value);
}
