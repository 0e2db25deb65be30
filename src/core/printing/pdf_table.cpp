// Tables, the column sets that line rows up as one table's columns, and the shaping of a long
// table's texts ahead on several threads.
#include "core/printing/pdf_kit_p.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <deque>
#include <mutex>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace Pdf {

ColumnSet::Columns ColumnSet::columnsAt(const Context &context, double room) const
{
    if (m_rows.empty())
        return {};
    const std::vector<Cell> &first = m_rows.front();
    Columns out{std::vector<double>(first.size(), 0), std::vector<double>(first.size(), 0)};
    std::vector<double> &widths = out.widths;
    double shares = 0;
    for (const Cell &cell : first)
        if (cell.kind == Cell::Kind::share)
            shares += cell.value;
    if (shares <= 0)
        return out;
    std::vector<double> need(first.size(), 0);
    for (const std::vector<Cell> &cells : m_rows)
        for (std::size_t i = 0; i < std::min(cells.size(), first.size()); ++i)
            if (first[i].kind == Cell::Kind::share)
                need[i] = std::max(need[i], cells[i].node->leastWidth(context));
    for (double &least : need)
        least += least > 0 ? kColumnGap : 0;
    double short_ = 0;
    double spare = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i].kind != Cell::Kind::share)
            continue;
        widths[i] = room * first[i].value / shares;
        short_ += std::max(0.0, need[i] - widths[i]);
        spare += std::max(0.0, widths[i] - need[i]);
    }
    if (short_ <= 0)
        return out;
    // What the short columns get, each of them in proportion to what it lacks, and each of
    // the others gives in proportion to what it can spare.
    const double moved = std::min(short_, spare);
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i].kind != Cell::Kind::share)
            continue;
        if (need[i] > widths[i])
            widths[i] += (need[i] - widths[i]) * moved / short_;
        else if (spare > 0)
            widths[i] -= (widths[i] - need[i]) * moved / spare;
    }
    // Still short: its figures fill their columns, made smaller, all but the room between them.
    if (short_ > spare) {
        bool firstShare = true;
        for (std::size_t i = 0; i < first.size(); ++i)
            if (first[i].kind == Cell::Kind::share) {
                out.gaps[i] = firstShare ? 0 : std::min(kColumnGap, widths[i]);
                firstShare = false;
            }
    }
    return out;
}

std::shared_ptr<ColumnSet> columnSet() { return std::make_shared<ColumnSet>(); }

namespace {

// An amount, a quantity, a percentage, a date or a time in a table's cell ("-1,234.50", "14%",
// "2026-02-03", "18:05"): digits and number marks only. A customer reads two figures where one
// is broken across lines.
bool kitFigure(QStringView text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u",.-+:/%\u2212\u066A\u066B\u066C").contains(c))
            return false;
    }
    return digit;
}

// The cells of a table and the column widths they were laid out at, shared by the pieces a
// page break cuts the table into so every piece keeps the same columns.
struct TableData
{
    TableStyle style;
    QStringList headTexts;
    std::vector<QStringList> rowTexts;
    std::vector<NodePtr> head;
    std::vector<std::vector<NodePtr>> rows;
    std::size_t columns = 0;
    double laidOutAt = -1;
    std::vector<double> widths;

    void layout(const Context &context, double width)
    {
        if (laidOutAt == width)
            return;
        laidOutAt = width;
        widths = columnWidths(context, width);
    }

    // Body row `r`'s height at `across`. At the widths the table was laid out at, each row is
    // measured once: a flowing document asks the rest of a long table its height on every page.
    // A context that only paints reads nothing kept here and keeps nothing.
    double bodyRowHeight(const Context &context, std::size_t r, const std::vector<double> &across)
    {
        if (context.paintsOnly() || &across != &widths)
            return rowHeight(context, rows[r], across);
        return heightsAt(context, laidOutAt).rows[r];
    }

    // The widths laid out at `width`; a context that only paints reads them, or works out its
    // own into `own` at a width never measured.
    const std::vector<double> &widthsAt(const Context &context, double width, std::vector<double> &own)
    {
        if (!context.paintsOnly()) {
            layout(context, width);
            return widths;
        }
        if (laidOutAt == width)
            return widths;
        own = columnWidths(context, width);
        return own;
    }

