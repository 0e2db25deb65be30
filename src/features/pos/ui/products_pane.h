#pragma once

#include "features/pos/data/pos_catalog_cubit.h"
#include "features/pos/ui/grid_cursor.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class CartCubit;
class CategoryBar;
class CategoryGrid;
class EmptyState;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class ProductListView;
class ProductThumbs;

// The left-hand pane of the till and of the purchase screen: one search field over the category
// tiles or the product list, made for the keyboard and the barcode gun. It knows nothing of codes,
// weights or payments: a chosen product, a code text or a finish request goes to its screen.
class ProductsPane final : public QWidget
{
    Q_OBJECT
public:
    // A row or tile step of the cursor moves the view by this much.
    static constexpr int kGridRowExtent = 104;
    static constexpr int kListRowExtent = 75;
    static constexpr int kScrollMs = 120;

    ProductsPane(PosCatalogCubit &catalog, CartCubit &cart, QWidget *parent = nullptr,
                 ProductThumbs *thumbs = nullptr);
    ~ProductsPane() override;

    // A product was chosen (a tap, or Enter on the cursor).
    std::function<void(const Product &)> onPick;
    // A confirmed text is to be resolved as a code.
    std::function<void(const QString &)> onCode;
    // Enter on an empty field while the cart has lines.
    std::function<void()> onFinish;
    // The keys of a scan now arriving at the screen (HardwareScannerListener::gathered). Under a
    // burst the field's edits are the scanner's: the pane lists nothing for them and catches up
    // when the burst ends, its code taken out of the field or its keys stopped.
    std::function<int()> scanKeys;
    // The scanner's keystroke gap at this screen: a first key into the empty field waits this
    // long for a second before it is searched.
    std::chrono::milliseconds scanGap{60};

    // Every edit of the field: a number and "*" becomes the cart's multiplier. Held while a
    // scanner types (see scanKeys).
    void changed(const QString &text);
    // Enter in the field.
    void submit(const QString &text);
    // The field's keys, before it edits with them; true when handled.
    bool key(QKeyEvent *event);
    void move(int step);
    // A tile or chip: none goes back to the tiles.
    void open(std::optional<CatalogKey> key);

    // Tiles while browsing, else listed products.
    int count() const;
    const QList<Product> &items() const;

    QLineEdit *field() const { return m_field; }
    const GridCursor &cursor() const { return m_cursor; }
    bool keyboardNav() const { return m_keyboardNav; }
    CategoryGrid *grid() const { return m_grid; }
    ProductListView *list() const { return m_list; }
    CategoryBar *bar() const { return m_bar; }
    QWidget *barRow() const { return m_barRow; }
    EmptyState *emptyView() const { return m_empty; }
    // The "× n" mark of the cart's multiplier; hidden at 1.
    QLabel *multiplierBadge() const { return m_badge; }
    // The view now filling the pane: the grid, the list or the empty view.
    QWidget *shownView() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void apply(const QString &text);
    void catchUp();
    int scanKeysNow() const;
    void render(const PosCatalogState &state);
    void renderCart();
    void renderFocus();
    void retranslate();
    void focusField();
    void pickFromList(const Product &product);
    QCoro::Task<> loadCatalog();

    PosCatalogCubit &m_catalog;
    CartCubit &m_cart;
    GridCursor m_cursor;
    bool m_keyboardNav = false;
    bool m_shownOnce = false;
    std::optional<json::object> m_lastInvoice;
    QTimer *m_held = nullptr;      // runs while edits wait for a burst, or for its end
    bool m_clearHeld = false;      // the field empties once the burst is over
    qsizetype m_editedLength = 0;  // of the field at its last edit

    QWidget *m_box = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_scanIcon = nullptr;
    QLabel *m_badge = nullptr;
    QWidget *m_barRow = nullptr;
    QToolButton *m_back = nullptr;
    CategoryBar *m_bar = nullptr;
    QStackedWidget *m_stack = nullptr;
    CategoryGrid *m_grid = nullptr;
    ProductListView *m_list = nullptr;
    EmptyState *m_empty = nullptr;
};
