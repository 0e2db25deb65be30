/*
 * Index arithmetic for the keyboard cursor: step() turns a key into an offset, and move() applies
 * it.
 */
#include "features/pos/ui/grid_cursor.h"

#include <algorithm>

int GridCursor::columnsFor(int width)
{
    // 500 / 150 gives 3; 200 gives 1, raised to 2.
    return std::clamp(width / kTileWidth, kMinColumns, kMaxColumns);
}

int GridCursor::move(int step, int count, int rowExtent)
{
    if (count <= 0)
        return 0;
    index = std::clamp(index + step, 0, count - 1);
    // Index 7 in 3 columns is row 2, so an extent of 104 returns 208.
    return (index / std::max(columns, 1)) * rowExtent;
}

std::optional<int> GridCursor::step(Qt::Key key, bool rightToLeft, bool horizontal) const
{
    switch (key) {
    case Qt::Key_Down:
        return columns;
    case Qt::Key_Up:
        return -columns;
    case Qt::Key_Left:
        if (horizontal)
            return rightToLeft ? 1 : -1;
        return std::nullopt;
    case Qt::Key_Right:
        if (horizontal)
            return rightToLeft ? -1 : 1;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
