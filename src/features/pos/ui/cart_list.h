#pragma once

#include "features/pos/data/cart_line.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CartCubit;
class EmptyState;
class QScrollArea;
class QToolButton;
class FitLabel;

// The quantity of a line with a minus and a plus: one piece, or 0.25 kg of a weighed product.
// It does not limit the value: the cart removes the line at 0 and keeps within the stock.
class QtyStepper final : public QWidget
{
    Q_OBJECT
public:
    QtyStepper(const CartLine &line, std::function<void(double)> onChanged, std::function<void()> onTap,
               QWidget *parent = nullptr);

    QToolButton *minus() const { return m_minus; }
    QToolButton *plus() const { return m_plus; }
    FitLabel *figure() const { return m_figure; }
    // The line's quantity and step, for a row kept while its line changes.
    void setLine(const CartLine &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(double)> m_onChanged;
    std::function<void()> m_onTap;
    double m_quantity = 0;
    double m_step = 1;
    QToolButton *m_minus = nullptr;
    QToolButton *m_plus = nullptr;
    QWidget *m_figureBox = nullptr;
    FitLabel *m_figure = nullptr;
};

// The lines of the open cart, newest on top, each with its price, quantity stepper, warnings,
// total and delete button; a tap opens the line editor. Reused as it is by the purchase screen.
class CartList final : public QWidget
{
    Q_OBJECT
public:
    explicit CartList(CartCubit &cart, QWidget *parent = nullptr);

    // Opens the line editor; the default opens the editor sheet over the screen.
    std::function<void(qsizetype index, const CartLine &line, bool focusPrice)> onEdit;

    // The rows now shown, in the cart's order.
    QList<QWidget *> rows() const;
    EmptyState *emptyView() const { return m_empty; }

    // The delete button of a row: removes the line and offers to undo it.
    void removeWithUndo(qsizetype index);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Brings the rows in line with the cart, touching only the lines that read differently;
    // `relabel` refreshes every row, for a change of language.
    void render(bool relabel = false);
    void insertRow(qsizetype index, const CartLine &line);
    void dropRow(qsizetype index);
    // Puts every row and divider where it belongs, moving only those whose place changed.
    void placeRows();
    qsizetype indexOfRow(const QWidget *row) const;
    void edit(qsizetype index, bool focusPrice);

    CartCubit &m_cart;
    EmptyState *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    // Holds the rows, measured from the bottom of the list (see placeRows).
    QWidget *m_rail = nullptr;
    bool m_labelled = false;
    // The warehouse the rows' stock warnings were worked out for.
    std::optional<qint64> m_shownWarehouse;
    QList<QPointer<QWidget>> m_rows;
    // One before each row, in step with `m_rows`; the first row's stays hidden.
    QList<QPointer<QWidget>> m_dividers;
};
