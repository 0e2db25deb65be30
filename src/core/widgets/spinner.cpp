/*
 * Draws a spinning arc whose angle and length both come from the current value of one motion loop.
 * Each change of the loop asks for a repaint, and the show and hide events start and stop it, so a
 * hidden spinner causes no repaints.
 */
#include "core/widgets/spinner.h"

#include "core/widgets/motion_loop.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kSpinCycleMs = 1333;
}

Spinner::Spinner(int diameter, qreal stroke, QColor color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(color),
      m_loop(new MotionLoop(kSpinCycleMs, false, this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_loop, &MotionLoop::changed, this, qOverload<>(&QWidget::update));
}

bool Spinner::isTurning() const
{
    return m_loop->isRunning();
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::paintEvent(QPaintEvent *)
{
    const qreal t = m_loop->value();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    // The pen is centred on the path, so half the stroke must be kept free or the arc's outer edge
    // is cut off.
    const qreal inset = m_stroke / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The arc grows to three quarters and shrinks back once per turn.
    const qreal sweep = 20 + 250 * std::sin(t * M_PI);
    // As t goes from 0 to 1 the start turns 720 degrees, two whole turns, and the sweep is back at
    // 20, so the loop restarts without a jump.
    const qreal start = -t * 720;
    // drawArc counts in sixteenths of a degree, and negative angles run clockwise.
    p.drawArc(box, int(start * 16), int(-sweep * 16));
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_loop->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_loop->stop();
}
