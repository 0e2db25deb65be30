/*
 * Checks BarChart through the geometry it reports and the pixels it paints. barTestChart puts a
 * chart alone in a window and hands it bars, which stay at the base until a MotionClock is
 * advanced. Tests that show a chart therefore create the clock first, advance it, and then ask
 * barRect or paint the chart with barTestPicture. Pixel checks rely on the one bar colour that
 * setup and comparisons share.
 */
#include "core/widgets/bar_chart.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QImage>
#include <QToolTip>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// QColor ignores the alpha part of a QRgb, so this is opaque even though no alpha is given.
const QColor kBarTestColour = QColor(QRgb(0x13928C));

// A chart alone in a window of `size`, its bars in place once `motions` has run them.
struct BarTestChart
{
    // Owns the chart through its layout, so the chart pointer is valid only while this struct
    // keeps the window.
    std::unique_ptr<QWidget> window;
    BarChart *chart = nullptr;
};

BarTestChart barTestChart(BarChart::Params params, const QList<double> &values, const QLocale &locale = TestUi::english(),
                          QSize size = {600, 300})
{
    BarTestChart out;
    out.window = TestUi::window(locale, size);
    auto *layout = new QVBoxLayout(out.window.get());
    // Without margins the chart fills the window, so the requested size is the chart's own.
    layout->setContentsMargins(0, 0, 0, 0);
    out.chart = new BarChart(std::move(params));
    layout->addWidget(out.chart);
    QList<BarChart::Bar> bars;
    // Labels and tooltips carry the bar's index, so a test can tell which bar answered.
    for (int i = 0; i < values.size(); ++i)
        bars << BarChart::Bar{values.at(i), kBarTestColour, QStringLiteral("L%1").arg(i),
                              QStringLiteral("tip %1").arg(i)};
    out.chart->setBars(bars);
    // Settling handles pending events but does not move the bars: their growth waits for the
    // motion clock.
    TestUi::settle();
    return out;
}

BarChart::Params barTestParams(int width, qreal radius, BarChart::Corners corners)
{
    BarChart::Params params;
    params.barWidth = width;
    // A fixed scale up to 100 lets values be read as percentages of the full height, so 50 ends at
    // half. Its labels are "0" and "100".
    params.axis = BarChart::Axis{100, 100, {}};
    params.radius = radius;
    params.corners = corners;
    return params;
}

QImage barTestPicture(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // render is called without the window background flag, so untouched areas keep this white.
    // barTestLooksBlank depends on that, and a new QImage starts with undefined pixels.
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether a pixel is nearer the white background than the bar's colour (antialiased edges
// fall on one side or the other).
bool barTestLooksBlank(const QImage &image, QPointF at)
{
    const QColor c = image.pixelColor(at.toPoint());
    // Adds up the differences of the three channels. White and the bar's colour are 236 + 109 +
    // 115 = 460 apart, so a pixel blended half and half is 230 from each. The strict comparison
    // then counts it as bar.
    const auto distance = [&](const QColor &to) {
        return std::abs(c.red() - to.red()) + std::abs(c.green() - to.green()) + std::abs(c.blue() - to.blue());
    };
    return distance(Qt::white) < distance(kBarTestColour);
}

} // namespace

