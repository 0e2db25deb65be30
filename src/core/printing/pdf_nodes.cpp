// The layout kit's nodes other than texts and tables: room, rules, images, codes, boxes, and the
// nodes that place others in columns, rows and wrapped lines.
#include "core/printing/pdf_kit_p.h"

#include "core/printing/barcodes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Pdf {

namespace {

// Images are embedded at no more than this resolution at the size they are drawn: a
// 2,000-pixel logo drawn 48 points high would otherwise make every receipt heavy and slow.
constexpr double kImageDpi = 300;

// The same few pictures (the mark, the store's logo) are drawn at the same sizes on every
// document, and smooth scaling costs more than laying out a whole receipt: the last few results
// are kept. A picture's cache key changes whenever its pixels do.
class ScaledImages
{
public:
    // Looks the picture up by its key together with the size asked for, so one logo drawn at two
    // sizes takes two entries. On a miss it scales, stores and returns the result.
    QImage get(const QImage &source, QSize size)
    {
        // Held while scaling too, so a second thread asking for the same picture waits and finds
        // it kept instead of scaling it again.
        const std::lock_guard lock(m_mutex);
        const auto hit = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
            return entry.key == source.cacheKey() && entry.size == size;
        });
        if (hit != m_entries.end())
            return hit->scaled;
        // The result fits inside `size` and may be smaller on one side. The entry is still filed
        // under the size asked for, or the next lookup would miss.
        QImage scaled = source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The entry stored longest ago goes first. A hit does not move its entry, so even a
        // picture in steady use drops out after eight newer ones and is scaled again.
        if (m_entries.size() == kKept)
            m_entries.erase(m_entries.begin());
        // The source is held too, so its key cannot be handed to another picture meanwhile.
        m_entries.push_back({source.cacheKey(), size, source, scaled});
        return scaled;
    }

private:
    static constexpr std::size_t kKept = 8;
    struct Entry
    {
        qint64 key;
        QSize size;
        QImage source;
        QImage scaled;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Gives the image to embed for a picture drawn at this size in points: the source itself when it
// is small enough, otherwise a scaled copy from the shared cache.
QImage forSize(const QImage &source, double widthPt, double heightPt)
{
    // Points are 1/72 inch, so 36 points allow 36 / 72 * 300 = 150 pixels. The floor of 1 keeps a
    // tiny or zero size from asking for an empty image.
    const QSize most(std::max(1, int(std::ceil(widthPt / 72 * kImageDpi))), std::max(1, int(std::ceil(heightPt / 72 * kImageDpi))));
    // Pictures are scaled down here, not up: one that is within the limit on both sides is
    // embedded with the pixels it has.
    if (source.width() <= most.width() && source.height() <= most.height())
        return source;
    // One cache for the whole process, shared by the nodes of every document, which is why it
    // carries its own lock.
    static ScaledImages cache;
    return cache.get(source, most);
}

class SpaceNode final : public Node
{
public:
    explicit SpaceNode(double height) : m_height(height) {}
    double height(const Context &, double) override { return m_height; }
    void paint(const Context &, QPainter &, const QRectF &) override {}

private:
    double m_height;
};

// A horizontal line, solid or dashed, centred in the height it takes up. With height 10 and
// thickness 1 it starts 4.5 below the top of its area.
class RuleNode final : public Node
{
public:
    explicit RuleNode(const RuleStyle &style) : m_style(style) {}
    // A style height smaller than the line is raised to the thickness, so the line does not spill
    // over its neighbours.
    double height(const Context &, double) override { return std::max(m_style.height, m_style.thickness); }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        const double top = area.top() + (height(context, area.width()) - m_style.thickness) / 2;
        // Without a dash length the line is solid. Returning here also keeps a zero step out of
        // the loop below, which would then not end.
        if (m_style.dash <= 0) {
            painter.fillRect(QRectF(area.left(), top, area.width(), m_style.thickness), m_style.color);
            return;
        }
        // Dashes start at the document's reading start, as the eye meets them.
        const double step = m_style.dash + std::max(0.0, m_style.gap);
        // A negative gap counts as 0, so the step is at least one dash long and the loop ends. For
        // width 12, dash 3 and gap 2, dashes start at 0, 5 and 10.
        for (double along = 0; along < area.width(); along += step) {
            // The last dash is cut at the edge of the area: the one starting at 10 in a width of
            // 12 is 2 long.
            const double length = std::min(m_style.dash, area.width() - along);
            const double x = context.rtl() ? area.right() - along - length : area.left() + along;
            painter.fillRect(QRectF(x, top, length, m_style.thickness), m_style.color);
        }
    }

private:
    RuleStyle m_style;
};

