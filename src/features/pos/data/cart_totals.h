#pragma once

#include "features/pos/data/cart_line.h"

#include <QList>

// The money of a whole cart, fixed when it is made. The invoice discount lowers the tax by
// the same ratio on every line, as if it were spread over the lines by their net; the lines
// themselves never change.
class CartTotals
{
public:
    CartTotals() = default;
    // `enteredDiscount` as the cashier typed it; more than the subtotal is cut to the subtotal.
    CartTotals(const QList<CartLine> &lines, double enteredDiscount);

    double subtotal() const { return m_subtotal; }
    double tax() const { return m_tax; }
    // The discount actually applied.
    double discount() const { return m_discount; }
    double total() const { return m_total; }

private:
    double m_subtotal = 0;
    double m_tax = 0;
    double m_discount = 0;
    double m_total = 0;
};
