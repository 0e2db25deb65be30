#pragma once

#include "core/printing/pdf_kit.h"
#include "core/printing/pdf_text_cache_p.h"

#include <memory>
#include <vector>

// What the pieces of the layout kit share: its context and text layer (pdf_kit.cpp), the text
// node (pdf_text_node.cpp), the tables and column sets (pdf_table.cpp) and the other nodes
// (pdf_nodes.cpp).
namespace Pdf {

// Widths compared after measuring in floating point: a text measured at its natural width
// must still fit on one line when laid out at that width.
inline constexpr double kSlack = 0.01;

// A long table's cell `node` shaped ahead into `context`'s cache as measuring it would (see
// shapeShare); none for a node that is no text, or a text that shrinks to fit.
std::shared_ptr<TextCache::Shaped> shapeTextAhead(const Node *node, const Context &context);
// Sizes another thread measured (shapeShare) given to `text`, a text node: taken unless it
// measured first.
void takeTextSizes(Node *text, const std::shared_ptr<TextCache::Shaped> &sizes);

class ColumnSet
{
public:
    // Where the cells of a row of the set stand, by their place in the row (0 for cells that
    // are not shares): each column's width, and the room kept on its start side, inside that
    // width, from the cell before it.
    struct Columns
    {
        std::vector<double> widths;
        std::vector<double> gaps;
    };

    void join(const std::vector<Cell> &cells) { m_rows.push_back(cells); }

    // The columns of a row of the set when `room` is left for its shares.
    Columns columns(const Context &context, double room)
    {
        // A context that paints pages measured elsewhere keeps nothing here: several may paint at once.
        if (context.paintsOnly())
            return columnsAt(context, room);
        if (m_room != room) {
            m_columns = columnsAt(context, room);
            m_room = room;
        }
        return m_columns;
    }

private:
    // The least room between two columns' cells, which have no room around them: two figures
    // each in a column just its width would touch and read as one. A space and a half of a
    // receipt's text.
    static constexpr double kColumnGap = 3;

    Columns columnsAt(const Context &context, double room) const;

    std::vector<std::vector<Cell>> m_rows;
    double m_room = -1;
    Columns m_columns;
};

} // namespace Pdf
