#pragma once

#include "features/products/data/product.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class CursorFade;
struct GridCursor;
class ProductThumbs;

// The products of the pane as fixed 75-px rows, painted: a catalogue of any size costs only
// the rows in view, and pictures are asked for only for those.
class ProductListView final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 75;
    static constexpr int kThumbSize = 48;

    // What is left of a product for the till (or, on a purchase, what there will be), and
    // whether it can no longer be sold.
    struct Stock
    {
        double figure = 0;
        bool gone = false;
    };
    // The cart as the rows need it.
    struct CartView
    {
        QHash<qint64, double> quantities;
        bool purchase = false;
        std::optional<qint64> warehouseId;
    };
    static Stock stockOf(const Product &product, const CartView &cart);

    ProductListView(GridCursor &cursor, QWidget *parent = nullptr, ProductThumbs *thumbs = nullptr);

    // A row was tapped that may be taken.
    std::function<void(const Product &)> onPick;

    // The list is shared, not copied: handing over the catalogue's items costs nothing.
    void setProducts(const QList<Product> &products);
    const QList<Product> &products() const { return m_products; }
    void setCart(CartView cart);
    // The cursor row is highlighted only while the search field has the focus.
    void setFocused(bool focused);
    // Repaints after the cursor moved.
    void cursorMoved();

    // The row under a point of the viewport; -1 below the last.
    int rowAt(QPoint viewportPoint) const;
    // The row's rectangle in viewport coordinates.
    QRect rowRect(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateRange();
    void paintRow(QPainter &painter, int row, const QRect &rect);
    void paintEdge(QPainter &painter);

    GridCursor &m_cursor;
    QPointer<ProductThumbs> m_thumbs;
    // Shared with the listing (the whole catalogue when browsing): read through at() only, as
    // any access that may write copies all of it.
    QList<Product> m_products;
    CartView m_cart;
    bool m_focused = false;
    QString m_currency;
    CursorFade *m_fade = nullptr;
};
