/*
 * Wraps one of two editors, a QLineEdit or a QPlainTextEdit, with a label above and a note below.
 * The constructor makes the choice once, so exactly one of m_line and m_multi is set afterwards
 * and the other methods branch on m_line. Errors, helper changes and focus changes all end in
 * refresh, which hands the current state to the static showState. The field does not check itself
 * while the user types: m_error changes only through validate or setErrorText.
 */
#include "core/widgets/app_field.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_style.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/number_input.h"
#include "core/widgets/elided_label.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kIconPx = 20;

// These hints only advise the platform's input method; what a number field accepts is decided by
// the validator set in the constructor.
Qt::InputMethodHints hintsFor(AppField::KeyboardType type, const AppField::Params &params)
{
    using K = AppField::KeyboardType;
    switch (type) {
    case K::number:
        return params.decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly;
    case K::phone:
        return Qt::ImhDialableCharactersOnly;
    case K::email:
        return Qt::ImhEmailCharactersOnly;
    case K::url:
        return Qt::ImhUrlCharactersOnly;
    case K::dateTime:
        return Qt::ImhDate | Qt::ImhTime;
    case K::multiline:
        return Qt::ImhMultiLine;
    case K::text:
        break;
    }
    return Qt::ImhNone;
}

} // namespace

AppField::AppField(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!m_params.label.isEmpty()) {
        m_label = new QLabel(m_params.label, this);
        column->addWidget(m_label);
    }

    // Hidden text and numbers win over maxLines: a number field with maxLines 4 still gets the
    // single-line editor, and lines() then returns 1.
    const bool multiLine = !m_params.obscure && !m_params.number && m_params.maxLines > 1;
    // An explicit keyboardType changes the input hints alone, not which editor is made.
    const KeyboardType keyboard = m_params.keyboardType.value_or(m_params.number ? KeyboardType::number
                                                                 : multiLine     ? KeyboardType::multiline
                                                                                 : KeyboardType::text);
    if (multiLine) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setPlainText(m_params.text);
        // Tab moves on to the next field, as in a single-line editor, instead of typing a tab
        // character.
        m_multi->setTabChangesFocus(true);
        m_multi->setInputMethodHints(hintsFor(keyboard, m_params));
        if (m_params.hint)
            m_multi->setPlaceholderText(*m_params.hint);
        // Tall enough for exactly `maxLines` lines of text.
        const int lineHeight = int(std::ceil(QFontMetricsF(m_multi->font()).lineSpacing()));
        // The line height is rounded up so the last line is not cut: a spacing of 19.2 becomes 20,
        // and 3 lines give 60 + 20 + 2 = 82 px.
        m_multi->setFixedHeight(lineHeight * m_params.maxLines + 2 * 10 + 2);
        // Each arg call fills the lowest numbered places still left, so the calls must keep this
        // order: two colours for %1 and %2, the radius for %3, two colours for %4 and %5.
        m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: %3px;"
                                              " padding: 4px 6px; }\n"
                                              "QPlainTextEdit:hover { border-color: %4; }\n"
                                              "QPlainTextEdit:focus { border: 2px solid %5; }\n")
                                   .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::border))
                                   .arg(Radii::controlR)
                                   .arg(AppColors::css(AppColors::borderHover), AppColors::css(AppColors::brand)));
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (m_params.onChanged)
                m_params.onChanged(m_multi->toPlainText());
        });
        m_multi->installEventFilter(this);
        column->addWidget(m_multi);
    } else {
        m_line = new QLineEdit(m_params.text, this);
        m_line->setInputMethodHints(hintsFor(keyboard, m_params));
        if (m_params.hint)
            m_line->setPlaceholderText(*m_params.hint);
        if (m_params.obscure)
            m_line->setEchoMode(QLineEdit::Password);
        if (m_params.number) {
            // Numbers read left to right in every language; Cairo's figures are equal width.
            m_line->setLayoutDirection(Qt::LeftToRight);
            m_line->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
            // With decimal off the validator gets 0 places whatever decimals says. setValidator
            // takes no ownership, so m_line is made the parent and deletes it.
            m_line->setValidator(new NumberInputValidator(m_params.decimal ? m_params.decimals : 0,
                                                          m_params.allowSigned, m_line));
        }
        if (m_params.icon) {
            m_line->addAction(AppIcons::icon(*m_params.icon, AppColors::slate), QLineEdit::LeadingPosition);
        }
        if (m_params.suffix) {
            QAction *action = m_line->addAction(AppIcons::icon(m_params.suffix->icon, AppColors::slate),
                                                QLineEdit::TrailingPosition);
            action->setToolTip(m_params.suffix->tooltip);
            connect(action, &QAction::triggered, this, [this] {
                if (m_params.suffix && m_params.suffix->onPressed)
                    m_params.suffix->onPressed();
            });
        }
        // textEdited, unlike textChanged, stays silent when the program calls setText on this
        // editor, so onChanged hears only the user here.
        connect(m_line, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_params.onChanged)
                m_params.onChanged(text);
        });
        // With a validator set, QLineEdit emits returnPressed only for acceptable input, so Enter
        // on a half-typed number may submit nothing.
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            if (m_params.onSubmitted)
                m_params.onSubmitted(m_line->text());
        });
        m_line->installEventFilter(this);
        column->addWidget(m_line);
    }
    // Focus given to the field goes to its editor, which must therefore exist by now.
    setFocusProxy(editor());

    m_note = new ElidedLabel(QString(), this);
    m_note->setMaxLines(2);
    column->addWidget(m_note);
    setEnabled(m_params.enabled);
    refresh();
}