// A picture drawn at a fixed size in points. Scaling happens on construction, so painting the node
// again costs no further scaling.
class ImageNode final : public Node
{
public:
    ImageNode(const QImage &image, double width, double height)
        : m_image(forSize(image, width, height)), m_width(width), m_height(height)
    {
    }
    double height(const Context &, double) override { return m_height; }
    double naturalWidth(const Context &) override { return m_width; }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        // The target rectangle is in points and comes from the stated size, so the pixel count of
        // the embedded image changes its sharpness and not its size on the page.
        painter.drawImage(QRectF(context.placeX(area, m_width, Align::start), area.top(), m_width, m_height), m_image);
    }

private:
    QImage m_image;
    double m_width;
    double m_height;
};

// Room of a stated size that a caller's function paints.
class CanvasNode final : public Node
{
public:
    explicit CanvasNode(Canvas canvas) : m_canvas(std::move(canvas)) {}
    double height(const Context &, double) override { return m_canvas.height; }
    double naturalWidth(const Context &) override { return m_canvas.width; }
    void paint(const Context &, QPainter &painter, const QRectF &area) override
    {
        // A canvas with no paint function just keeps its room. The function gets the area's full
        // width, which may exceed the canvas's own, so one that needs a fixed width must hold it
        // itself, as qr() does with `side`.
        if (m_canvas.paint)
            m_canvas.paint(painter, QRectF(area.left(), area.top(), area.width(), m_canvas.height));
    }

private:
    Canvas m_canvas;
};

// Padding, background and border around one child. The border adds nothing to the size: it is
// drawn inside the frame, over the padding, so a thick border needs padding to match.
class BoxNode final : public Node
{
public:
    BoxNode(NodePtr child, const BoxStyle &style) : m_child(std::move(child)), m_style(style) {}

    double height(const Context &context, double width) override
    {
        return m_style.padding.top() + m_child->height(context, inner(width)) + m_style.padding.bottom();
    }
    double naturalWidth(const Context &context) override
    {
        const double child = m_child->naturalWidth(context);
        // A natural width of 0 means the child has none of its own and takes the width it is
        // given. It is passed on as 0, since adding the padding would make AlignedNode and
        // WrapNode shrink the box to its padding alone.
        return child > 0 ? child + m_style.padding.left() + m_style.padding.right() : 0;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        // The frame's height is measured from the child, not taken from `area`, so a taller area
        // does not stretch the box.
        const QRectF frame(area.topLeft(), QSizeF(area.width(), height(context, area.width())));
        const double half = m_style.border / 2;
        // A pen paints half its width on either side of the path. Moving the path in by half the
        // border, 1 for a border of 2, keeps the stroke within the frame.
        const QRectF edge = frame.adjusted(half, half, -half, -half);
        // Pen, brush and antialiasing are restored before the child paints, so the box's settings
        // do not leak into it.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(m_style.border > 0 ? QPen(m_style.borderColor, m_style.border) : QPen(Qt::NoPen));
        painter.setBrush(m_style.background.isValid() ? QBrush(m_style.background) : QBrush(Qt::NoBrush));
        if (m_style.radius > 0)
            painter.drawRoundedRect(edge, m_style.radius, m_style.radius);
        else
            painter.drawRect(edge);
        painter.restore();
        m_child->paint(context, painter, frame.marginsRemoved(m_style.padding));
    }
    // Splits the child and wraps both parts in boxes of the same style, so each part has its full
    // border and padding. With room 100 and padding 10 above and below, the child's head may take
    // 80. A child that cannot be split makes the box unsplittable too.
    std::optional<Parts> split(const Context &context, double width, double room) override
    {
        const std::optional<Parts> parts
            = m_child->split(context, inner(width), room - m_style.padding.top() - m_style.padding.bottom());
        if (!parts)
            return std::nullopt;
        return Parts{std::make_shared<BoxNode>(parts->head, m_style), std::make_shared<BoxNode>(parts->tail, m_style)};
    }

private:
    // Padding wider than the box leaves the child a width of 0 rather than a negative one.
    double inner(double width) const { return std::max(0.0, width - m_style.padding.left() - m_style.padding.right()); }

    NodePtr m_child;
    BoxStyle m_style;
};

// Children stacked from top to bottom, each given the full width, with `m_spacing` between
// neighbours but not before the first or after the last.
class ColumnNode final : public Node
{
public:
    ColumnNode(std::vector<NodePtr> children, double spacing) : m_children(std::move(children)), m_spacing(spacing) {}