    std::vector<double> columnWidths(const Context &context, double width) const
    {
        const double pad = 2 * style.padding;
        std::vector<double> natural(columns, pad);
        const auto widen = [&](const std::vector<NodePtr> &cells) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                natural[c] = std::max(natural[c], cells[c]->naturalWidth(context) + pad);
        };
        widen(head);
        for (const auto &cells : rows)
            widen(cells);
        const double wanted = std::accumulate(natural.begin(), natural.end(), 0.0);
        std::vector<double> out = natural;
        if (wanted <= 0 || columns == 0)
            return out;
        if (wanted <= width) {
            // Room to spare goes to the columns in proportion, so the table spans the width.
            for (double &w : out)
                w *= width / wanted;
            return out;
        }
        // Too wide: every column keeps what its longest word or its widest figure needs and the
        // rest is shared by how much more each one wanted, so its texts wrap.
        std::vector<double> least(columns, pad);
        const auto narrowest = [&](const QStringList &texts, const std::vector<NodePtr> &cells, const TextStyle &textStyle) {
            for (std::size_t c = 0; c < std::size_t(texts.size()); ++c) {
                const double needs = kitFigure(texts[c]) ? cells[c]->naturalWidth(context)
                                                         : longestWord(context, texts[c], textStyle);
                least[c] = std::max(least[c], std::min(natural[c], needs + pad));
            }
        };
        narrowest(headTexts, head, style.head);
        for (std::size_t r = 0; r < rows.size(); ++r)
            narrowest(rowTexts[r], rows[r], style.body);
        const double floor = std::accumulate(least.begin(), least.end(), 0.0);
        if (floor >= width) {
            for (std::size_t c = 0; c < columns; ++c)
                out[c] = least[c] * width / floor;
            return out;
        }
        for (std::size_t c = 0; c < columns; ++c)
            out[c] = least[c] + (width - floor) * (natural[c] - least[c]) / (wanted - floor);
        return out;
    }

    // The head's and every row's height laid out at `width`, measured once: a flowing document
    // asks the table for the height of what is left of it on every page.
    struct Heights
    {
        double at = -1;
        double head = 0;
        std::vector<double> rows;
    };
    const Heights &heightsAt(const Context &context, double width)
    {
        layout(context, width);
        if (heights.at != width) {
            heights.head = rowHeight(context, head, widths);
            heights.rows.resize(rows.size());
            for (std::size_t r = 0; r < rows.size(); ++r)
                heights.rows[r] = rowHeight(context, rows[r], widths);
            heights.at = width;
        }
        return heights;
    }
    Heights heights;

    double rowHeight(const Context &context, const std::vector<NodePtr> &cells,
                     const std::vector<double> &across) const
    {
        double tallest = 0;
        for (std::size_t c = 0; c < cells.size(); ++c)
            tallest = std::max(tallest, cells[c]->height(context, std::max(0.0, across[c] - 2 * style.padding)));
        return tallest + 2 * style.padding;
    }

    void paintRow(const Context &context, QPainter &painter, const std::vector<NodePtr> &cells, const QRectF &area,
                  const QColor &background, const std::vector<double> &across) const
    {
        if (background.isValid())
            painter.fillRect(area, background);
        double along = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            const double w = across[c];
            if (c < cells.size()) {
                const double x = context.rtl() ? area.right() - along - w : area.left() + along;
                const QRectF cell = QRectF(x, area.top(), w, area.height()).adjusted(style.padding, style.padding,
                                                                                     -style.padding, -style.padding);
                cells[c]->paint(context, painter, cell);
            }
            along += w;
        }
    }

private:
    // A text wraps between words, so its column never needs less than its longest word.
    double longestWord(const Context &context, const QString &text, const TextStyle &textStyle) const
    {
        const QFontMetricsF metrics(context.font(textStyle), context.device());
        double widest = 0;
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        return widest;
    }
};

class TableNode final : public Node
{
public:
    TableNode(std::shared_ptr<TableData> data, std::size_t first, std::size_t last)
        : m_data(std::move(data)), m_first(first), m_last(last)
    {
    }

