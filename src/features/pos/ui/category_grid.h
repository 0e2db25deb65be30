#pragma once

#include "features/pos/data/pos_catalog_cubit.h"

#include <QAbstractScrollArea>
#include <QList>

#include <functional>

class CursorFade;
struct GridCursor;

// The category tiles of the pane while browsing, painted in 2 to 5 columns of 96-px tiles.
class CategoryGrid final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kTileHeight = 96;
    static constexpr int kSpacing = 8;
    // One row of tiles and its gap: what a cursor step down moves the view.
    static constexpr int kRowExtent = kTileHeight + kSpacing;

    explicit CategoryGrid(GridCursor &cursor, QWidget *parent = nullptr);

    std::function<void(const CatalogKey &)> onOpen;

    void setTiles(const QList<CatalogTile> &tiles);
    const QList<CatalogTile> &tiles() const { return m_tiles; }
    void setFocused(bool focused);
    void cursorMoved();

    int columns() const;
    // The tile under a point of the viewport; -1 where there is none.
    int tileAt(QPoint viewportPoint) const;
    QRect tileRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void updateRange();
    void paintTile(QPainter &painter, int index, const QRect &rect);

    GridCursor &m_cursor;
    QList<CatalogTile> m_tiles;
    bool m_focused = false;
    int m_hover = -1;
    CursorFade *m_fade = nullptr;
};