TEST(BarChart, CornersAreRoundedAsAskedAndNoOthers)
{
    MotionClock motions;
    struct Case
    {
        const char *what;
        int width;
        qreal radius;
        BarChart::Corners corners;
        bool topCornersBlank;
        bool bottomCornersBlank;
    };
    const Case cases[] = {
        {"the dashboard's days: top corners, 3", 7, 3, BarChart::Corners::Top, true, false},
        {"a report's rows: every corner, 6", 16, 6, BarChart::Corners::All, true, true},
        {"square", 16, 0, BarChart::Corners::Top, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BarTestChart shown = barTestChart(barTestParams(c.width, c.radius, c.corners), {80, 40, 60});
        // The bars must have finished growing, or the corners probed below would not be at their
        // final places.
        motions.advance(BarChart::animationMs);
        const QImage image = barTestPicture(shown.chart);
        for (int i = 0; i < 3; ++i) {
            const QRectF bar = shown.chart->barRect(i);
            ASSERT_FALSE(bar.isEmpty());
            EXPECT_EQ(bar.width(), c.width);
            // The pixels just inside each corner, and the middle of the bar.
            const QPointF topLeft = bar.topLeft();
            // right() and bottom() of a QRectF lie one past the last pixel. A bar at 10 with a
            // width of 7 covers columns 10 to 16 and its right() is 17, hence the minus 1.
            const QPointF topRight(bar.right() - 1, bar.top());
            const QPointF bottomLeft(bar.left(), bar.bottom() - 1);
            const QPointF bottomRight(bar.right() - 1, bar.bottom() - 1);
            EXPECT_EQ(barTestLooksBlank(image, topLeft), c.topCornersBlank) << i;
            EXPECT_EQ(barTestLooksBlank(image, topRight), c.topCornersBlank) << i;
            EXPECT_EQ(barTestLooksBlank(image, bottomLeft), c.bottomCornersBlank) << i;
            EXPECT_EQ(barTestLooksBlank(image, bottomRight), c.bottomCornersBlank) << i;
            EXPECT_EQ(image.pixelColor(bar.center().toPoint()), kBarTestColour) << i;
            // One pixel below the rounding, at the left edge: for a radius of 6 that is 7 below
            // the top. Full colour here shows that the curve ends where the radius says and does
            // not narrow the rest of the bar.
            EXPECT_EQ(image.pixelColor(QPointF(bar.left(), bar.top() + c.radius + 1).toPoint()), kBarTestColour)
                << "full width below the rounding " << i;
        }
    }
}

TEST(BarChart, ARadiusNeverTurnsAShortOrThinBarInsideOut)
{
    struct Case
    {
        const char *what;
        QRectF rect;
        BarChart::Corners corners;
    };
    const Case cases[] = {
        {"a 2-pixel bar, top corners of 3", {10, 50, 7, 2}, BarChart::Corners::Top},
        {"a 3-pixel bar, every corner of 6", {10, 50, 16, 3}, BarChart::Corners::All},
        {"a 4-pixel-wide bar, every corner of 6", {10, 50, 4, 40}, BarChart::Corners::All},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The radius asked for does not fit these rectangles. With every corner at 6, two corners
        // need 12 pixels along a side, but the second bar is 3 high and the third 4 wide.
        const QPainterPath path = BarChart::barShape(c.rect, 6, c.corners);
        const QRectF bounds = path.boundingRect();
        // The outline has to stay inside the rectangle; the tiny allowance only absorbs
        // floating-point error in the curves.
        EXPECT_GE(bounds.top(), c.rect.top() - 1e-9);
        EXPECT_LE(bounds.bottom(), c.rect.bottom() + 1e-9);
        EXPECT_GE(bounds.left(), c.rect.left() - 1e-9);
        EXPECT_LE(bounds.right(), c.rect.right() + 1e-9);
        EXPECT_TRUE(path.contains(c.rect.center()));
    }
    // A bar with no height has an empty outline, not a flat sliver.
    EXPECT_TRUE(BarChart::barShape(QRectF(10, 50, 7, 0), 3, BarChart::Corners::Top).isEmpty());
}

TEST(BarChart, BarsGrowInLinearlyOverTheirTimeAndGlideFromWhereTheyStand)
{
    MotionClock motions;
    BarTestChart shown = barTestChart(barTestParams(16, 6, BarChart::Corners::All), {50, 100});
    EXPECT_TRUE(shown.chart->barRect(0).isEmpty()) << "bars start at the base";
    EXPECT_TRUE(shown.chart->isAnimating());

    motions.advance(80);
    const qreal lowAt80 = shown.chart->barRect(0).height();
    const qreal highAt80 = shown.chart->barRect(1).height();
    // Together with the 80 already run, this stops one millisecond short of the full time.
    motions.advance(BarChart::animationMs - 80 - 1);
    EXPECT_TRUE(shown.chart->isAnimating()) << "still moving a millisecond before the end";
    const qreal highBeforeEnd = shown.chart->barRect(1).height();
    motions.advance(1);
    EXPECT_FALSE(shown.chart->isAnimating());
    // The full column's height: where a bar at the top of the axis ends.
    const qreal full = shown.chart->barRect(1).height();
    // The checks below allow one pixel of error, which would prove little on a very small chart.
    ASSERT_GT(full, 100);
    // Linear growth: after 80 of 150 ms a bar stands at 80/150 of its final height, about 53%. The
    // bar for 50 ends at half the column, so it is at about 27% of it.
    EXPECT_NEAR(highAt80, full * 80 / 150, 1);
    EXPECT_NEAR(lowAt80, full * 0.5 * 80 / 150, 1);
    EXPECT_LT(highBeforeEnd, full);
    EXPECT_NEAR(shown.chart->barRect(0).height(), full / 2, 1);

    // New values: each bar leaves from its present height, not from the base.
    shown.chart->setBars({{100, kBarTestColour, {}, {}}, {50, kBarTestColour, {}, {}}});
    EXPECT_NEAR(shown.chart->barRect(0).height(), full / 2, 1);
    EXPECT_EQ(shown.chart->barRect(1).height(), full);
    motions.advance(75);
    // In 75 ms the last frame falls at 64, the fourth step of 16. The bar going from half to full
    // height therefore stands at 0.5 + 0.5 × 64/150, about 0.71 of the column, not the 0.75 that
    // 75 ms would give.
    EXPECT_NEAR(shown.chart->barRect(0).height(), full * (0.5 + 0.5 * 64 / 150), 1) << "frames every 16 ms";
    motions.advance(75);
    EXPECT_FALSE(shown.chart->isAnimating());
    EXPECT_EQ(shown.chart->barRect(0).height(), full);
    EXPECT_NEAR(shown.chart->barRect(1).height(), full / 2, 1);
}

TEST(BarChart, OldestReadsLeftmostWithTheAxisOnTheLeftInEitherDirection)
{
    MotionClock motions;
    QList<QRectF> english;
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian()}) {
        SCOPED_TRACE(locale.name().toStdString());
        BarTestChart shown = barTestChart(barTestParams(7, 3, BarChart::Corners::Top), {10, 20, 30, 40}, locale);
        motions.advance(BarChart::animationMs);
        // Makes sure the second pass really runs right to left, or finding the same positions
        // would prove nothing.
        ASSERT_EQ(shown.chart->layoutDirection(), locale == TestUi::english() ? Qt::LeftToRight : Qt::RightToLeft);
        QList<QRectF> rects;
        for (int i = 0; i < 4; ++i)
            rects << shown.chart->barRect(i);
        for (int i = 1; i < 4; ++i)
            EXPECT_GT(rects.at(i).left(), rects.at(i - 1).right()) << "bar " << i << " right of bar " << i - 1;
        // The first pass records the positions and the second must match them exactly. Size and
        // values are the same in both, so only the direction could move a bar.
        if (english.isEmpty())
            english = rects;
        else
            EXPECT_EQ(rects, english) << "the same place in both directions";
        // The axis labels ("0", "100") stand in the left band, not at the right end.
        const QImage image = barTestPicture(shown.chart);
        int leftInk = 0;
        int rightInk = 0;
        // Counts dark pixels as ink. The bars' colour is dark enough to count too, so the scans
        // keep clear of the bars: one covers the value band, the other starts 2 pixels past the
        // last bar. The label band at the bottom is left out because the bars' own labels stand
        // there.
        for (int y = 0; y < image.height() - BarChart::labelBand; ++y) {
            for (int x = 0; x < BarChart::valueBand; ++x)
                leftInk += image.pixelColor(x, y).lightness() < 160;
            for (int x = int(rects.last().right()) + 2; x < image.width(); ++x)
                rightInk += image.pixelColor(x, y).lightness() < 160;
        }
        // Only a lower limit, because the exact number of dark pixels in the labels depends on the
        // font.
        EXPECT_GT(leftInk, 10);
        EXPECT_EQ(rightInk, 0);
        EXPECT_EQ(shown.chart->valueLabels(), (QStringList{"0", "100"}));
        EXPECT_EQ(shown.chart->barLabels(), (QStringList{"L0", "L1", "L2", "L3"}));
    }
}

