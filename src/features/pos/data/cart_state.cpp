/*
 * Builds parked and live carts from moved-in parts, totalling a live cart once.
 */
#include "features/pos/data/cart_state.h"

HeldCart::HeldCart(QList<CartLine> lines, std::optional<json::object> contact, double discount, QDateTime at)
    : m_lines(std::move(lines)), m_contact(std::move(contact)), m_discount(discount), m_at(std::move(at))
{
}

// The totals read m_fields, so it must stay declared before m_totals.
CartState::CartState(Fields fields)
    : m_fields(std::move(fields)), m_totals(m_fields.lines, m_fields.discount)
{
}