    double height(const Context &context, double width) override
    {
        double total = 0;
        for (const NodePtr &child : m_children)
            total += child->height(context, width);
        return total + gaps(m_children.size());
    }
    double naturalWidth(const Context &context) override
    {
        double widest = 0;
        for (const NodePtr &child : m_children)
            widest = std::max(widest, child->naturalWidth(context));
        return widest;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        double y = area.top();
        for (const NodePtr &child : m_children) {
            // Measured at the same width as in height(), so the positions add up to the height
            // reported there.
            const double h = child->height(context, area.width());
            child->paint(context, painter, QRectF(area.left(), y, area.width(), h));
            y += h + m_spacing;
        }
    }
    // Breaks at the first child that does not fit. For three children 40 high, spacing 10 and room
    // 120, two use 90 and the third is offered 120 - 90 - 10 = 20. If it splits, its parts go to
    // either side of the break; if not, it moves whole to the tail.
    std::optional<Parts> split(const Context &context, double width, double room) override
    {
        double used = 0;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const double gap = i > 0 ? m_spacing : 0;
            const double h = m_children[i]->height(context, width);
            if (used + gap + h <= room) {
                used += gap + h;
                continue;
            }
            // The parts share the child nodes with this column, whose own list is left as it was.
            std::vector<NodePtr> head(m_children.begin(), m_children.begin() + i);
            std::vector<NodePtr> tail(m_children.begin() + i, m_children.end());
            // The room offered can be 0 or negative when the children before it have used it up.
            if (auto parts = m_children[i]->split(context, width, room - used - gap)) {
                head.push_back(parts->head);
                // The tail's first entry was the whole child; leaving it there would print the
                // part already in the head twice.
                tail.front() = parts->tail;
            }
            // The first child neither fits nor splits, so there is no head to place and a break
            // here would make no progress.
            if (head.empty())
                return std::nullopt;
            return Parts{std::make_shared<ColumnNode>(std::move(head), m_spacing),
                         std::make_shared<ColumnNode>(std::move(tail), m_spacing)};
        }
        // Reached when every child fits, or there are none. An empty result therefore does not by
        // itself mean the column is too tall.
        return std::nullopt;
    }

private:
    // The test for more than one child also keeps `count - 1` from wrapping round for an empty
    // column, as the count is unsigned.
    double gaps(std::size_t count) const { return count > 1 ? m_spacing * double(count - 1) : 0; }

    std::vector<NodePtr> m_children;
    double m_spacing;
};

// Gives its child its natural width and places it in the wider area: a child 60 wide in an area of
// 200 is measured and painted at 60.
class AlignedNode final : public Node
{
public:
    AlignedNode(NodePtr child, Align align) : m_child(std::move(child)), m_align(align) {}
    double height(const Context &context, double width) override { return m_child->height(context, childWidth(context, width)); }
    double naturalWidth(const Context &context) override { return m_child->naturalWidth(context); }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        const double w = childWidth(context, area.width());
        m_child->paint(context, painter,
                       QRectF(context.placeX(area, w, m_align), area.top(), w, m_child->height(context, w)));
    }

private:
    double childWidth(const Context &context, double width) const
    {
        const double natural = m_child->naturalWidth(context);
        // A child with no natural width gets the full width, where alignment makes no difference.
        // One wider than the area is held to the area, and its height is measured at that width.
        return natural > 0 ? std::min(natural, width) : width;
    }

    NodePtr m_child;
    Align m_align;
};

// Cells side by side, with widths worked out by columnsAt(). Rows that share a ColumnSet take the
// widths of their share cells from it, so that their columns line up.
class RowNode final : public Node
{
public:
    RowNode(std::vector<Cell> cells, VAlign valign, std::shared_ptr<ColumnSet> columns = nullptr)
        : m_cells(std::move(cells)), m_valign(valign), m_columns(std::move(columns))
    {
    }

