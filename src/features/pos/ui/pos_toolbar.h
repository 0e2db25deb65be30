#pragma once

#include <QCoroTask>
#include <QWidget>

class CartCubit;
class QToolButton;

// The till's row of icon buttons in its top bar: reprint, clear with undo, open the drawer,
// shifts and cashier switch. On the purchase screen (`full` false) only clear and switch.
class PosToolbar final : public QWidget
{
    Q_OBJECT
public:
    PosToolbar(CartCubit &cart, bool full, QWidget *parent = nullptr);

    // Empties the cart and offers to undo it.
    void clearWithUndo();

    QToolButton *reprintButton() const { return m_reprint; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *drawerButton() const { return m_drawer; }
    QToolButton *shiftsButton() const { return m_shifts; }
    QToolButton *switchButton() const { return m_switch; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void retranslate();

    CartCubit &m_cart;
    bool m_full;
    bool m_drawerOn = false;
    QToolButton *m_reprint = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_drawer = nullptr;
    QToolButton *m_shifts = nullptr;
    QToolButton *m_switch = nullptr;
};

// Kicks the drawer by hand; a kick that worked is reported to the server's audit trail, a
// failed one is shown and not reported.
QCoro::Task<> openDrawerManually(QWidget *context);

// The shift sheet: opens a shift with the counted cash, or closes the open one, showing the
// expected cash and the difference only to those allowed to see them.
QCoro::Task<> showShiftDialog(QWidget *context);

// The difference line's colour: red from a cent either way, else green.
QColor shiftDifferenceColor(double difference);
