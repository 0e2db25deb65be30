#pragma once

#include <Qt>

#include <optional>

// The keyboard cursor of the products pane, shared with the view that draws it: the pane moves
// it, the view on screen tells it how many tiles make a row.
struct GridCursor
{
    // Tiles of the category grid take this much width each; the grid keeps 2 to 5 per row.
    static constexpr int kTileWidth = 150;
    static constexpr int kMinColumns = 2;
    static constexpr int kMaxColumns = 5;

    int index = 0;
    int columns = 3;

    static int columnsFor(int width);

    // Moves by `step` within 0 .. count - 1 and returns the top offset of the cursor's row.
    int move(int step, int count, int rowExtent);
    // The step an arrow key asks for; Left and Right swap in right-to-left text and count only
    // when `horizontal` (an empty field: with text they move the caret).
    std::optional<int> step(Qt::Key key, bool rightToLeft, bool horizontal) const;
};
