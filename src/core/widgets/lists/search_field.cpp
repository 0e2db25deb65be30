/*
 * Draws a search box around a frameless line edit and reports what is typed once typing pauses.
 * Each text change restarts the path: schedule() arms the timer, whose callback hands the trimmed
 * text to onChanged, while updateEnd() decides what stands at the right end. Keys go to the inner
 * edit, so an event filter on it catches Escape and focus changes that the outer widget must act
 * on. The edit is registered with PageSearch for as long as the field lives.
 */
#include "core/widgets/lists/search_field.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_style.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/kbd.h"
#include "core/widgets/key_bindings.h"
#include "core/widgets/lists/texts.h"
#include "core/widgets/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int kSearchFieldHeight = 40;
constexpr int kSearchIconSize = 18;
} // namespace

SearchField::SearchField(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    Clock &clock = m_params.clock ? *m_params.clock : Clock::system();
    m_timer = clock.timer();

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kSearchFieldHeight);
    // Repainted as the pointer comes and goes: the outline follows it.
    setAttribute(Qt::WA_Hover);
    // The outer widget takes no focus of its own; the edit inside it does, and hasFocus() is asked
    // of the edit throughout.
    setFocusPolicy(Qt::NoFocus);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);

    m_icon = new QLabel(this);
    m_icon->setPixmap(AppIcons::icon(AppIcons::search, AppColors::muted).pixmap(kSearchIconSize, kSearchIconSize));
    row->addWidget(m_icon);

    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setFont(AppText::font(14));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_edit->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);

    m_clear = new QToolButton(this);
    AppButtons::icon(m_clear);
    m_clear->setIcon(AppIcons::icon(AppIcons::close, AppColors::slate));
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->hide();
    row->addWidget(m_clear);
    connect(m_clear, &QToolButton::clicked, this, &SearchField::clear);

    m_kbd = new Kbd(QStringLiteral("Ctrl K"), false, this);
    m_kbd->hide();
    row->addWidget(m_kbd);

    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        schedule();
        updateEnd();
    });
    PageSearch::registerField(m_edit);
    retranslate();
    updateEnd();
}

SearchField::~SearchField()
{
    // The edit is a child, deleted only later by the QWidget destructor, so the pointer is still
    // valid here.
    PageSearch::unregisterField(m_edit);
    m_timer->stop();
}

QString SearchField::text() const
{
    return m_edit->text().trimmed();
}

bool SearchField::isPending() const
{
    return m_timer->isActive();
}

void SearchField::clear()
{
    // setText schedules the report of the empty text like any other change.
    m_edit->clear();
}

// The text is read when the timer fires, not when it is armed, so the report carries the latest
// words.
void SearchField::schedule()
{
    // The callback runs after the field may have gone: the timer dies with it, and with it
    // the pending report.
    m_timer->start(debounceMs, [this] {
        if (m_params.onChanged)
            m_params.onChanged(text());
    });
}

// Works in two steps: with "ab" typed and focus in the edit, the first Escape empties it and the
// second drops focus. False means there was nothing to do, and the key may go on to others.
bool SearchField::escape()
{
    if (!m_edit->text().isEmpty()) {
        clear();
        return true;
    }
    if (m_edit->hasFocus()) {
        m_edit->clearFocus();
        return true;
    }
    return false;
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Escape belongs to the field while it has focus, before any page binding.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                // Once accepted, Qt delivers the key as an ordinary KeyPress, which the next case
                // handles, instead of matching it to a shortcut.
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && escape())
                return true;
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            updateEnd();
            // The outline is painted by this widget, not the edit, so a focus change in the edit
            // must ask for the repaint.
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && escape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The clear button and the key cap exclude each other, since one needs text and the other none.
// The text is tested untrimmed: a lone space shows the clear button although text() is empty.
void SearchField::updateEnd()
{
    const bool empty = m_edit->text().isEmpty();
    m_clear->setVisible(!empty);
    m_kbd->setVisible(empty && !m_edit->hasFocus() && width() > kbdMinWidth);
}

void SearchField::retranslate()
{
    const AppLocalizations &l10n = l10nOf(this);
    const QString hint = m_params.hint.value_or(WidgetsListsTexts(l10n).listSearchHint());
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(hint);
    m_clear->setToolTip(WidgetsTexts(l10n).toastCloseLabel());
}

QSize SearchField::sizeHint() const
{
    return {320, kSearchFieldHeight};
}

void SearchField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateEnd();
}

void SearchField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SearchField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_params.autofocus && !m_focusedOnce) {
        // Set once, so showing the field again does not take focus back.
        m_focusedOnce = true;
        QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
    }
    updateEnd();
}

void SearchField::paintEvent(QPaintEvent *)
{
    // The same outline as every text field, quiet inside a desk toolbar strip.
    FieldState state;
    state.focused = m_edit->hasFocus();
    state.hovered = underMouse();
    state.quiet = AppStyle::inQuietStrip(this);
    paintFieldBox(this, state);
}
