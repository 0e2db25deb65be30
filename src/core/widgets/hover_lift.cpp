/*
 * Paints a card and animates its rise under the pointer. Entering or leaving sends a tween towards
 * 1 or 0 when lifting is on; each value it reports goes to the graphics effect, which redraws the
 * card's picture at that height and blends the two shadow sets. The widget itself paints just the
 * resting box, so movement and shadow change belong to the effect.
 */
#include "core/widgets/hover_lift.h"

#include "core/theme/depth.h"
#include "core/theme/surface_effect.h"
#include "core/widgets/tween.h"

#include <QGraphicsEffect>
#include <QPainter>

// Draws the card's shadows outside the widget: the resting ones fading out and the raised
// ones fading in as the card rises, and the whole card moved up by the rise. Fading whole
// shadow layers keeps the blurred shadow pictures cached instead of blurring one per frame.
class HoverLift::Effect final : public QGraphicsEffect
{
public:
    explicit Effect(QObject *parent) : QGraphicsEffect(parent) {}

    void setRise(qreal rise)
    {
        // qFuzzyCompare is relative to the size of its values and so is no use near 0; adding 1 to
        // both makes tiny differences at rest count as equal.
        if (qFuzzyCompare(rise + 1, m_rise + 1))
            return;
        m_rise = rise;
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        // Covers both ends of the animation, so the rectangle does not depend on the current rise:
        // top margins of 2 and 6 give 6 + 1 = 7, the extra pixel being the upward move.
        QMarginsF m = Depth::shadowExtent(m_rest);
        const QMarginsF r = Depth::shadowExtent(m_raised);
        m = QMarginsF(std::max(m.left(), r.left()), std::max(m.top(), r.top()) + liftPx,
                      std::max(m.right(), r.right()), std::max(m.bottom(), r.bottom()));
        return rect.marginsAdded(m);
    }

protected:
    void draw(QPainter *painter) override
    {
        const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        if (m_rise <= 0 && !SurfaceEffect::needsOwnCopy(qobject_cast<const QWidget *>(parent()))) {
            Depth::paintShadows(*painter, box, m_rest);
            painter->restore();
            drawSource(painter);
            return;
        }
        // At a rise of 0.25 the card sits 0.25 px higher, with the resting shadows at 75% and the
        // raised ones at 25% of the painter's opacity.
        painter->translate(0, -liftPx * m_rise);
        const qreal opacity = painter->opacity();
        painter->setOpacity(opacity * (1 - m_rise));
        Depth::paintShadows(*painter, box, m_rest);
        painter->setOpacity(opacity * m_rise);
        Depth::paintShadows(*painter, box, m_raised);
        painter->setOpacity(opacity);
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    Decoration m_rest = Depth::surface(false);
    Decoration m_raised = Depth::surface(true);
    qreal m_rise = 0;
};

HoverLift::HoverLift(bool lift, QWidget *parent)
    : QWidget(parent), m_lift(lift), m_rise(new Tween(durationMs, QEasingCurve::OutCubic, 0, this)),
      m_effect(new Effect(this))
{
    SurfaceEffect::hold(this, m_effect);
    setAttribute(Qt::WA_Hover);
    connect(m_rise, &Tween::changed, this, [this](qreal value) { m_effect->setRise(value); });
}

qreal HoverLift::rise() const
{
    return m_rise->value();
}

void HoverLift::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Depth::paintBox(p, rect(), Depth::surface(false));
}

void HoverLift::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    if (m_lift)
        m_rise->to(1);
    update();
}

void HoverLift::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    if (m_lift)
        m_rise->to(0);
    update();
}
