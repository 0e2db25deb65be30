/*
 * Computes a cart line's money, stock shortfall and discount limit, and writes the line out as
 * JSON. total() builds on net() and tax(), and both of those on gross(), so a change to one
 * rounding step moves the figures after it.
 */
#include "features/pos/data/cart_line.h"

#include "core/utils/money.h"
#include "core/utils/take_if_given.h"

#include <cmath>

namespace {

json::array serialsJson(const QStringList &serials)
{
    json::array out;
    out.reserve(static_cast<std::size_t>(serials.size()));
    for (const QString &s : serials)
        out.push_back(Json::jval(s));
    return out;
}

} // namespace

// The id and tax rate are read from m_product, not from the moved-from parameter; this relies on
// m_product being declared first.
CartLine::CartLine(Product product, Values values)
    : m_product(std::move(product)), m_values(std::move(values)), m_productId(m_product.id()),
      m_taxRate(m_product.taxRate())
{
}

// For 3 at 3.33 with 1 off and 10% tax: gross 9.99, net 8.99, tax 0.899 rounded to 0.90, total
// 9.89.
double CartLine::gross() const { return roundCents(m_values.quantity * m_values.unitPrice); }
double CartLine::net() const { return roundCents(gross() - m_values.discount); }
double CartLine::tax() const { return roundCents((net() * taxRate()) / 100); }
double CartLine::total() const { return roundCents(net() + tax()); }

// Surplus serials count as well as missing ones: a quantity of 2 with 3 serials gives true. A
// quantity of 2.5 asks for 3.
bool CartLine::needsSerials() const
{
    if (!m_product.value(ProductKey::trackSerials).isExactly(true))
        return false;
    // A serial per whole piece; std::round takes halves away from zero.
    return static_cast<double>(m_values.serials.size()) != std::round(m_values.quantity);
}

// Nothing is checked here, so keeping the discount within the gross is up to the caller, as in
// CartCubit::setQuantity().
CartLine CartLine::withValues(const Changes &changes) const
{
    Values next = m_values;
    takeIfGiven(next.quantity, changes.quantity);
    takeIfGiven(next.unitPrice, changes.unitPrice);
    takeIfGiven(next.discount, changes.discount);
    takeIfGiven(next.serials, changes.serials);
    takeIfGiven(next.batchNo, changes.batchNo);
    takeIfGiven(next.expiresAt, changes.expiresAt);
    CartLine changed = *this;
    changed.m_values = std::move(next);
    return changed;
}

double CartLine::shortBy(std::optional<qint64> warehouseId) const
{
    if (!m_product.trackStock() || m_product.allowNegative() || !warehouseId)
        return 0;
    const double inStock = m_product.stockIn(warehouseId);
    // With 2 in stock, a quantity of 3.5 is short by 1.5.
    return m_values.quantity > inStock ? roundCents(m_values.quantity - inStock) : 0;
}

double CartLine::discountCap(bool unlimited) const
{
    const auto percent = m_product.maxDiscountPercent();
    if (unlimited || !percent)
        return gross();
    return roundCents((gross() * *percent) / 100);
}

json::object CartLine::toPayload() const
{
    json::object out;
    out[kProductId] = m_product.id();
    out[kQuantity] = m_values.quantity;
    out[kUnitPrice] = m_values.unitPrice;
    // Optional values are left out when unset, and no computed tax or total is sent.
    if (m_values.discount > 0)
        out[kDiscount] = m_values.discount;
    if (!m_values.serials.isEmpty())
        out[kSerials] = serialsJson(m_values.serials);
    if (m_values.batchNo)
        out[kBatchNo] = Json::jval(*m_values.batchNo);
    if (m_values.expiresAt)
        out[kExpiresAt] = Json::jval(*m_values.expiresAt);
    return out;
}

json::object CartLine::toReceiptItem() const
{
    json::object out;
    out[kProductId] = m_product.id();
    out[kName] = Json::jval(m_product.displayName());
    out[kQuantity] = m_values.quantity;
    out[kUnitPrice] = m_values.unitPrice;
    // Unlike in toPayload(), the discount and serials are written even when zero or empty.
    out[kDiscount] = m_values.discount;
    out[kTaxRate] = taxRate();
    out[kTaxAmount] = tax();
    out[kTotal] = total();
    out[kSerials] = serialsJson(m_values.serials);
    return out;
}
