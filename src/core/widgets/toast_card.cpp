/*
 * Runs one toast from entry to removal with three motions: one for sliding and fading, one for the
 * remaining life and one for gliding to a new slot. Entry and glide both feed place(), which
 * combines them into the geometry. Life running out, the close button and an action all lead to
 * dismiss(), which reverses the entry; when that ends the card asks Toaster to close it. Pointer
 * events pause and resume the life, and a timer stands in for them when the card moves under a
 * still pointer.
 */
#include "core/widgets/toast_card.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/motion.h"
#include "core/theme/radii.h"
#include "core/theme/surface_effect.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"

#include <QCursor>
#include <QEvent>
#include <QEasingCurve>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kStrip = 4;
constexpr int kBar = 2;
// How often a card held for a pointer that no event announced looks whether it has gone.
constexpr int kRestingPointerCheckMs = 250;

// Used by both the effect and paintEvent, so the shadow and the painted box share one shape.
Decoration cardDecoration()
{
    Decoration d;
    d.fill = AppColors::white;
    d.border = AppColors::border;
    d.borderWidth = 1;
    d.radius = Radii::cardR;
    d.shadows = {{AppColors::argb(0x1A0F172A), {0, 6}, 18, -2}, {AppColors::argb(0x0F0F172A), {0, 1}, 3, 0}};
    return d;
}

} // namespace

ToastCard::ToastCard(QWidget *window, const QString &message, ToastKind kind, const QList<ToastAction> &actions,
                     int lifeMs)
    : QWidget(window), m_kind(kind), m_lifeMs(lifeMs)
{
    setAttribute(Qt::WA_Hover);
    setFixedWidth(Toaster::width);
    const QColor accentColor = accent();
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    auto *grid = new QGridLayout(this);
    const int start = kStrip + 12, end = 8;
    // Layout margins are not mirrored by Qt, so they are swapped by hand to keep 16 pixels on the
    // strip's side. The bottom adds the bar's height so that content stays clear of it.
    grid->setContentsMargins(rtl ? end : start, 12, rtl ? start : end, 12 + kBar);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(kind == ToastKind::error ? AppIcons::error : AppIcons::checkCircle, 20,
                                     accentColor, devicePixelRatioF()));
    icon->setFixedSize(20, 20);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);

    m_message = new ElidedLabel(message, this);
    m_message->setMaxLines(3);
    m_message->setFont(AppText::font(13.5, 600));
    m_message->setTextColor(AppColors::text);
    m_message->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Messages may be the server's, in another language than the screen's.
    m_message->setTextDirection(Qt::LayoutDirectionAuto);
    grid->addWidget(m_message, 0, 1);
    grid->setColumnStretch(1, 1);

    auto *close = new QToolButton(this);
    close->setIcon(AppIcons::icon(AppIcons::close, AppColors::muted));
    close->setIconSize(QSize(16, 16));
    close->setFixedSize(24, 24);
    close->setAutoRaise(true);
    close->setAccessibleName(WidgetsTexts(l10nOf(window)).toastCloseLabel());
    ScriptName::set(close, QStringLiteral("toastClose"));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; min-width: 0; min-height: 0; }"
                                        "QToolButton:hover { background: %1; }")
                             .arg(AppColors::css(AppColors::line)));
    connect(close, &QToolButton::clicked, this, &ToastCard::dismiss);
    grid->addWidget(close, 0, 2, Qt::AlignTop);

    if (!actions.isEmpty()) {
        auto *row = new QWidget(this);
        auto *flow = new FlowLayout(row, 8, 8);
        const QString sheet = QStringLiteral("QToolButton { color: %1; border: none; border-radius: 8px;"
                                             " padding: 0 8px; min-height: 30px; }"
                                             "QToolButton:hover { background: %2; }")
                                  .arg(AppColors::css(accentColor), AppColors::css(AppColors::withOpacity(accentColor, 0.08)));
        for (const ToastAction &action : actions) {
            auto *button = new QToolButton(row);
            ScriptName::set(button, QStringLiteral("toastAction"));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // The forward arrow points the way text runs.
            const char16_t arrow = rtl ? AppIcons::arrowBack : AppIcons::arrowForward;
            button->setIcon(AppIcons::icon(action.icon.value_or(arrow), accentColor));
            button->setIconSize(QSize(16, 16));
            button->setText(action.label);
            button->setFont(AppText::font(13, 600));
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(sheet);
            const std::function<void()> onPressed = action.onPressed;
            connect(button, &QToolButton::clicked, this, [this, onPressed] {
                // The callback may destroy this card, so the pointer is checked before dismiss()
                // touches it.
                QPointer<ToastCard> self(this);
                if (onPressed)
                    onPressed();
                if (self)
                    dismiss();
            });
            flow->addWidget(button);
        }
        // The actions start under the message and span the close button's column too.
        grid->addWidget(row, 1, 1, 1, 2);
    }

    m_effect = new SurfaceEffect(cardDecoration(), this);
    // Matches m_entrance, which starts at 0, so the card does not flash before the entry's first
    // step.
    m_effect->setOpacity(0);
    SurfaceEffect::hold(this, m_effect);

    m_enter = new Motion(enterMs, this);
    m_enter->setCurves(QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::InCubic));
    connect(m_enter, &Motion::changed, this, [this](qreal value) {
        m_entrance = value;
        m_effect->setOpacity(m_entrance);
        place();
    });
    // Both directions of this motion end here, and m_leaving tells them apart: after leaving the
    // card is closed, after entering it looks for a pointer already over it.
    connect(m_enter, &Motion::finished, this, [this] {
        if (m_leaving)
            Toaster::close(this);
        else
            holdWhilePointerRests();
    });

    m_life = new Motion(lifeMs, this);
    // The life changes nothing but the bar, so a repaint is enough.
    connect(m_life, &Motion::changed, this, [this] { update(); });
    connect(m_life, &Motion::finished, this, &ToastCard::dismiss);

    m_glide = new Motion(glideMs, this);
    m_glide->setCurve(QEasingCurve(QEasingCurve::OutCubic));
    connect(m_glide, &Motion::changed, this, [this](qreal value) {
        // From 100 to 60 at value 0.5 the top is 80.
        m_top = m_glideFrom + (m_targetTop - m_glideFrom) * value;
        place();
    });
    connect(m_glide, &Motion::finished, this, &ToastCard::holdWhilePointerRests);

    m_restingPointer = new QTimer(this);
    m_restingPointer->setInterval(kRestingPointerCheckMs);
    connect(m_restingPointer, &QTimer::timeout, this, [this] {
        if (m_leaving) {
            m_restingPointer->stop();
            return;
        }
        // Still held: the life stays paused and the timer looks again at its next tick.
        if (m_hovered || pointerRests())
            return;
        m_restingPointer->stop();
        m_life->resume();
    });

    m_enter->forward();
    // The life starts together with the entry, so lifeMs includes the 180 ms of sliding in.
    m_life->forward();
}