    double height(const Context &context, double width) override
    {
        const ColumnSet::Columns columns = columnsAt(context, width);
        double tallest = 0;
        // The gap lies inside the column's width but is not the cell's to use, so the height is
        // measured without it, exactly as paint() does.
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            tallest = std::max(tallest, m_cells[i].node->height(context, columns.widths[i] - columns.gaps[i]));
        return tallest;
    }
    double naturalWidth(const Context &context) override
    {
        double total = 0;
        for (const Cell &cell : m_cells)
            total += cell.kind == Cell::Kind::fixed ? cell.value : cell.node->naturalWidth(context);
        return total;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        const ColumnSet::Columns columns = columnsAt(context, area.width());
        const double rowHeight = height(context, area.width());
        double along = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const double gap = columns.gaps[i];
            const double w = columns.widths[i] - gap;
            const double h = m_cells[i].node->height(context, w);
            // Cells run from the reading start, and the gap lies on that side of the cell. Right
            // to left, with the right edge at 200, 50 already used, gap 3 and width 47, the cell
            // starts at 200 - 50 - 3 - 47 = 100.
            const double x = context.rtl() ? area.right() - along - gap - w : area.left() + along + gap;
            double y = area.top();
            if (m_valign == VAlign::centre)
                y += (rowHeight - h) / 2;
            else if (m_valign == VAlign::bottom)
                y += rowHeight - h;
            m_cells[i].node->paint(context, painter, QRectF(x, y, w, h));
            along += columns.widths[i];
        }
    }

private:
    // Cells that are not shares take their width first, in order, and shares divide what is left.
    // At width 200 with a fixed cell of 50, a natural one of 30 and shares of 1 and 2, the shares
    // get 40 and 80 of the remaining 120.
    ColumnSet::Columns columnsAt(const Context &context, double width) const
    {
        ColumnSet::Columns columns{std::vector<double>(m_cells.size(), 0), std::vector<double>(m_cells.size(), 0)};
        std::vector<double> &widths = columns.widths;
        double left = width;
        double shares = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const Cell &cell = m_cells[i];
            if (cell.kind == Cell::Kind::share) {
                shares += cell.value;
                continue;
            }
            const double wanted = cell.kind == Cell::Kind::fixed ? cell.value : cell.node->naturalWidth(context);
            // Once the room is used up, later cells get 0. The upper bound is kept from going
            // negative because std::clamp needs its bounds in order.
            widths[i] = std::clamp(wanted, 0.0, std::max(0.0, left));
            left -= widths[i];
        }
        // With no shares the room left over stays empty after the last cell, and the division
        // below is not reached with a zero divisor.
        if (shares <= 0)
            return columns;
        // The set is asked with the room left for the shares, not the row's width, so rows whose
        // other cells take different widths ask for different columns.
        const ColumnSet::Columns shared = m_columns ? m_columns->columns(context, std::max(0.0, left)) : ColumnSet::Columns();
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].kind != Cell::Kind::share)
                continue;
            // Without a set `shared` is empty, so every share falls to the proportional split
            // below. So does a cell past the end of the set's widths.
            if (i < shared.widths.size()) {
                widths[i] = shared.widths[i];
                columns.gaps[i] = shared.gaps[i];
            } else {
                widths[i] = std::max(0.0, left) * m_cells[i].value / shares;
            }
        }
        return columns;
    }

    std::vector<Cell> m_cells;
    VAlign m_valign;
    std::shared_ptr<ColumnSet> m_columns;
};

// Items placed along a line until one no longer fits, which then starts the next line. Items on a
// line are aligned at their tops.
class WrapNode final : public Node
{
public:
    WrapNode(std::vector<NodePtr> items, double spacing, double lineSpacing)
        : m_items(std::move(items)), m_spacing(spacing), m_lineSpacing(lineSpacing)
    {
    }

    double height(const Context &context, double width) override
    {
        const std::vector<Line> lines = linesAt(context, width);
        double total = 0;
        for (const Line &line : lines)
            total += line.height;
        return total + (lines.size() > 1 ? m_lineSpacing * double(lines.size() - 1) : 0);
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        double y = area.top();
        // The lines are worked out again from the area's width, so it must be the width given to
        // height() for the room reserved to match.
        for (const Line &line : linesAt(context, area.width())) {
            double along = 0;
            for (std::size_t i = line.first; i < line.last; ++i) {
                const double w = widthOf(context, i, area.width());
                const double x = context.rtl() ? area.right() - along - w : area.left() + along;
                m_items[i]->paint(context, painter, QRectF(x, y, w, m_items[i]->height(context, w)));
                along += w + m_spacing;
            }
            y += line.height + m_lineSpacing;
        }
    }

private:
    // A run of items from `first` up to but not including `last`, with the height of the tallest.
    struct Line
    {
        std::size_t first;
        std::size_t last;
        double height;
    };

    // An item is no wider than the whole line, so one that starts a line fits on it. An item
    // without a natural width fills a line by itself.
    double widthOf(const Context &context, std::size_t i, double width) const
    {
        const double natural = m_items[i]->naturalWidth(context);
        return natural > 0 ? std::min(natural, width) : width;
    }

