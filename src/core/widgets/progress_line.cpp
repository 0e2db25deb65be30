/*
 * Paints a moving stretch over a track, its position taken from a MotionLoop whose changes trigger
 * repaints. Showing the widget starts the loop and hiding it stops it.
 */
#include "core/widgets/progress_line.h"

#include "core/theme/app_colors.h"
#include "core/widgets/motion_loop.h"

#include <QPainter>

namespace {
constexpr int kCycleMs = 1400;
}

ProgressLine::ProgressLine(QWidget *parent) : QWidget(parent), m_loop(new MotionLoop(kCycleMs, false, this))
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_loop, &MotionLoop::changed, this, qOverload<>(&QWidget::update));
}

bool ProgressLine::isRunning() const
{
    return m_loop->isRunning();
}

QSize ProgressLine::sizeHint() const
{
    return {100, thickness};
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::tealTrack);
    // A stretch that enters from the start edge, grows while it crosses and leaves at the end.
    const qreal t = m_loop->value();
    const qreal w = width();
    // At width 100, t = 0.5 puts the head at 70 and the tail at -2.5, clamped to 0. At t = 0 both
    // clamp to 0 and at t = 1 both to 100, so a cycle begins and ends with nothing drawn.
    const qreal head = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t) * w * 1.4;
    const qreal tail = QEasingCurve(QEasingCurve::InCubic).valueForProgress(t) * w * 1.4 - w * 0.2;
    qreal from = std::clamp(tail, 0.0, w), to = std::clamp(head, 0.0, w);
    if (layoutDirection() == Qt::RightToLeft) {
        // Mirroring turns the ends round, hence the swap: 0 to 70 becomes 30 to 100.
        std::swap(from, to);
        from = w - from;
        to = w - to;
    }
    if (to > from)
        p.fillRect(QRectF(from, 0, to - from, height()), AppColors::brand);
}

void ProgressLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_loop->start();
}

void ProgressLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_loop->stop();
}
