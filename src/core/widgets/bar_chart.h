#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class Motion;

// A bar chart painted by hand: one bar per entry, each its own colour and corner rounding, a
// label under the bars that carry one, a value axis on the left with horizontal grid lines,
// and a tooltip on hover. The platform's chart view cannot round a bar's corners, hence our own.
// A chart reads left to right, oldest first, in either writing direction.
class BarChart final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int animationMs = 150;
    static constexpr int valueBand = 48; // pixels at the left for the axis labels, more if one needs it
    static constexpr int labelBand = 22; // pixels under the bars for their labels

    struct Bar
    {
        double value = 0;
        QColor colour;
        QString label;   // under the bar; empty: none
        QString tooltip; // empty: none
    };
    struct Axis
    {
        double step = 100;
        double maxY = 100;
        // The label of an axis value ("1,250"); none: the number as it is.
        std::function<QString(double)> label;
    };
    enum class Corners { Top, All };
    struct Params
    {
        int barWidth = 16;      // pixels
        // A fixed value axis; none: a round scale over the largest bar.
        std::optional<Axis> axis;
        // A faint column behind each bar up to the top of the axis.
        std::optional<QColor> track;
        qreal radius = 0;       // of the rounded corners, pixels
        Corners corners = Corners::Top;
    };

    explicit BarChart(Params params, QWidget *parent = nullptr);

    // The bars glide from where they stand to their new heights (new bars grow from the base).
    void setBars(const QList<Bar> &bars);
    const QList<Bar> &bars() const { return m_bars; }
    void setAxis(const Axis &axis);
    // The y-axis label texts, bottom to top (for tests and screen readers).
    QStringList valueLabels() const;
    QStringList barLabels() const;

    // Where bar `index` stands at this moment (its present height while the bars move), and
    // its drawn outline; empty for a bar at zero or below, or out of range.
    QRectF barRect(int index) const;
    QPainterPath barPath(int index) const;
    bool isAnimating() const;
    // A bar's outline: `corners` rounded by `radius`, which shrinks to what a short or thin
    // bar can hold so the shape never turns inside out.
    static QPainterPath barShape(const QRectF &rect, qreal radius, Corners corners);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Scale
    {
        double step = 100;
        double maxY = 100;
    };
    Scale scale() const;
    QString valueLabel(double value) const;
    QRectF plotArea() const;
    // The bar's column from the base to the top of the axis, whole pixels across.
    QRectF slotColumn(int index) const;
    qreal shownShare(int index) const;
    int barAt(const QPointF &point) const;
    void aimBars();

    Params m_params;
    QList<Bar> m_bars;
    Motion *m_motion;
    // Each bar's height as a share of the axis, where the motion leaves from and goes to.
    std::vector<qreal> m_from;
    std::vector<qreal> m_to;
    int m_hovered = -1;
};