    // At width 100 and spacing 10, items of 40, 40 and 30 give two lines: the second item ends at
    // 90, and the third would end at 130.
    std::vector<Line> linesAt(const Context &context, double width) const
    {
        std::vector<Line> lines;
        double along = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const double w = widthOf(context, i, width);
            // The slack keeps items that fill the line exactly from being wrapped by a rounding
            // error. The first item opens a line whatever its width.
            if (lines.empty() || along + m_spacing + w > width + kSlack) {
                lines.push_back({i, i, 0});
                along = 0;
            } else {
                along += m_spacing;
            }
            along += w;
            lines.back().last = i + 1;
            lines.back().height = std::max(lines.back().height, m_items[i]->height(context, w));
        }
        return lines;
    }

    std::vector<NodePtr> m_items;
    double m_spacing;
    double m_lineSpacing;
};

} // namespace

NodePtr space(double height) { return std::make_shared<SpaceNode>(height); }

NodePtr rule(const RuleStyle &style) { return std::make_shared<RuleNode>(style); }

NodePtr image(const QImage &image, double height)
{
    // A missing picture still takes its height, so what follows stays in place, and the division
    // below has a height to divide by.
    if (image.isNull() || image.height() == 0)
        return space(height);
    // The width follows the picture's proportions: 400 by 200 pixels at height 50 is 100 wide.
    return std::make_shared<ImageNode>(image, height * image.width() / image.height(), height);
}

// Fits the picture's longer side to `side`. At side 100, 400 by 200 pixels become 100 by 50, and
// the node is then 50 high, not 100; a missing picture takes the full side.
NodePtr imageInSquare(const QImage &image, double side)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return space(side);
    const double scale = side / std::max(image.width(), image.height());
    return std::make_shared<ImageNode>(image, image.width() * scale, image.height() * scale);
}

NodePtr qr(const QString &content, double side)
{
    // The code is worked out once, when the node is made. The paint function holds its own copy of
    // the modules, so it can run later and more than once.
    const Barcodes::Matrix modules = Barcodes::qr(content);
    return canvas({side, side, [modules, side](QPainter &painter, const QRectF &area) {
                       // With no modules there is nothing to draw and no size to divide by; the
                       // canvas still keeps its square of room.
                       if (modules.size <= 0)
                           return;
                       const double module = side / modules.size;
                       // One rectangle per run of dark modules: no seams between neighbours.
                       for (int y = 0; y < modules.size; ++y)
                           for (int x = 0; x < modules.size;) {
                               // The loop header does not advance `x`: a light module moves it by
                               // one here, and a dark run moves it to the run's end below.
                               if (!modules.dark(x, y)) {
                                   ++x;
                                   continue;
                               }
                               int end = x;
                               // The bound is tested before the module is read, so a run reaching
                               // the right edge stops there. Dark modules at 2, 3 and 4 give `end`
                               // 5 and one rectangle three modules wide.
                               while (end < modules.size && modules.dark(end, y))
                                   ++end;
                               painter.fillRect(QRectF(area.left() + x * module, area.top() + y * module,
                                                       (end - x) * module, module),
                                                Qt::black);
                               x = end;
                           }
                   }});
}

NodePtr canvas(Canvas canvas) { return std::make_shared<CanvasNode>(std::move(canvas)); }

NodePtr box(NodePtr child, const BoxStyle &style) { return std::make_shared<BoxNode>(std::move(child), style); }

NodePtr column(std::vector<NodePtr> children, double spacing)
{
    return std::make_shared<ColumnNode>(std::move(children), spacing);
}

NodePtr aligned(NodePtr child, Align align) { return std::make_shared<AlignedNode>(std::move(child), align); }

// An empty share cell of no height: it takes up leftover width without making the row taller.
// Between two natural cells it pushes them to opposite ends.
Cell fill(double shares) { return share(space(0), shares); }

NodePtr row(std::vector<Cell> cells, VAlign valign) { return std::make_shared<RowNode>(std::move(cells), valign); }

NodePtr row(std::vector<Cell> cells, VAlign valign, const std::shared_ptr<ColumnSet> &columns)
{
    // The cells are copied into the set before they are moved into the node below. The set keeps
    // its columns for the last room asked and join() does not clear them, so make all rows of a
    // set before measuring any.
    if (columns)
        columns->join(cells);
    return std::make_shared<RowNode>(std::move(cells), valign, columns);
}

NodePtr wrap(std::vector<NodePtr> items, double spacing, double lineSpacing)
{
    return std::make_shared<WrapNode>(std::move(items), spacing, lineSpacing);
}

} // namespace Pdf
