/*
 * Builds modal questions as widget trees inside an overlay route and turns the value the route
 * closes with into a coroutine result. Each question calls Dialogs::open with a builder that
 * creates the content and wires its buttons to the route, then waits on the shared outcome and
 * unpacks it with valueAs. When no route opens there is no outcome, and the question ends at once
 * with false or no text. In a prompt, validatePrompt decides whether the entry may leave the
 * dialog, and promptResult shapes it only after that.
 */
#include "core/widgets/dialogs.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style.h"
#include "core/theme/app_text.h"
#include "core/utils/number_input.h"
#include "core/widgets/app_field.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// A wrapping label that asks for the width of its text on one line (up to `maxWidth`), so
// a short question gets a dialog of its own width and a long one wraps at the cap.
class MessageLabel final : public QLabel
{
public:
    MessageLabel(const QString &text, int maxWidth) : QLabel(text), m_maxWidth(maxWidth) { setWordWrap(true); }

    QSize sizeHint() const override
    {
        // With the cap of 512 that confirmDialog passes, a text 200 px wide asks for 202 and one
        // 900 px wide asks for 512 and wraps. The height is then computed for that same width.
        const int width = std::min(m_maxWidth, fontMetrics().horizontalAdvance(text()) + 2);
        return {width, heightForWidth(width)};
    }

private:
    int m_maxWidth;
};

// Returned without a parent; the layout it is added to gives it one.
QLabel *titleLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(AppText::font(16, 600));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, AppColors::text);
    label->setPalette(p);
    return label;
}

QPushButton *ghostButton(const QString &text)
{
    auto *button = new QPushButton(text);
    AppButtons::ghost(button);
    return button;
}

// The one field of a prompt: label above (coloured by state), the input, and the helper
// text under it, which an error replaces.
class PromptForm final : public QWidget
{
public:
    // The options are copied, but the localizations are kept by reference and must outlive the
    // form.
    PromptForm(const AppLocalizations &l10n, const PromptOptions &options)
        : m_l10n(l10n), m_options(options)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        if (options.label) {
            m_label = new QLabel(*options.label, this);
            column->addWidget(m_label);
        }
        m_edit = new QLineEdit(options.initial, this);
        ScriptName::set(m_edit, QStringLiteral("promptField"));
        if (options.number) {
            // Numbers read left to right in every language.
            m_edit->setLayoutDirection(Qt::LeftToRight);
            // AlignAbsolute keeps Qt from swapping left for right in a mirrored layout.
            m_edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
            m_edit->setValidator(new NumberInputValidator(options.decimals, false, m_edit));
            m_edit->setInputMethodHints(options.decimals > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
        }
        column->addWidget(m_edit);
        m_note = new ElidedLabel(QString(), this);
        m_note->setObjectName(QStringLiteral("promptNote"));
        m_note->setMaxLines(2);
        column->addWidget(m_note);
        m_edit->installEventFilter(this);
        // textEdited fires for the user's edits only, not for text set by code, so the initial
        // text does not count as a started entry.
        QObject::connect(m_edit, &QLineEdit::textEdited, this, [this] {
            // Checked as the user types, once they have started.
            m_interacted = true;
            refresh();
        });
        // Nothing has been typed yet, so this shows the helper and no error, even when a required
        // field starts empty.
        refresh();
    }

    // The edit is a child and is deleted later, by the base destructor. The filter comes off here,
    // while the members that refresh() reads still exist.
    ~PromptForm() override { m_edit->removeEventFilter(this); }

    QLineEdit *edit() const { return m_edit; }

    // Shows the first failure, if any; true when the entry may be accepted.
    bool validate()
    {
        // Counts as interaction, so confirming an untouched required field shows its error.
        m_interacted = true;
        refresh();
        return !m_error;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The state is redrawn when focus comes or goes. The event is not consumed, so the edit
        // still handles it.
        if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            refresh();
        return QWidget::eventFilter(watched, event);
    }

private:
    void refresh()
    {
        // Before the first interaction no rule runs, the caller's validator included.
        m_error = m_interacted ? Dialogs::validatePrompt(m_l10n, m_edit->text(), m_options) : std::nullopt;
        AppField::showState(m_edit, m_label, m_note, m_error, m_options.helper);
    }

