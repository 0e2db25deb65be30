/*
 * Paints the category tiles straight onto the viewport, with no child widget per tile. tileRect()
 * is the single source of geometry: painting and mouse hit-testing both go through it, so they
 * agree on scrolling and text direction. The keyboard cursor belongs to the caller and is shared
 * by reference; the grid writes its column count into it and reads the index back. Whoever moves
 * the index must then call cursorMoved(), which starts the highlight's fade and the repaint.
 */
#include "features/pos/ui/category_grid.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/context.h"
#include "features/pos/texts.h"
#include "features/pos/ui/cursor_fade.h"
#include "features/pos/ui/grid_cursor.h"
#include "features/products/data/catalog_store.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

constexpr int kCategoryGridPadding = 12;
constexpr int kCategoryGridIconSize = 22;
const QColor kCursorFill = AppColors::argb(0xFFD2EEEB);
const QColor kGridRed = AppColors::argb(0xFFEF4B45);
const QColor kBorder = AppColors::argb(0xFFE2E8F0);

} // namespace

CategoryGrid::CategoryGrid(GridCursor &cursor, QWidget *parent) : QAbstractScrollArea(parent), m_cursor(cursor)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The cursor needs a column count before the first paint, as an Up or Down step is one row of
    // columns.
    m_cursor.columns = columns();
    m_fade = new CursorFade([this] { viewport()->update(); }, this);
}

int CategoryGrid::columns() const
{
    // Uses the widget's full width, not the viewport's, so a scroll bar that appears or goes does
    // not change the number of columns.
    return GridCursor::columnsFor(width());
}

void CategoryGrid::setTiles(const QList<CatalogTile> &tiles)
{
    // The catalogue reloads after every sale and pull; tiles that read the same leave the grid
    // as it is drawn.
    const bool same = tiles == m_tiles;
    m_tiles = tiles;
    // Runs even for unchanged tiles, because the shared index may have been moved since the last
    // call.
    cursorMoved();
    if (same)
        return;
    updateRange();
    viewport()->update();
}

// The grid never takes the focus itself (Qt::NoFocus); the caller says whether the cursor is to be
// shown.
void CategoryGrid::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    cursorMoved();
}

void CategoryGrid::cursorMoved()
{
    // Every edit of the search field sets the cursor back to the first tile; one already there
    // is not drawn again.
    m_fade->moveTo(m_focused ? m_cursor.index : -1);
}

QRect CategoryGrid::tileRect(int index) const
{
    const int count = columns();
    // With a viewport 616 wide and 4 columns a tile is (616 - 24) / 4 = 148 wide. Index 5 is then
    // row 1, column 1, at x = 156 and y = 104 less the scroll offset; right to left it becomes
    // column 2, at x = 312.
    const int tileWidth = (viewport()->width() - (count - 1) * kSpacing) / count;
    const int row = index / count;
    int column = index % count;
    if (layoutDirection() == Qt::RightToLeft)
        column = count - 1 - column;
    return {column * (tileWidth + kSpacing), row * kRowExtent - verticalScrollBar()->value(), tileWidth, kTileHeight};
}

// A point in the gap between two tiles belongs to neither and gives -1.
int CategoryGrid::tileAt(QPoint viewportPoint) const
{
    for (int i = 0; i < m_tiles.size(); ++i)
        if (tileRect(i).contains(viewportPoint))
            return i;
    return -1;
}

void CategoryGrid::updateRange()
{
    m_cursor.columns = columns();
    // Rounds up to whole rows: 7 tiles in 3 columns make 3 rows, 3 * 104 - 8 = 304 high, as the
    // last row has no gap under it. In a view 200 high the bar then runs from 0 to 104.
    const int rows = int((m_tiles.size() + columns() - 1) / columns());
    const int total = rows > 0 ? rows * kRowExtent - kSpacing : 0;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void CategoryGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void CategoryGrid::paintEvent(QPaintEvent *)
{
    m_cursor.columns = columns();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const QRect rect = tileRect(i);
        // Tiles scrolled wholly out of view are skipped.
        if (rect.bottom() >= 0 && rect.top() <= viewport()->height())
            paintTile(painter, i, rect);
    }
}

