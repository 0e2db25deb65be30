#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QChart;
class QChartView;
class QStackedBarSeries;

// A bar chart over the platform's chart view: one bar per entry, each its own colour, a label
// under the bars that carry one and a tooltip on hover. The chart view draws square bars; the
// rounded tops the design shows are not drawn.
class BarChart final : public QWidget
{
    Q_OBJECT
public:
    struct Bar
    {
        double value = 0;
        QColor colour;
        QString label;   // under the bar; empty: none
        QString tooltip; // empty: the chart view's own
    };
    struct Axis
    {
        double step = 100;
        double maxY = 100;
        // The label of an axis value ("1,250"); none: the chart view's own numbers.
        std::function<QString(double)> label;
    };
    struct Params
    {
        int barWidth = 16;      // pixels
        // A fixed value axis; none: the chart view scales itself.
        std::optional<Axis> axis;
        // A faint column behind each bar up to the top of the axis.
        std::optional<QColor> track;
    };

    explicit BarChart(Params params, QWidget *parent = nullptr);

    void setBars(const QList<Bar> &bars);
    const QList<Bar> &bars() const { return m_bars; }
    void setAxis(const Axis &axis);
    QChartView *view() const { return m_view; }
    QChart *chart() const;
    // The y-axis label texts, bottom to top (for tests and screen readers).
    QStringList valueLabels() const;
    QStringList barLabels() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void fitBarWidth();

    Params m_params;
    QList<Bar> m_bars;
    QChartView *m_view;
    QStackedBarSeries *m_series = nullptr;
};
