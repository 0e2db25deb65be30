/*
 * Paints the placeholder bars directly, with no child widgets. The pulse object drives it: each
 * change it signals schedules a repaint, and the paint reads the current opacity from it. Show and
 * hide events start and stop that pulse, while the size depends on the row count alone.
 */
#include "core/widgets/skeleton_rows.h"

#include "core/theme/app_colors.h"
#include "core/widgets/motion_loop.h"

#include <QPainter>

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kColumns = 4;
constexpr int kColumnGap = 16;
constexpr qreal kBarHeight = 10;
constexpr qreal kBarRadius = 4;
} // namespace

// A negative row count becomes zero, which leaves just the vertical padding.
SkeletonRows::SkeletonRows(int rows, QWidget *parent)
    : QWidget(parent), m_rows(std::max(0, rows)), m_pulse(new MotionLoop(pulseMs, true, this))
{
    m_pulse->setCurve(QEasingCurve::InOutSine);
    connect(m_pulse, &MotionLoop::changed, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal SkeletonRows::barShare(int row, int column)
{
    switch (column) {
    case 0:
        return 0.7;
    case 1:
        return row % 2 == 1 ? 0.8 : 0.5;
    case 2:
        return 0.4;
    default:
        return 0.3;
    }
}

// A pulse value of 0.5 gives 0.45 + 0.55 * 0.5 = 0.725.
qreal SkeletonRows::opacity() const
{
    // The pulse starts at its faintest and brightens to full, then back.
    return dimmest + (1.0 - dimmest) * m_pulse->value();
}

bool SkeletonRows::isPulsing() const
{
    return m_pulse->isRunning();
}

QSize SkeletonRows::sizeHint() const
{
    // Six rows give 6 * 44 + 2 * 8 = 280 high.
    return {4 * 80, m_rows * rowHeight + 2 * kPadY};
}

QSize SkeletonRows::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void SkeletonRows::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::line);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal inner = width() - 2 * kPadX;
    // At width 400: inner 368, less three gaps of 16, leaves 320, so 80 per column.
    const qreal column = (inner - kColumnGap * (kColumns - 1)) / kColumns;
    for (int r = 0; r < m_rows; ++r) {
        const qreal y = kPadY + r * rowHeight + (rowHeight - kBarHeight) / 2;
        for (int c = 0; c < kColumns; ++c) {
            const qreal start = kPadX + c * (column + kColumnGap);
            const qreal w = column * barShare(r, c);
            // Right-to-left mirrors the bar's far edge too: at width 400, start 16 and w 56 give x
            // 328, ending at 384.
            const qreal x = rtl ? width() - start - w : start;
            p.drawRoundedRect(QRectF(x, y, w, kBarHeight), kBarRadius, kBarRadius);
        }
    }
}

void SkeletonRows::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_pulse->start();
}

void SkeletonRows::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_pulse->stop();
}