    double height(const Context &context, double width) override
    {
        if (!context.paintsOnly()) {
            const TableData::Heights &heights = m_data->heightsAt(context, width);
            double total = heights.head;
            for (std::size_t r = m_first; r < m_last; ++r)
                total += heights.rows[r];
            return total;
        }
        std::vector<double> own;
        const std::vector<double> &widths = m_data->widthsAt(context, width, own);
        double total = m_data->rowHeight(context, m_data->head, widths);
        for (std::size_t r = m_first; r < m_last; ++r)
            total += m_data->bodyRowHeight(context, r, widths);
        return total;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        std::vector<double> own;
        const std::vector<double> &widths = m_data->widthsAt(context, area.width(), own);
        double y = area.top();
        const double headHeight = m_data->rowHeight(context, m_data->head, widths);
        m_data->paintRow(context, painter, m_data->head, QRectF(area.left(), y, area.width(), headHeight),
                         m_data->style.headBackground, widths);
        y += headHeight;
        for (std::size_t r = m_first; r < m_last; ++r) {
            const double h = m_data->bodyRowHeight(context, r, widths);
            // The 2nd, 4th, … row of the whole table, wherever a page break falls.
            const QColor band = r % 2 == 1 ? m_data->style.band : QColor();
            m_data->paintRow(context, painter, m_data->rows[r], QRectF(area.left(), y, area.width(), h), band, widths);
            y += h;
        }
    }
    std::optional<Parts> split(const Context &context, double width, double room) override
    {
        std::vector<double> own;
        const std::vector<double> &widths = m_data->widthsAt(context, width, own);
        const TableData::Heights *measured = context.paintsOnly() ? nullptr : &m_data->heightsAt(context, width);
        const auto heightOf = [&](std::size_t r) {
            return measured ? measured->rows[r] : m_data->rowHeight(context, m_data->rows[r], widths);
        };
        double used = measured ? measured->head : m_data->rowHeight(context, m_data->head, widths);
        std::size_t end = m_first;
        while (end < m_last && used + heightOf(end) <= room)
            used += heightOf(end++);
        if (end == m_first || end == m_last)
            return std::nullopt;
        return Parts{std::make_shared<TableNode>(m_data, m_first, end), std::make_shared<TableNode>(m_data, end, m_last)};
    }

    std::size_t rowCount() const { return m_last - m_first; }

    // Shapes the texts of its rows `from` to `to`, counted from its first.
    void shapeRows(const Context &context, std::size_t from, std::size_t to, MeasuredShare &into) const;

private:
    std::shared_ptr<TableData> m_data;
    std::size_t m_first;
    std::size_t m_last;
};

} // namespace

NodePtr table(QStringList head, std::vector<QStringList> rows, const TableStyle &style)
{
    auto data = std::make_shared<TableData>();
    data->style = style;
    data->columns = std::size_t(head.size());
    for (const QStringList &cells : rows)
        data->columns = std::max(data->columns, std::size_t(cells.size()));
    const auto cellsOf = [&](const QStringList &texts, const TextStyle &textStyle) {
        std::vector<NodePtr> cells;
        for (const QString &t : texts)
            cells.push_back(text(t, textStyle, {.figure = kitFigure(t)}));
        return cells;
    };
    data->head = cellsOf(head, style.head);
    for (const QStringList &cells : rows)
        data->rows.push_back(cellsOf(cells, style.body));
    data->headTexts = std::move(head);
    data->rowTexts = std::move(rows);
    const std::size_t count = data->rows.size();
    return std::make_shared<TableNode>(std::move(data), 0, count);
}

struct MeasuredShare
{
    // The sizes, one for every text that reads the same, made in blocks and held by the nodes
    // through the store: made one at a time, a long table's thousands of them were each let go
    // of alone as the document ended, on the calling thread and into the heap of the thread
    // that made it.
    struct Sizes
    {
        static constexpr std::size_t kBlock = 1024;
        std::vector<std::unique_ptr<TextCache::Shaped[]>> blocks;
        std::size_t used = kBlock;

        TextCache::Shaped &add()
        {
            if (used == kBlock) {
                blocks.push_back(std::make_unique<TextCache::Shaped[]>(kBlock));
                used = 0;
            }
            return blocks.back()[used++];
        }
    };
    std::shared_ptr<Sizes> store = std::make_shared<Sizes>();
    // Each text node of the share (a TextNode) with the sizes it was measured at.
    std::vector<std::pair<Node *, TextCache::Shaped *>> texts;
    // The sizes made for each text this thread shaped, while it shapes.
    std::unordered_map<const TextCache::Shaped *, TextCache::Shaped *> sizes;
};

