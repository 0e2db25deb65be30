#pragma once

#include "core/network/unsure_write.h"
#include "core/widgets/context.h"
#include "core/widgets/overlay_route.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;
class QWidget;

// The one dialog kit. Every dialog covers the whole window, opens with a 180 ms zoom and
// fade, and closes on a tap outside or Escape; a phone-sized window gets bottom sheets on
// the current section instead. Each routine completes with what the dialog popped.

// The content builder receives the route: `route.pop(value)` closes it with a value.
using DialogBuilder = OverlayRoute::Builder;

namespace Dialogs {
// Opens `builder`'s content as a route; the outcome completes when it closes. The route
// belongs to `context`: it closes when `context` is deleted or closed, and none opens for a
// closed one (no outcome). The content copies what it shows and holds owners or guarded
// pointers to what it changes, never plain references into the opener's screen.
std::shared_ptr<OverlayOutcome> open(QWidget *context, const DialogBuilder &builder, const OverlayRoute::Options &options);

template<typename T>
std::optional<T> valueAs(const std::optional<std::any> &value)
{
    if (value) {
        if (const T *typed = std::any_cast<T>(&*value))
            return *typed;
    }
    return std::nullopt;
}

// The frame of a question: title, content, then the buttons at the end, with the usual
// spacing. For dialogs that are not plain confirm or prompt questions.
QWidget *alertContent(const QString &title, QWidget *content, const QList<QWidget *> &actions);
} // namespace Dialogs

// A dialog over the whole window; no value when dismissed (or popped with another type).
template<typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget *context, DialogBuilder builder)
{
    auto outcome = Dialogs::open(context, builder, {});
    if (!outcome)
        co_return std::nullopt;
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    co_return Dialogs::valueAs<T>(value);
}

struct ConfirmOptions
{
    std::optional<QString> title;         // default "Are you sure?"
    std::optional<QString> confirmLabel;  // default "Confirm"
    bool danger = false;                  // a red confirm button
};

// True only when the confirm button was pressed; false on Cancel and on dismissal.
QCoro::Task<bool> confirmDialog(QWidget *context, QString message, ConfirmOptions options = {});

// Asks over `context` whether a write whose answer was lost, and which the service's records
// cannot place, goes again; it names what may already be saved. False once `context` is gone.
UnsureWrite::Ask askSendAgain(QWidget *context);

struct PromptOptions
{
    QString initial;
    std::optional<QString> label;
    std::optional<QString> helper;
    bool number = false;
    int decimals = 2;
    bool required = true;
    // A further check: an error text, or none when valid.
    std::function<std::optional<QString>(const QString &)> validator;
};

// A one-field question. Completes with the accepted text (trimmed; a number with decimals
// tidied), or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> promptDialog(QWidget *context, QString title, PromptOptions options = {});

namespace Dialogs {
// The first failing rule for `text`: required, then a readable number, then the caller's own.
std::optional<QString> validatePrompt(const AppLocalizations &l10n, const QString &text, const PromptOptions &options);
// What an accepted prompt gives back for `text`.
QString promptResult(const QString &text, const PromptOptions &options);
} // namespace Dialogs

// A form as a bottom sheet on a phone-sized window (the current section's), else as a
// dialog at most `maxWidth` wide.
template<typename T>
QCoro::Task<std::optional<T>> showAdaptiveSheet(QWidget *context, DialogBuilder builder, int maxWidth = 640)
{
    OverlayRoute::Options options;
    options.maxWidth = maxWidth;
    options.kind = isPhone(context) ? OverlayKind::sheet : OverlayKind::dialog;
    if (options.kind == OverlayKind::sheet)
        options.maxWidth = 640;
    auto outcome = Dialogs::open(context, builder, options);
    if (!outcome)
        co_return std::nullopt;
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    co_return Dialogs::valueAs<T>(value);
}