// The editor is a child that ~QWidget deletes after this body. With the filter removed first, a
// focus change during that teardown cannot come back to a half-destroyed field.
AppField::~AppField()
{
    if (QWidget *e = editor())
        e->removeEventFilter(this);
}

QWidget *AppField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

int AppField::lines() const
{
    return m_line ? 1 : m_params.maxLines;
}

void AppField::setLabel(const QString &label)
{
    m_params.label = label;
    if (m_label)
        m_label->setText(label);
}

QString AppField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

// Leaves m_error alone: an error already shown stays until validate or setErrorText replaces it.
void AppField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(text);
}

bool AppField::tidiesOnLeave() const
{
    return m_params.number && m_params.decimal && m_params.decimals != 0 && m_line;
}

bool AppField::validate()
{
    // Without a validator any text passes, and an error set through setErrorText is cleared as
    // well.
    m_error = m_params.validator ? m_params.validator(text()) : std::nullopt;
    refresh();
    return !m_error;
}

void AppField::setErrorText(const std::optional<QString> &error)
{
    m_error = error;
    refresh();
}

bool AppField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        if (event->type() == QEvent::FocusOut && tidiesOnLeave()) {
            // Replacing the text here does not call onChanged: its last call may have carried
            // "12.50" while text() now returns "12.5".
            const QString tidy = NumberInput::tidy(m_line->text());
            // setText also drops the selection and any text being composed.
            if (tidy != m_line->text())
                m_line->setText(tidy);
            else
                m_line->deselect();
        }
        // Qt moves the focus before it sends these events, so hasFocus in showState already gives
        // the new state.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            refresh();
    }
    // The event is passed on, so the editor still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}

void AppField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is set when the focus is scheduled, so showing the field again later does not pull
    // the focus back to it.
    if (m_params.autofocus && !m_focusedOnce) {
        m_focusedOnce = true;
        // After the page is shown, so the focus is not taken back by whatever opens it.
        QTimer::singleShot(0, this, [this] {
            if (QWidget *e = editor(); e && e->isEnabled())
                e->setFocus(Qt::OtherFocusReason);
        });
    }
}

void AppField::refresh()
{
    showState(editor(), m_label, m_note, m_error, m_params.helper);
}

void AppField::setHelper(const std::optional<QString> &helper)
{
    m_params.helper = helper;
    refresh();
}

// Also called for editors that are not an AppField, so it works from its arguments alone; label
// may be null, editor and note may not.
void AppField::showState(QWidget *editor, QLabel *label, ElidedLabel *note, const std::optional<QString> &error,
                         const std::optional<QString> &helper)
{
    editor->setProperty(AppStyle::errorProperty, error.has_value());
    // Setting a property does not repaint the widget by itself.
    editor->update();
    if (label) {
        // An error outranks focus: a focused editor with an error keeps a red label.
        const QColor color = error ? AppColors::red : editor->hasFocus() ? AppColors::brand : AppColors::muted;
        label->setFont(AppText::font(14, error ? 600 : 400));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
    if (error) {
        note->setText(*error);
        note->setFont(AppText::font(12, 500));
        note->setTextColor(AppColors::red);
    } else {
        note->setText(helper.value_or(QString()));
        note->setFont(AppText::font(12));
        note->setTextColor(AppColors::muted);
    }
    // Visibility follows the note's text, not the error: an error with empty text still turns the
    // label red but shows no line.
    note->setVisible(!note->text().isEmpty());
}
