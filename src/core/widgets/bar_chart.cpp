#include "core/widgets/bar_chart.h"

#include "core/charts/chart_model.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/motion.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBarChartAxisText = QColor(QRgb(0x475569));
constexpr int kBarChartEndRoom = 16;   // the last bar's label is centred under it
constexpr int kBarChartLabelGap = 8;   // between the axis labels and the plot
constexpr int kBarChartLabelDrop = 4;  // between the base line and the bar labels

QFont barChartAxisFont()
{
    QFont font = AppText::font(13);
    font.setPointSizeF(10);
    return font;
}

// The fewest decimals that write `step` exactly, so 0.25 steps read 0.25 and 100 steps 100.
int barChartDecimals(double step)
{
    for (int decimals = 0; decimals < 6; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return decimals;
    }
    return 6;
}

} // namespace

BarChart::BarChart(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_motion(new Motion(animationMs, this))
{
    setMouseTracking(true);
    // Like a chart view: it takes the room its card gives it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(m_motion, &Motion::changed, this, qOverload<>(&QWidget::update));
}

void BarChart::setBars(const QList<Bar> &bars)
{
    m_bars = bars;
    aimBars();
}

void BarChart::setAxis(const Axis &axis)
{
    m_params.axis = axis;
    aimBars();
}

void BarChart::aimBars()
{
    const size_t count = size_t(m_bars.size());
    std::vector<qreal> from(count, 0);
    for (size_t i = 0; i < count && i < m_to.size(); ++i)
        from[i] = shownShare(int(i));
    const Scale s = scale();
    std::vector<qreal> to(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const double value = m_bars.at(qsizetype(i)).value;
        // The axis starts at 0: a value at or below it (a day of more returns than sales) has
        // no bar rather than one hanging under the base line; its tooltip still tells it.
        to[i] = s.maxY > 0 && std::isfinite(value) ? std::clamp(value / s.maxY, 0.0, 1.0) : 0.0;
    }
    m_from = std::move(from);
    m_to = std::move(to);
    m_hovered = -1;
    m_motion->stop();
    m_motion->jumpTo(0);
    m_motion->forward();
    update();
}

BarChart::Scale BarChart::scale() const
{
    if (m_params.axis && m_params.axis->maxY > 0)
        return {m_params.axis->step > 0 ? m_params.axis->step : m_params.axis->maxY, m_params.axis->maxY};
    double top = 0;
    for (const Bar &bar : m_bars)
        if (std::isfinite(bar.value))
            top = std::max(top, bar.value);
    const ChartModel::Scale s = ChartModel::scaleFor(top);
    return {s.step, s.maxY};
}

QString BarChart::valueLabel(double value) const
{
    if (m_params.axis && m_params.axis->label)
        return m_params.axis->label(value);
    return QString::number(value, 'f', barChartDecimals(scale().step));
}

QStringList BarChart::valueLabels() const
{
    const Scale s = scale();
    const int steps = int(std::lround(s.maxY / s.step));
    QStringList out;
    for (int k = 0; k <= steps; ++k)
        out << valueLabel(k * s.step);
    return out;
}

QStringList BarChart::barLabels() const
{
    QStringList out;
    for (const Bar &bar : m_bars)
        if (!bar.label.isEmpty())
            out << bar.label;
    return out;
}

QRectF BarChart::plotArea() const
{
    const QFontMetricsF metrics(barChartAxisFont());
    // Half a label line above the top grid line, so the top axis label is not cut.
    const int top = int(std::ceil(metrics.height() / 2)) + 1;
    // The band holds the usual amounts; a wider one ("1,250,000") makes room rather than lose
    // its leading digits at the edge.
    qreal widest = 0;
    for (const QString &label : valueLabels())
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const qreal left = std::max<qreal>(valueBand, std::ceil(widest) + kBarChartLabelGap);
    return QRectF(QPointF(left, top), QPointF(width() - kBarChartEndRoom, height() - labelBand));
}

QRectF BarChart::slotColumn(int index) const
{
    const QRectF plot = plotArea();
    if (index < 0 || index >= m_bars.size() || plot.width() <= 0 || plot.height() <= 0)
        return {};
    const qreal slot = plot.width() / qreal(m_bars.size());
    const qreal barWidth = std::max<qreal>(1, std::min<qreal>(m_params.barWidth, std::floor(slot)));
    // Whole pixels keep a narrow bar's edges and rounded corners crisp.
    const qreal left = std::round(plot.left() + slot * (index + 0.5) - barWidth / 2);
    return QRectF(left, std::round(plot.top()), barWidth, std::round(plot.bottom()) - std::round(plot.top()));
}

qreal BarChart::shownShare(int index) const
{
    if (index < 0 || size_t(index) >= m_to.size())
        return 0;
    const qreal t = m_motion->value();
    const qreal from = size_t(index) < m_from.size() ? m_from[size_t(index)] : 0;
    return from + (m_to[size_t(index)] - from) * t;
}

QRectF BarChart::barRect(int index) const
{
    const QRectF column = slotColumn(index);
    const qreal height = std::round(column.height() * shownShare(index));
    if (column.isEmpty() || height <= 0)
        return {};
    return QRectF(column.left(), column.bottom() - height, column.width(), height);
}

QPainterPath BarChart::barPath(int index) const
{
    return barShape(barRect(index), m_params.radius, m_params.corners);
}

bool BarChart::isAnimating() const
{
    return m_motion->isRunning();
}

QPainterPath BarChart::barShape(const QRectF &rect, qreal radius, Corners corners)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal r = std::max<qreal>(
        0, std::min({radius, rect.width() / 2, corners == Corners::All ? rect.height() / 2 : rect.height()}));
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    if (corners == Corners::All) {
        path.addRoundedRect(rect, r, r);
        return path;
    }
    path.moveTo(rect.left(), rect.bottom());
    path.lineTo(rect.left(), rect.top() + r);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(rect.right() - r, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(rect.right(), rect.bottom());
    path.closeSubpath();
    return path;
}

QSize BarChart::sizeHint() const
{
    return {400, 220};
}

QSize BarChart::minimumSizeHint() const
{
    return {valueBand + kBarChartEndRoom + 60, labelBand + 60};
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setLayoutDirection(Qt::LeftToRight);
    const QRectF plot = plotArea();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    const QFont font = barChartAxisFont();
    p.setFont(font);
    const QFontMetricsF metrics(font);

    // Grid lines and their labels, base line first.
    const Scale s = scale();
    const int steps = int(std::lround(s.maxY / s.step));
    const qreal base = std::round(plot.bottom());
    const qreal span = base - std::round(plot.top());
    for (int k = 0; k <= steps; ++k) {
        const double value = k * s.step;
        const qreal y = std::round(base - span * std::min(1.0, value / s.maxY));
        p.fillRect(QRectF(plot.left(), y, plot.width(), 1), AppColors::line);
        p.setPen(kBarChartAxisText);
        const QRectF label(0, y - metrics.height() / 2, plot.left() - kBarChartLabelGap, metrics.height());
        p.drawText(label, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, valueLabel(value));
    }

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int count = int(m_bars.size());
    for (int i = 0; i < count; ++i) {
        if (m_params.track) {
            p.setBrush(*m_params.track);
            p.drawPath(barShape(slotColumn(i), m_params.radius, m_params.corners));
        }
        p.setBrush(m_bars.at(i).colour);
        p.drawPath(barPath(i));
    }

    p.setPen(kBarChartAxisText);
    const qreal slot = plot.width() / qreal(std::max(1, count));
    qreal taken = -1e9; // the right end of the last label drawn
    for (int i = 0; i < count; ++i) {
        const QString &text = m_bars.at(i).label;
        if (text.isEmpty())
            continue;
        const qreal centre = plot.left() + slot * (i + 0.5);
        const qreal wide = metrics.horizontalAdvance(text) + 2;
        // In a narrow chart a label that would run into the one before it is left out, not
        // printed over it.
        if (centre - wide / 2 < taken + kBarChartLabelGap)
            continue;
        taken = centre + wide / 2;
        p.drawText(QRectF(centre - wide / 2, base + kBarChartLabelDrop, wide, labelBand - kBarChartLabelDrop),
                   Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

int BarChart::barAt(const QPointF &point) const
{
    const QRectF plot = plotArea();
    if (m_bars.isEmpty() || point.y() < plot.top() || point.y() > plot.bottom() || point.x() < plot.left()
        || point.x() >= plot.right())
        return -1;
    // The whole slot answers, not just the few pixels of a thin bar: easier to hit.
    return std::clamp(int((point.x() - plot.left()) / (plot.width() / qreal(m_bars.size()))), 0,
                      int(m_bars.size()) - 1);
}

void BarChart::mouseMoveEvent(QMouseEvent *event)
{
    const int index = barAt(event->position());
    if (index == m_hovered)
        return;
    m_hovered = index;
    if (index < 0 || m_bars.at(index).tooltip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event->globalPosition().toPoint(), m_bars.at(index).tooltip, this);
}

void BarChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = -1;
    QToolTip::hideText();
}
