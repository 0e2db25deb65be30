/*
 * Keeps a list of owned layout items and arranges them in lines that wrap. Measuring and placing
 * share one pass, arrange(): heightForWidth() runs it without moving anything and setGeometry()
 * runs it for real, so the height promised for a width is the height used.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

ItemListLayout::ItemListLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout()
{
    // Deletes the layout items only; the widgets they stand for belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int ItemListLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *ItemListLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which is how callers walking a layout find its
    // end.
    return m_items.value(index);
}

QLayoutItem *ItemListLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

FlowLayout::FlowLayout(QWidget *parent, int spacing, int lineSpacing)
    : ItemListLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest and the tallest single item: with less width than that, even one item to a line
    // would not fit.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The preferred size is everything on one line; the height of wrapped lines comes from
    // heightForWidth().
    int width = 0, height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (width ? m_spacing : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0, y = area.y(), lineHeight = 0;
    // The items of the line being filled, placed once the line is complete so that a centred
    // line knows its width.
    QList<std::pair<QLayoutItem *, int>> line;
    const auto place = [&] {
        if (!apply || line.isEmpty())
            return;
        // x already counts a gap after the last item, which is not part of the line's width.
        const int used = x - m_spacing;
        const int shift = m_centered ? std::max(0, (area.width() - used) / 2) : 0;
        for (const auto &[item, at] : std::as_const(line)) {
            const QSize hint = item->sizeHint();
            // QRect::right() is the last pixel inside, hence the + 1: in an area of 200 from 0, a
            // first item of 90 lands at 199 + 1 - 90 = 110.
            const int left = rtl ? area.right() + 1 - shift - at - hint.width() : area.x() + shift + at;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area gets a line of its own, as x > 0 stops a break before a
        // line's first item. With width 200 and gap 8, items of 90, 90 and 50 start at 0, 98 and
        // 196; 196 + 50 is too much, so the third wraps.
        if (x > 0 && x + hint.width() > area.width()) {
            // Must come before the resets, as place() reads x and y of the finished line.
            place();
            x = 0;
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        line.append({item, x});
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The last line has no item after it to trigger its placing.
    place();
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}