void CategoryGrid::paintTile(QPainter &painter, int index, const QRect &rect)
{
    const CatalogTile &tile = m_tiles[index];
    const PosTexts t(l10nOf(this));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool cursorTile = m_focused && index == m_cursor.index;
    // The border follows the cursor at once, while the fill fades, so the tile just left keeps
    // part of its highlight for a moment.
    const qreal highlight = m_fade->shown(index);

    const qreal border = cursorTile ? 1.5 : 1.0;
    QPainterPath path;
    // The outline is drawn centred on the path, so the path is inset by half the pen width;
    // otherwise the outer half would fall outside the tile.
    path.addRoundedRect(QRectF(rect).adjusted(border / 2, border / 2, -border / 2, -border / 2), Radii::cardR,
                        Radii::cardR);
    const QColor rest = index == m_hover ? AppColors::line : AppColors::white;
    painter.fillPath(path, AppColors::mix(rest, kCursorFill, highlight));
    painter.setPen(QPen(cursorTile ? AppColors::brand : kBorder, border));
    painter.drawPath(path);

    // These defaults serve the "All" tile and any other text key that is not Favorites.
    char16_t glyph = AppIcons::apps;
    QColor ink = AppColors::slate;
    QString title = tile.name.value_or(QString());
    if (const QString *text = std::get_if<QString>(&tile.key)) {
        if (*text == PosCatalogState::kAll) {
            title = t.catalogAll();
        } else if (*text == PosCatalogState::kFavorites) {
            glyph = AppIcons::star;
            ink = kGridRed;
            title = t.catalogFavorites();
        }
    } else {
        const char16_t named = AppIcons::named(CatalogStore::categoryIcon(&tile.icon));
        // Falls back to the general category glyph when the lookup gives 0.
        glyph = named ? named : AppIcons::category;
        ink = AppColors::brand;
    }

    const QRect content = rect.adjusted(kCategoryGridPadding, kCategoryGridPadding, -kCategoryGridPadding, -kCategoryGridPadding);
    // QRect::right() is the last column inside the box, hence the + 1: for content from 12 to 135
    // the icon starts at 114 and ends at 135.
    const QRect iconBox = rtl ? QRect(content.right() - kCategoryGridIconSize + 1, content.top(), kCategoryGridIconSize, kCategoryGridIconSize)
                              : QRect(content.left(), content.top(), kCategoryGridIconSize, kCategoryGridIconSize);
    AppIcons::icon(glyph, ink).paint(&painter, iconBox);

    // AlignAbsolute keeps Qt from mirroring left and right again in a right-to-left layout; the
    // side has already been chosen here.
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    const QFont countFont = AppText::font(12, 400);
    const int countHeight = QFontMetrics(countFont).height();
    const QFont titleFont = AppText::font(15, 700);
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.setFont(titleFont);
    painter.setPen(AppColors::text);
    // The two text lines are stacked up from the bottom edge, the count lowest and the title above
    // it, so their place does not depend on the icon.
    const QRect titleBox(content.left(), content.bottom() - countHeight - titleHeight + 1, content.width(), titleHeight);
    painter.drawText(titleBox, start, QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, content.width()));
    painter.setFont(countFont);
    painter.setPen(AppColors::muted);
    painter.drawText(QRect(content.left(), content.bottom() - countHeight + 1, content.width(), countHeight), start,
                     t.tileItems(QString::number(tile.count)));
}

void CategoryGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int hover = tileAt(event->position().toPoint());
    // Repaints only when the pointer enters another tile or a gap, not on every movement.
    if (hover != m_hover) {
        m_hover = hover;
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CategoryGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = tileAt(event->position().toPoint());
    if (index >= 0 && onOpen)
        onOpen(m_tiles[index].key);
}