void TableNode::shapeRows(const Context &context, std::size_t from, std::size_t to, MeasuredShare &into) const
{
    for (std::size_t r = m_first + from; r < m_first + to; ++r)
        for (const NodePtr &cell : m_data->rows[r]) {
            const std::shared_ptr<TextCache::Shaped> shaped = shapeTextAhead(cell.get(), context);
            if (!shaped)
                continue;
            // The sizes only: the layout and the glyphs belong to this thread, which finds them
            // again by the sizes when it paints.
            TextCache::Shaped *&sizes = into.sizes[shaped.get()];
            if (!sizes) {
                sizes = &into.store->add();
                sizes->natural = shaped->natural;
                sizes->oneLineWidth = shaped->oneLineWidth;
                sizes->oneLineHeight = shaped->oneLineHeight;
                context.textCache().again.emplace(sizes, shaped);
            }
            into.texts.emplace_back(cell.get(), sizes);
            ++shaped->uses;
        }
}

class ShapingRows
{
public:
    ShapingRows(const std::vector<NodePtr> &body, int shapers)
    {
        for (const NodePtr &node : body)
            if (const auto *table = dynamic_cast<const TableNode *>(node.get())) {
                m_tables.push_back({node.get(), m_rows});
                m_rows += table->rowCount();
            }
        const auto shareStart = [&](int share) {
            const auto count = std::size_t(std::max(shapers, 1));
            return std::size_t(share) * (m_rows / count) + std::min(std::size_t(share), m_rows % count);
        };
        for (int first = 0; first < shapers; first += 2) {
            Stretch &stretch = m_stretches.emplace_back();
            stretch.front = shareStart(first);
            stretch.back = shareStart(std::min(first + 2, shapers));
        }
    }

    // The next few rows for `shaper` to shape, counted over all the tables; none when its
    // stretch is all claimed.
    std::optional<std::pair<std::size_t, std::size_t>> claim(int shaper)
    {
        if (std::size_t(shaper / 2) >= m_stretches.size())
            return std::nullopt;
        Stretch &stretch = m_stretches[std::size_t(shaper / 2)];
        const std::lock_guard lock(stretch.mutex);
        if (stretch.front >= stretch.back)
            return std::nullopt;
        if (shaper % 2 == 1) {
            const std::size_t to = stretch.back;
            stretch.back -= std::min(kRowsAClaim, stretch.back - stretch.front);
            return std::pair{stretch.back, to};
        }
        const std::size_t from = stretch.front;
        stretch.front += std::min(kRowsAClaim, stretch.back - stretch.front);
        return std::pair{from, stretch.front};
    }

    // Shapes rows `from` to `to`, counted over all the tables.
    void shape(const Context &context, std::size_t from, std::size_t to, MeasuredShare &into) const
    {
        for (const auto &[node, first] : m_tables) {
            const auto *table = static_cast<const TableNode *>(node);
            const std::size_t last = first + table->rowCount();
            if (last > from && first < to)
                table->shapeRows(context, std::max(from, first) - first, std::min(to, last) - first, into);
        }
    }

private:
    // About a millisecond of shaping: claims are few, and the two threads of a stretch meet
    // within a few rows of where their work evens out.
    static constexpr std::size_t kRowsAClaim = 16;

    struct Stretch
    {
        std::mutex mutex;
        std::size_t front = 0;
        std::size_t back = 0;
    };
    // Each table (a TableNode) and the number of rows before it.
    std::vector<std::pair<const Node *, std::size_t>> m_tables;
    std::size_t m_rows = 0;
    std::deque<Stretch> m_stretches;
};

std::shared_ptr<ShapingRows> shapingRows(const std::vector<NodePtr> &body, int shapers)
{
    return std::make_shared<ShapingRows>(body, shapers);
}

std::shared_ptr<MeasuredShare> shapeShare(const Context &context, ShapingRows &rows, int shaper)
{
    auto measured = std::make_shared<MeasuredShare>();
    while (const std::optional<std::pair<std::size_t, std::size_t>> claimed = rows.claim(shaper))
        rows.shape(context, claimed->first, claimed->second, *measured);
    measured->sizes.clear();
    return measured;
}

void takeSizes(const MeasuredShare &measured)
{
    for (const auto &[node, sizes] : measured.texts)
        takeTextSizes(node, std::shared_ptr<TextCache::Shaped>(measured.store, sizes));
}

std::size_t tableRows(const std::vector<NodePtr> &body)
{
    std::size_t rows = 0;
    for (const NodePtr &node : body)
        if (const auto *table = dynamic_cast<const TableNode *>(node.get()))
            rows += table->rowCount();
    return rows;
}

} // namespace Pdf
