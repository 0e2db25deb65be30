#include "features/pos/data/cart_totals.h"

#include "core/utils/money.h"

CartTotals::CartTotals(const QList<CartLine> &lines, double enteredDiscount)
{
    double nets = 0;
    for (const CartLine &line : lines)
        nets += line.net();
    m_subtotal = roundCents(nets);
    m_discount = enteredDiscount > m_subtotal ? m_subtotal : roundCents(enteredDiscount);

    const double ratio = m_subtotal > 0 ? 1 - m_discount / m_subtotal : 1;
    // Each line's share is rounded on its own, as each line's tax would be on a receipt.
    double taxes = 0;
    for (const CartLine &line : lines)
        taxes += roundCents(line.tax() * ratio);
    m_tax = roundCents(taxes);
    m_total = roundCents(m_subtotal - m_discount + m_tax);
}
