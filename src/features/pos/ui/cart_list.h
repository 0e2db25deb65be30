#pragma once

#include "features/pos/data/cart_line.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HeldDrawing;
class CartCubit;
class EmptyState;
class QScrollArea;
struct CartRowView;
struct Pill;

// One line of the cart, painted whole: name, price × quantity, its warnings, the quantity with
// a minus and a plus square, the total and the delete square. A long cart holds hundreds of
// lines, and a widget for each text and square made every line cost a dozen widgets with their
// styles and layouts; the row hit-tests its parts instead. The quantity squares do not limit
// the value: the cart removes the line at 0 and keeps within the stock.
class CartRow final : public QWidget
{
    Q_OBJECT
public:
    enum class Part { none, name, price, discount, pill, serials, minus, figure, plus, total, remove };

    struct Actions
    {
        std::function<void(bool focusPrice)> edit;
        std::function<void(double quantity)> setQuantity;
        std::function<void()> remove;
    };

    CartRow(const CartLine &line, const CartRowView &view, const Pill *pill, Actions actions, QWidget *parent);
    ~CartRow() override;

    // Where a part is drawn, in the row's own coordinates; empty when the row does not show it.
    QRect partRect(Part part) const;
    // The part under `point`: Part::none for the row's own ground.
    Part partAt(QPoint point) const;
    // What a part reads: the texts, the quantity for Part::figure, the stock for Part::pill.
    QString text(Part part) const;
    // The stock pill, when the line asks for more than there is.
    const Pill *pill() const { return m_pill.get(); }

    const CartRowView &view() const { return *m_view; }
    // The line the row was last made or refilled for.
    const CartLine &line() const { return m_line; }
    // The row already reads as `line` does: only what it was made for changes.
    void setLine(const CartLine &line) { m_line = line; }
    void setActions(Actions actions) { m_actions = std::move(actions); }
    // Shows another line in place.
    void refill(const CartLine &line, const CartRowView &view, const Pill *pill, const QString &removeTip);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Laid;
    const Laid &laid() const;
    void relaid();
    void hoverAt(Part part);

    Actions m_actions;
    CartLine m_line;
    std::unique_ptr<CartRowView> m_view;
    std::unique_ptr<Pill> m_pill;
    QString m_removeTip;
    mutable std::unique_ptr<Laid> m_laid;
    Part m_hovered = Part::none;
    Part m_pressed = Part::none;
};

// The lines of the open cart, newest on top, each with its price, quantity squares, warnings,
// total and delete square; a tap opens the line editor. Reused as it is by the purchase screen.
class CartList final : public QWidget
{
    Q_OBJECT
public:
    explicit CartList(CartCubit &cart, QWidget *parent = nullptr);

    // Opens the line editor; the default opens the editor sheet over the screen.
    std::function<void(qsizetype index, const CartLine &line, bool focusPrice)> onEdit;

    // The rows now shown, in the cart's order.
    QList<QWidget *> rows() const;
    CartRow *row(qsizetype index) const;
    EmptyState *emptyView() const { return m_empty; }

    // The delete button of a row: removes the line and offers to undo it.
    void removeWithUndo(qsizetype index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Brings the rows in line with the cart, touching only the lines that read differently;
    // `relabel` refreshes every row, for a change of language.
    void render(bool relabel = false);
    void insertRow(qsizetype index, const CartLine &line, const CartRowView &view);
    void dropRow(qsizetype index);
    // Puts every row and divider where it belongs, moving only those whose place changed.
    void placeRows();
    qsizetype indexOfRow(const QWidget *row) const;
    // Paints the hairline between each two rows that `region` of the rail meets.
    void paintDividers(QPainter &painter, const QRect &region) const;
    void edit(qsizetype index, bool focusPrice);

    CartCubit &m_cart;
    EmptyState *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    // Holds the rows, measured from the bottom of the list (see placeRows), and draws the
    // hairlines between them.
    QWidget *m_rail = nullptr;
    bool m_labelled = false;
    // The warehouse the rows' stock warnings were worked out for.
    std::optional<qint64> m_shownWarehouse;
    QList<CartRow *> m_rows;
    // The row that was on top when the rows were last placed: no hairline lies above it.
    QPointer<CartRow> m_placedFirst;
    // A new line changes the scroll bar's length by a hair: the bar is drawn in the frame after
    // the line's, as the bill's details are, not holding back the line it makes room for.
    HeldDrawing *m_bar = nullptr;
};
