/*
 * Turns a stock quantity into a small coloured badge and draws it, either straight onto a caller's
 * painter or as a widget. stockPill settles the level first and from it the text, colours and
 * mark; PillPainter measures and paints the resulting Pill and keeps no state. StockPillView holds
 * one Pill and hands it to the same two functions, so both uses look alike. Measuring and painting
 * share pillFont and leadingWidth, which must match what is drawn.
 */
#include "features/pos/ui/stock_pill.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "features/pos/texts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kHeight = 22;
constexpr int kPadding = 8;
constexpr int kIconSize = 13;
constexpr int kIconGap = 3;
constexpr qreal kAlertSize = 14.5;
constexpr int kAlertGap = 4;

const QColor kOkInk = AppColors::argb(0xFF0F172A);
const QColor kOkFill = AppColors::argb(0xFFE2E8F0);

QFont pillFont()
{
    return AppText::font(11.5, 700);
}

// The alert mark wins over an icon, as in paint. Its size is rounded up to whole pixels, so it
// takes 15 + 4 = 19; an icon takes 13 + 3 = 16.
int leadingWidth(const Pill &pill)
{
    if (pill.alert)
        return int(std::ceil(kAlertSize)) + kAlertGap;
    return pill.icon ? kIconSize + kIconGap : 0;
}

} // namespace

// The order matters: negative and empty stock are settled before the threshold counts. With a
// threshold of 5, a quantity of 5 is low and 5.001 is ok; 0.0004 is out even with a threshold of
// 0.
StockLevel stockLevel(double quantity, double threshold)
{
    if (quantity < -kStockTolerance)
        return StockLevel::negative;
    if (std::abs(quantity) < kStockTolerance)
        return StockLevel::out;
    if (quantity > threshold)
        return StockLevel::ok;
    return StockLevel::low;
}

Pill stockPill(const AppLocalizations &l10n, double quantity, double threshold)
{
    const PosTexts t(l10n);
    const QString figure = Fmt::qty(quantity);
    switch (stockLevel(quantity, threshold)) {
    case StockLevel::ok:
        return {figure, kOkInk, kOkFill, AppIcons::inventory, AppColors::brand, false, t.pillAvailable(figure)};
    case StockLevel::low:
        return {figure, AppColors::Tone::amber, AppColors::withOpacity(AppColors::Tone::amber, 0.14), AppIcons::inventory, std::nullopt, false,
                t.pillAvailable(figure)};
    case StockLevel::out:
        // A fixed 0, because a quantity within the tolerance, such as -0.0004, need not be exactly
        // zero.
        return {QStringLiteral("0"), AppColors::Tone::amber, AppColors::withOpacity(AppColors::Tone::amber, 0.14), AppIcons::removeShoppingCart,
                std::nullopt, false, t.posOutOfStock()};
    case StockLevel::negative:
        return {figure, AppColors::white, AppColors::red, std::nullopt, std::nullopt, true, t.pillNegative(figure)};
    }
    return {};
}

namespace PillPainter {

QSize size(const Pill &pill)
{
    const QFontMetrics metrics(pillFont());
    return {kPadding * 2 + leadingWidth(pill) + metrics.horizontalAdvance(pill.text), kHeight};
}

QRect paint(QPainter &painter, const Pill &pill, QPoint start, bool rightToLeft)
{
    const QSize box = size(pill);
    // The + 1 makes start.x() the last pixel covered: a start of 99 and a width of 40 fill 60 to
    // 99.
    const QRect rect = rightToLeft ? QRect(start.x() - box.width() + 1, start.y() - box.height() / 2, box.width(),
                                           box.height())
                                   : QRect(start.x(), start.y() - box.height() / 2, box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    painter.fillPath(path, pill.background);

    // The figure is Latin and reads left to right in both languages; only the badge's
    // leading mark moves to the start edge.
    int x = rightToLeft ? rect.right() - kPadding + 1 : rect.left() + kPadding;
    const int centre = rect.center().y();
    if (pill.alert) {
        // In right-to-left, x is the edge just past the mark, so the left side is found by taking
        // off its size.
        const qreal left = rightToLeft ? x - kAlertSize : x;
        const QRectF circle(left, centre - kAlertSize / 2 + 0.5, kAlertSize, kAlertSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::white);
        painter.drawEllipse(circle);
        const QRectF mark = circle.adjusted(1.5, 1.5, -1.5, -1.5);
        AppIcons::icon(AppIcons::priorityHigh, Qt::black).paint(&painter, mark.toRect());
    } else if (pill.icon) {
        const int left = rightToLeft ? x - kIconSize : x;
        // An icon without its own colour takes the text's, as for low stock.
        AppIcons::icon(*pill.icon, pill.iconColor.value_or(pill.foreground))
            .paint(&painter, QRect(left, centre - kIconSize / 2, kIconSize, kIconSize));
    }
    const int lead = leadingWidth(pill);
    x = rightToLeft ? x - lead : x + lead;
    const QFontMetrics metrics(pillFont());
    const int width = metrics.horizontalAdvance(pill.text);
    const QRect textBox = rightToLeft ? QRect(x - width, rect.top(), width, rect.height())
                                      : QRect(x, rect.top(), width, rect.height());
    painter.setFont(pillFont());
    painter.setPen(pill.foreground);
    painter.drawText(textBox, Qt::AlignCenter, pill.text);
    painter.restore();
    return rect;
}

} // namespace PillPainter

StockPillView::StockPillView(Pill pill, QWidget *parent) : QWidget(parent), m_pill(std::move(pill))
{
    setToolTip(m_pill.tooltip);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StockPillView::setPill(Pill pill)
{
    // Compared before the move, while the old pill is still held. The layout hears only of a new
    // size, but the repaint is always requested, since colours can change alone.
    const bool resized = PillPainter::size(pill) != PillPainter::size(m_pill);
    m_pill = std::move(pill);
    setToolTip(m_pill.tooltip);
    if (resized)
        updateGeometry();
    update();
}

QSize StockPillView::sizeHint() const
{
    return PillPainter::size(m_pill);
}

void StockPillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The last pixel column, width() - 1, is the inclusive right edge that paint expects.
    PillPainter::paint(painter, m_pill, QPoint(rtl ? width() - 1 : 0, height() / 2), rtl);
}
