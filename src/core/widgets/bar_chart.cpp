#include "core/widgets/bar_chart.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

constexpr int kBarChartAnimationMs = 150;
const QColor kBarChartAxisText = QColor(QRgb(0x475569));
constexpr QChar kBarChartUniqueMark = QChar(0x200B); // keeps equal labels apart for the axis

QFont barChartAxisFont()
{
    QFont font = AppText::font(13);
    font.setPointSizeF(10);
    return font;
}

} // namespace

BarChart::BarChart(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QChartView(new QChart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    QChart *c = m_view->chart();
    c->setBackgroundVisible(false);
    c->setPlotAreaBackgroundVisible(false);
    c->legend()->hide();
    // Room at the end for the last day's label, which is centred under the last bar.
    c->setMargins(QMargins(0, 4, 16, 0));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setBackgroundRoundness(0);
    c->setAnimationOptions(QChart::SeriesAnimations);
    c->setAnimationDuration(kBarChartAnimationMs);
    c->setAnimationEasingCurve(QEasingCurve::Linear);
    layout->addWidget(m_view);
    // The bar width is a share of a slot, and the slots are known only once the chart is laid out.
    connect(c, &QChart::plotAreaChanged, this, [this] { fitBarWidth(); });
    rebuild();
}

QChart *BarChart::chart() const
{
    return m_view->chart();
}

void BarChart::setBars(const QList<Bar> &bars)
{
    m_bars = bars;
    rebuild();
}

void BarChart::setAxis(const Axis &axis)
{
    m_params.axis = axis;
    rebuild();
}

QStringList BarChart::valueLabels() const
{
    QStringList out;
    for (QAbstractAxis *axis : chart()->axes(Qt::Vertical))
        if (auto *categories = qobject_cast<QCategoryAxis *>(axis))
            out = categories->categoriesLabels();
    return out;
}

QStringList BarChart::barLabels() const
{
    QStringList out;
    for (QAbstractAxis *axis : chart()->axes(Qt::Horizontal))
        if (auto *categories = qobject_cast<QCategoryAxis *>(axis))
            for (QString label : categories->categoriesLabels())
                out << label.remove(kBarChartUniqueMark);
    return out;
}

void BarChart::rebuild()
{
    QChart *c = chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }

    // One set per bar, holding its value at its own place only: the chart view colours a set,
    // not a bar, and a stacked series keeps each bar centred in its slot.
    m_series = new QStackedBarSeries;
    const int count = int(m_bars.size());
    for (int i = 0; i < count; ++i) {
        auto *set = new QBarSet(QString::number(i));
        for (int j = 0; j < count; ++j)
            *set << (j == i ? m_bars.at(i).value : 0.0);
        set->setColor(m_bars.at(i).colour);
        set->setBorderColor(Qt::transparent);
        m_series->append(set);
    }
    if (m_params.track && m_params.axis) {
        auto *track = new QBarSet(QStringLiteral("track"));
        for (const Bar &bar : std::as_const(m_bars))
            *track << std::max(0.0, m_params.axis->maxY - std::max(0.0, bar.value));
        track->setColor(*m_params.track);
        track->setBorderColor(Qt::transparent);
        m_series->append(track);
    }
    c->addSeries(m_series);

    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(-0.5, std::max(0, count - 1) + 0.5);
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    x->setLabelsFont(barChartAxisFont());
    x->setLabelsColor(kBarChartAxisText);
    QStringList used;
    for (int i = 0; i < count; ++i) {
        QString label = m_bars.at(i).label;
        if (label.isEmpty())
            continue;
        while (used.contains(label))
            label += kBarChartUniqueMark;
        used << label;
        x->append(label, i);
    }
    c->addAxis(x, Qt::AlignBottom);
    m_series->attachAxis(x);

    if (m_params.axis) {
        auto *y = new QCategoryAxis;
        y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        y->setRange(0, m_params.axis->maxY);
        const double step = m_params.axis->step > 0 ? m_params.axis->step : m_params.axis->maxY;
        const int steps = int(std::lround(m_params.axis->maxY / step));
        for (int k = 0; k <= steps; ++k) {
            const double value = k * step;
            y->append(m_params.axis->label ? m_params.axis->label(value) : QString::number(value), value);
        }
        y->setStartValue(0);
        y->setLineVisible(false);
        y->setLabelsFont(barChartAxisFont());
        y->setLabelsColor(kBarChartAxisText);
        y->setGridLineColor(AppColors::line);
        c->addAxis(y, Qt::AlignLeft);
        m_series->attachAxis(y);
    } else {
        auto *y = new QValueAxis;
        y->setLineVisible(false);
        y->setLabelsFont(barChartAxisFont());
        y->setLabelsColor(kBarChartAxisText);
        y->setGridLineColor(AppColors::line);
        y->setLabelFormat(QStringLiteral("%.0f"));
        c->addAxis(y, Qt::AlignLeft);
        m_series->attachAxis(y);
        double top = 0;
        for (const Bar &bar : std::as_const(m_bars))
            top = std::max(top, bar.value);
        y->setRange(0, top > 0 ? top : 1);
        y->applyNiceNumbers();
    }

    connect(m_series, &QStackedBarSeries::hovered, this, [this](bool on, int index, QBarSet *) {
        if (!on || index < 0 || index >= m_bars.size() || m_bars.at(index).tooltip.isEmpty()) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(QCursor::pos(), m_bars.at(index).tooltip, this);
    });
    fitBarWidth();
}

void BarChart::fitBarWidth()
{
    if (!m_series || m_bars.isEmpty())
        return;
    const qreal slot = chart()->plotArea().width() / qreal(m_bars.size());
    if (slot > 0)
        m_series->setBarWidth(std::clamp(m_params.barWidth / slot, 0.05, 1.0));
}

void BarChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitBarWidth();
}
