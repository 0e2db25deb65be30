#pragma once

#include "core/utils/json.h"
#include "features/pos/data/cart_line.h"
#include "features/pos/data/cart_totals.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A cart parked to serve the next customer. Notes, multiplier and checkout are not kept: a
// resumed cart starts a new checkout.
class HeldCart
{
public:
    HeldCart(QList<CartLine> lines, std::optional<json::object> contact, double discount, QDateTime at);

    const QList<CartLine> &lines() const { return m_lines; }
    const std::optional<json::object> &contact() const { return m_contact; }
    // The invoice discount as entered.
    double discount() const { return m_discount; }
    // Local time of parking.
    const QDateTime &at() const { return m_at; }

private:
    QList<CartLine> m_lines;
    std::optional<json::object> m_contact;
    double m_discount;
    QDateTime m_at;
};

// The whole cart as the till and the purchase screen see it. Immutable; the totals are worked
// out once, when the state is made.
class CartState
{
public:
    struct Fields
    {
        // Index 0 is the top of the list: the newest line.
        QList<CartLine> lines{};
        // The customer of a sale or the supplier of a purchase.
        std::optional<json::object> contact{};
        // The invoice discount as entered; `totals` holds what was applied.
        double discount = 0;
        std::optional<QString> notes{};
        // Oldest first.
        QList<HeldCart> held{};
        // The last completed invoice, for a reprint.
        std::optional<json::object> lastInvoice{};
        // Quantity multiplier for the next product added.
        double multiplier = 1;
        std::optional<QString> checkoutId{};
    };

    CartState() : CartState(Fields{}) {}
    explicit CartState(Fields fields);

    const QList<CartLine> &lines() const { return m_fields.lines; }
    const std::optional<json::object> &contact() const { return m_fields.contact; }
    double discount() const { return m_fields.discount; }
    const std::optional<QString> &notes() const { return m_fields.notes; }
    const QList<HeldCart> &held() const { return m_fields.held; }
    const std::optional<json::object> &lastInvoice() const { return m_fields.lastInvoice; }
    double multiplier() const { return m_fields.multiplier; }
    const CartTotals &totals() const { return m_totals; }
    const std::optional<QString> &checkoutId() const { return m_fields.checkoutId; }

    // The fields as they stand, to build the next state from.
    const Fields &fields() const { return m_fields; }

    // Held carts do not count: an empty till can still have customers waiting.
    bool isEmpty() const { return m_fields.lines.isEmpty(); }

private:
    Fields m_fields;
    CartTotals m_totals;
};