TEST(BarChart, NothingAboveZeroDrawsNoBarAndTheScaleKeepsItsBase)
{
    MotionClock motions;
    struct Case
    {
        const char *what;
        QList<double> values;
        QStringList axis;
        QList<bool> drawn;
    };
    // A highest value of 30 gives labels up to 40 in steps of 10, and 0.5 gives labels up to 0.6
    // in steps of 0.2 with one decimal. With nothing above zero the scale falls back to 0 and 100.
    // Negative values never pull the base below zero.
    const Case cases[] = {
        {"no bars", {}, {"0", "100"}, {}},
        {"zero and a day of more returns than sales", {0, -50, 30}, {"0", "10", "20", "30", "40"}, {false, false, true}},
        {"only below zero", {-5, -1}, {"0", "100"}, {false, false}},
        {"small numbers keep their decimals", {0.5, 0.2}, {"0.0", "0.2", "0.4", "0.6"}, {true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The axis is left unset here, unlike in barTestParams, so the chart has to choose its own
        // scale from the values.
        BarChart::Params params;
        params.radius = 6;
        params.corners = BarChart::Corners::All;
        BarTestChart shown = barTestChart(params, c.values);
        motions.advance(BarChart::animationMs);
        EXPECT_EQ(shown.chart->valueLabels(), c.axis);
        const QImage image = barTestPicture(shown.chart);
        // The base line's height in the picture: everything below it belongs to the bar labels.
        const int base = image.height() - BarChart::labelBand;
        for (int i = 0; i < c.values.size(); ++i) {
            const QRectF bar = shown.chart->barRect(i);
            EXPECT_EQ(!bar.isEmpty(), c.drawn.at(i)) << i;
            // The painted outline must agree with the reported rectangle, so a bar without height
            // is not drawn either.
            EXPECT_EQ(shown.chart->barPath(i).isEmpty(), !c.drawn.at(i)) << i;
            if (!bar.isEmpty()) {
                EXPECT_LE(bar.bottom(), base + 1) << "stands on the base line " << i;
            }
        }
        // Nothing of the bars' colour under the base line: no bar hangs below it.
        int below = 0;
        // Starts one row below the base line, since a bar may reach the line itself. The
        // comparison is exact, so label text of another colour does not count.
        for (int y = base + 1; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                below += image.pixelColor(x, y) == kBarTestColour;
        EXPECT_EQ(below, 0);
    }
}

TEST(BarChart, HoveringABarsColumnShowsItsTooltip)
{
    MotionClock motions;
    BarTestChart shown = barTestChart(barTestParams(7, 3, BarChart::Corners::Top), {10, 90});
    motions.advance(BarChart::animationMs);
    // The tooltip is shared by the whole application, so one left over from elsewhere could
    // satisfy the first check.
    QToolTip::hideText();
    TestUi::settle();
    struct Case
    {
        const char *what;
        QPoint at;
        QString tip;
    };
    const QRectF low = shown.chart->barRect(0);
    const QRectF high = shown.chart->barRect(1);
    // The order matters: the axis row needs a tooltip already showing to see it go, and the last
    // row shows that it comes back. The first point lies near the top of the tall bar but over the
    // short one, so the whole column answers, not just the painted bar.
    const Case cases[] = {
        {"above a short bar, on its track", QPoint(int(low.center().x()), int(high.top()) + 2), QStringLiteral("tip 0")},
        {"on a tall bar", high.center().toPoint(), QStringLiteral("tip 1")},
        {"on the axis labels", QPoint(10, int(high.center().y())), QString()},
        {"back on the first", low.center().toPoint(), QStringLiteral("tip 0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseMove(shown.chart, c.at);
        TestUi::settle();
        if (c.tip.isEmpty()) {
            // Qt may hide a tooltip after a short delay, so the test polls for up to a second
            // instead of checking once.
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000)) << "the tip goes";
        } else {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), c.tip);
        }
    }
    // Leaves no tooltip on screen for whatever test runs next.
    QToolTip::hideText();
}
