/*
 * Places children side by side in equal shares, or stacked at full width when isRowAt() says the
 * width is no row. arrange() does both the measuring and the placing, so heightForWidth() and
 * setGeometry() follow the same rules. Margins are taken off before arrange() is called, and
 * heightForWidth() adds them back to the height.
 */
#include "core/widgets/responsive_row_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

int heightAt(const QLayoutItem *item, int width)
{
    const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    // Holds the height to the item's minimum even where its hint for this width is smaller.
    return std::max(h, item->minimumSize().height());
}

} // namespace

ResponsiveRowLayout::ResponsiveRowLayout(Options options, QWidget *parent) : QLayout(parent), m_options(options)
{
    setContentsMargins(0, 0, 0, 0);
}

ResponsiveRowLayout::~ResponsiveRowLayout()
{
    // The layout owns its items, not the widgets in them; those belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ResponsiveRowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int ResponsiveRowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *ResponsiveRowLayout::itemAt(int index) const
{
    // value() yields null for an index out of range, which is how QLayout expects the end to be
    // reported.
    return m_items.value(index);
}

QLayoutItem *ResponsiveRowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations ResponsiveRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

QList<QLayoutItem *> ResponsiveRowLayout::visibleItems() const
{
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items) {
        // An item whose widget is hidden counts as empty, so it takes up neither a share nor a
        // gap.
        if (!item->isEmpty())
            shown.append(item);
    }
    return shown;
}

int ResponsiveRowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize ResponsiveRowLayout::minimumSize() const
{
    int width = 0;
    // Stacked children need only the width of the widest, not the sum.
    for (const QLayoutItem *item : visibleItems())
        width = std::max(width, item->minimumSize().width());
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

QSize ResponsiveRowLayout::sizeHint() const
{
    const QList<QLayoutItem *> shown = visibleItems();
    int width = 0;
    for (const QLayoutItem *item : shown)
        width += item->sizeHint().width();
    width += m_options.gap * std::max<int>(0, int(shown.size()) - 1);
    // Hints of 120 and 180 with a gap of 10 make 310; a threshold of 600 raises that to 600.
    width = std::max(width, m_options.threshold);
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

void ResponsiveRowLayout::setGeometry(const QRect &rect)
{
    // Stores the rectangle that contentsRect() reads on the next line, so it must come first.
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int ResponsiveRowLayout::arrange(const QRect &rect, bool apply) const
{
    const QList<QLayoutItem *> shown = visibleItems();
    const int n = int(shown.size());
    if (n == 0)
        return 0;
    const int gap = m_options.gap;
    const int width = rect.width();
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;

    if (!isRowAt(width)) {
        int y = 0;
        for (int i = 0; i < n; ++i) {
            const int h = heightAt(shown[i], width);
            if (apply)
                shown[i]->setGeometry(QRect(rect.x(), rect.y() + y, width, h));
            y += h;
            if (m_options.trailingGap || i + 1 < n)
                y += gap;
        }
        return y;
    }

    // Shares are measured in real numbers and rounded at their edges, so the gaps stay
    // exactly `gap` and the last child ends on the row's edge.
    const qreal share = qreal(width - gap * (n - 1)) / n;
    // With width 100, gap 10 and three children the share is 26.67, and the edges fall at 0 to 27,
    // 37 to 63 and 73 to 100.
    auto left = [&](int i) { return int(std::lround(i * (share + gap))); };
    auto right = [&](int i) { return i + 1 == n ? width : int(std::lround(i * (share + gap) + share)); };

    // Heights are measured before anything is placed, because equalHeights gives every child the
    // tallest one.
    int tallest = 0;
    for (int i = 0; i < n; ++i)
        tallest = std::max(tallest, heightAt(shown[i], right(i) - left(i)));
    if (apply) {
        for (int i = 0; i < n; ++i) {
            const int x = left(i), w = right(i) - left(i);
            const int h = m_options.equalHeights ? tallest : heightAt(shown[i], w);
            // Right to left, positions are mirrored within the row: at width 100, a first child 27
            // wide moves from 0 to 73.
            const int placed = rtl ? width - x - w : x;
            shown[i]->setGeometry(QRect(rect.x() + placed, rect.y(), w, h));
        }
    }
    return tallest + (m_options.trailingGap ? gap : 0);
}