    const AppLocalizations &m_l10n;
    PromptOptions m_options;
    // Stays null when the options give no label.
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    ElidedLabel *m_note = nullptr;
    std::optional<QString> m_error;
    bool m_interacted = false;
};

} // namespace

namespace Dialogs {

// A sheet opens in the navigator nearest to the context, every other kind in the root one. The
// result is null when no route opened, so callers must test it before waiting.
std::shared_ptr<OverlayOutcome> open(QWidget *context, const DialogBuilder &builder, const OverlayRoute::Options &options)
{
    QWidget *navigator = options.kind == OverlayKind::sheet ? Layers::nearestNavigatorOf(context)
                                                          : Layers::rootNavigatorOf(context);
    OverlayRoute *route = OverlayRoute::open(navigator, builder, options, context);
    return route ? route->outcome() : nullptr;
}

// The content and the buttons become children of the returned frame, which itself has no parent
// yet. An empty title, a null content or an empty action list is left out, and the title and the
// buttons take their spacing with them.
QWidget *alertContent(const QString &title, QWidget *content, const QList<QWidget *> &actions)
{
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        column->addWidget(titleLabel(title));
        column->addSpacing(16);
    }
    if (content)
        column->addWidget(content);
    if (!actions.isEmpty()) {
        column->addSpacing(24);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // The stretch takes the spare width and pushes the buttons to the end of the row, the last
        // action outermost.
        row->addStretch(1);
        for (QWidget *action : actions)
            row->addWidget(action);
        column->addLayout(row);
    }
    return frame;
}

// The order matters: a blank required field reports that it is required before its text is tried
// as a number.
std::optional<QString> validatePrompt(const AppLocalizations &l10n, const QString &text, const PromptOptions &options)
{
    const WidgetsTexts texts(l10n);
    if (options.required && text.trimmed().isEmpty())
        return texts.dialogRequired();
    // An empty optional number is not parsed, but it still reaches the caller's validator below.
    if (options.number && !text.isEmpty() && !NumberInput::parse(text))
        return texts.dialogInvalidNumber();
    // The validator sees the text as typed, outer spaces included; trimming happens later, in
    // promptResult.
    if (options.validator)
        return options.validator(text);
    return std::nullopt;
}

QString promptResult(const QString &text, const PromptOptions &options)
{
    // Whole numbers and plain text are only trimmed, so " 12 " with no decimals gives "12".
    if (options.number && options.decimals > 0)
        return NumberInput::tidy(text);
    return text.trimmed();
}

} // namespace Dialogs

// The message and options are taken by value so that they live in the coroutine while the question
// is open. The context is not used after the wait, so it may be gone by then.
QCoro::Task<bool> confirmDialog(QWidget *context, QString message, ConfirmOptions options)
{
    const WidgetsTexts texts(l10nOf(context));
    auto outcome = Dialogs::open(
        context,
        [&](OverlayRoute &route) {
            // The card is at most 560 wide, with 24 px of padding on each side.
            auto *text = new MessageLabel(message, 560 - 48);
            text->setFont(AppText::font(14));
            text->setObjectName(QStringLiteral("confirmMessage"));
            // The click handlers hold a guarded pointer, so a click that comes after the route is
            // deleted does nothing.
            QPointer<OverlayRoute> self(&route);
            QPushButton *cancel = ghostButton(texts.dialogCancel());
            ScriptName::set(cancel, QStringLiteral("cancel"));
            QObject::connect(cancel, &QPushButton::clicked, &route, [self] {
                if (self)
                    self->pop(false);
            });
            auto *confirm = new QPushButton(options.confirmLabel.value_or(texts.dialogConfirm()));
            ScriptName::set(confirm, QStringLiteral("confirm"));
            if (options.danger)
                AppButtons::filled(confirm, AppColors::red, AppColors::red.darker(110));
            else
                AppButtons::ink(confirm);
            QObject::connect(confirm, &QPushButton::clicked, &route, [self] {
                if (self)
                    self->pop(true);
            });
            return Dialogs::alertContent(options.title.value_or(texts.dialogConfirmTitle()), text, {cancel, confirm});
        },
        {});
    if (!outcome)
        co_return false;
    // The awaiter gets a plain pointer; the local shared pointer keeps the outcome alive across
    // the wait.
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    // A dismissal carries no value, and neither it nor a value of another type may count as a yes.
    co_return Dialogs::valueAs<bool>(value).value_or(false);
}

