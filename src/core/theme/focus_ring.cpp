/*
 * Draws a focus outline in a separate widget that is a sibling of its target, since a child would
 * be clipped to the target's rectangle. attach creates the ring, which then watches the target
 * through an event filter: focus events show and hide it, moves and resizes make it follow. A
 * dynamic property on the target leads back to the ring.
 */
#include "core/theme/focus_ring.h"

#include "core/theme/app_colors.h"

#include <QFocusEvent>
#include <QPainter>

namespace {
const char *const kRing = "tavlinoFocusRing";
}

FocusRing::FocusRing(QWidget *target, qreal radius)
    : QWidget(target->parentWidget()), m_target(target), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->installEventFilter(this);
    target->setProperty(kRing, QVariant::fromValue<QObject *>(this));
    // The target's parent owns the ring, so the end of the target alone would leave it behind.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
}

void FocusRing::attach(QWidget *target, qreal radius)
{
    if (!target || !target->parentWidget() || of(target))
        return;
    new FocusRing(target, radius);
}

FocusRing *FocusRing::of(const QWidget *target)
{
    return target ? qobject_cast<FocusRing *>(target->property(kRing).value<QObject *>()) : nullptr;
}

void FocusRing::follow()
{
    if (!m_target)
        return;
    const int grow = int(std::ceil(width));
    setGeometry(m_target->geometry().adjusted(-grow, -grow, grow, grow));
    raise();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                || reason == Qt::ShortcutFocusReason;
        if (byKeyboard && m_target->isVisible()) {
            follow();
            show();
        }
        break;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A hidden ring can skip this: FocusIn calls follow before showing it.
        if (isVisible())
            follow();
        break;
    case QEvent::ParentChange:
        hide();
        if (m_target->parentWidget())
            setParent(m_target->parentWidget());
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.55), width));
    p.setBrush(Qt::NoBrush);
    // The widget reaches 2 px past the target, and the inset of half a pen keeps the stroke inside
    // it. For a target radius of 8 the centre line has radius 9, so the stroke's inner edge meets
    // the corner at 8.
    const qreal half = width / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius + half, m_radius + half);
}