QString ToastCard::message() const
{
    return m_message->text();
}

qreal ToastCard::lifeProgress() const
{
    return m_life->progress();
}

QColor ToastCard::accent() const
{
    return m_kind == ToastKind::error ? AppColors::red : AppColors::brand;
}

// The flag is set before the reverse starts because the finished handler reads it to decide on
// closing. It is never cleared, so a card that began to leave cannot come back, and later calls
// return at once. Stopping the life keeps it from running out during the exit.
void ToastCard::dismiss()
{
    if (m_leaving)
        return;
    m_leaving = true;
    m_life->stop();
    m_enter->reverse();
}

bool ToastCard::atRest() const
{
    // The progress check also rules out a card whose entry is stopped short of its end.
    return !m_leaving && !m_enter->isRunning() && m_enter->progress() >= 1.0 && !m_glide->isRunning();
}

void ToastCard::relayout()
{
    const int index = Toaster::indexOf(this);
    // A card that is not in the stack has no slot to move to.
    if (index < 0)
        return;
    const int target = Toaster::top + Toaster::step * index;
    // The first placement goes straight to the slot; a glide from -1 would bring the card down
    // from the window's top.
    if (m_top < 0) {
        m_top = target;
        m_targetTop = target;
    } else if (target != m_targetTop) {
        m_glideFrom = m_top;
        m_targetTop = target;
        m_glide->stop();
        m_glide->jumpTo(0);
        m_glide->forward();
    }
    place();
}

void ToastCard::place()
{
    QLayout *grid = layout();
    // The message wraps, so the height depends on the fixed width and is worked out afresh at each
    // placement.
    const int height = grid->hasHeightForWidth() ? grid->totalHeightForWidth(Toaster::width)
                                                 : grid->totalSizeHint().height();
    // Absolute left, not start: the stack stays at the top-left in every language, and slides
    // in from the left either way.
    const int x = Toaster::left - int(std::round((1.0 - m_entrance) * 0.15 * Toaster::width));
    setGeometry(x, int(std::round(m_top)), Toaster::width, height);
}

void ToastCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Decoration deco = cardDecoration();
    Depth::paintBox(p, rect(), deco);

    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), deco.radius, deco.radius);
    // The strip and the bar are plain rectangles and would stick out past the rounded corners
    // without the clip.
    p.setClipPath(clip);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor accentColor = accent();
    p.fillRect(QRectF(rtl ? width() - kStrip : 0, 0, kStrip, height()), accentColor);
    // What is left of the life, shrinking toward the start side.
    const qreal left = (1.0 - lifeProgress()) * width();
    const QRectF bar(rtl ? width() - left : 0, height() - kBar, left, kBar);
    p.fillRect(bar, AppColors::withOpacity(accentColor, 0.6));
}

void ToastCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // From here a leave event will resume the life, so the timer's watch is no longer needed.
    m_restingPointer->stop();
    m_life->pause();
    QWidget::enterEvent(event);
}

void ToastCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_life->resume();
    QWidget::leaveEvent(event);
}

bool ToastCard::pointerRests() const
{
    // Asks for the cursor's position directly, so it works when no mouse event has reached the
    // card.
    return isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

// A card that slides or glides under a pointer that does not move gets no enter event (the
// window system only reports the pointer's own moves), and it would leave under the hand
// about to press its button. Once it stands still it looks for itself; nor does a leave event
// come if the pointer then jumps away, so it keeps looking until the pointer has gone.
void ToastCard::holdWhilePointerRests()
{
    // Called when the entry or a glide ends. A hovered card is already paused by its enter event,
    // and a leaving one must not be held.
    if (m_leaving || m_hovered || !pointerRests())
        return;
    m_life->pause();
    // The timer has to follow the pause: with no leave event to come, it is what resumes the life.
    m_restingPointer->start();
}