namespace {

// A plain coroutine over copies: a coroutine lambda's captures live in the lambda, which its
// holder may drop while the question is open.
QCoro::Task<bool> askSendAgainOver(QPointer<QWidget> context, QString what)
{
    // The widget may have been deleted between making the ask function and calling it; the answer
    // is then false and no dialog opens.
    if (!context)
        co_return false;
    const WidgetsTexts texts(l10nOf(context));
    ConfirmOptions options;
    options.confirmLabel = texts.unsureSaveAgain();
    QCoro::Task<bool> asking = confirmDialog(context, texts.unsureSendAgain(what), options);
    co_return co_await std::move(asking);
}

} // namespace

// The returned function can be stored and called repeatedly. Each call copies the guard into the
// coroutine's own parameters, so the function may be dropped while a question is open.
UnsureWrite::Ask askSendAgain(QWidget *context)
{
    return [guarded = QPointer<QWidget>(context)](QString what) { return askSendAgainOver(guarded, std::move(what)); };
}

QCoro::Task<std::optional<QString>> promptDialog(QWidget *context, QString title, PromptOptions options)
{
    const AppLocalizations &l10n = l10nOf(context);
    const WidgetsTexts texts(l10n);
    auto outcome = Dialogs::open(
        context,
        [&](OverlayRoute &route) {
            auto *form = new PromptForm(l10n, options);
            QPointer<OverlayRoute> self(&route);
            // The handler outlives the builder call, so it carries its own copy of the options.
            const PromptOptions accepted = options;
            // Shared by the Return key and the confirm button. A failed check leaves the dialog
            // open with the error showing, and the isOpen test stops a second press from popping a
            // route that is already closing.
            auto accept = [self, form, accepted] {
                if (self && self->isOpen() && form->validate())
                    self->pop(Dialogs::promptResult(form->edit()->text(), accepted));
            };
            // The form is the context object, so the connection ends with it and the plain form
            // pointer is not used afterwards. Qt withholds returnPressed while a validator finds
            // the input unacceptable; the confirm button has no such gate and reaches validate().
            QObject::connect(form->edit(), &QLineEdit::returnPressed, form, accept);
            QPushButton *cancel = ghostButton(texts.dialogCancel());
            cancel->setObjectName(QStringLiteral("cancel"));
            // Dismissing instead of popping keeps a cancel apart from an accepted empty text,
            // which is possible when the field is not required.
            QObject::connect(cancel, &QPushButton::clicked, &route, [self] {
                if (self)
                    self->dismiss();
            });
            auto *confirm = new QPushButton(texts.dialogConfirm());
            ScriptName::set(confirm, QStringLiteral("confirm"));
            AppButtons::confirm(confirm);
            QObject::connect(confirm, &QPushButton::clicked, form, accept);
            route.setInitialFocus(form->edit());
            return Dialogs::alertContent(title, form, {cancel, confirm});
        },
        {});
    if (!outcome)
        co_return std::nullopt;
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    // The type must match exactly: promptResult returns a QString, and that is what is unpacked
    // here.
    co_return Dialogs::valueAs<QString>(value);
}
