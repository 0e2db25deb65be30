#pragma once

#include "core/utils/json.h"
#include "features/products/data/product.h"

#include <QString>
#include <QStringList>

#include <optional>

// One line of a sale or purchase cart. Immutable: every edit makes a new line. Its money
// figures are derived on each read, each step rounded to cents, so a line never carries a
// stale total.
class CartLine
{
public:
    struct Values
    {
        double quantity = 0;
        double unitPrice = 0;
        // An amount off the whole line, not a percentage.
        double discount = 0;
        QStringList serials{};
        std::optional<QString> batchNo{};
        std::optional<QString> expiresAt{};
    };

    CartLine(Product product, Values values);

    const Product &product() const { return m_product; }
    // The product's id, read once: the cart looks its lines up by product on every change.
    qint64 productId() const { return m_productId; }
    double quantity() const { return m_values.quantity; }
    double unitPrice() const { return m_values.unitPrice; }
    double discount() const { return m_values.discount; }
    const QStringList &serials() const { return m_values.serials; }
    const std::optional<QString> &batchNo() const { return m_values.batchNo; }
    const std::optional<QString> &expiresAt() const { return m_values.expiresAt; }

    // Prices are without tax; tax is added on top of the net.
    double taxRate() const { return m_taxRate; }
    double gross() const;
    double net() const;
    double tax() const;
    double total() const;
    bool needsSerials() const;

    // The values to change; empty members keep the line's own, and the product is never
    // replaced. Batch and expiry may be given as none, which clears them (the payload then
    // leaves their keys out): the line editor empties them that way.
    struct Changes
    {
        std::optional<double> quantity{};
        std::optional<double> unitPrice{};
        std::optional<double> discount{};
        std::optional<QStringList> serials{};
        std::optional<std::optional<QString>> batchNo{};
        std::optional<std::optional<QString>> expiresAt{};
    };
    CartLine withValues(const Changes &changes) const;

    // How much of this line the cached stock of the warehouse does not cover. The line is
    // judged alone; other lines of the same product are the caller's business.
    double shortBy(std::optional<qint64> warehouseId) const;
    // The largest discount the line may take; `unlimited` for purchases and the store owner.
    double discountCap(bool unlimited) const;

    // The line as an item of the invoice body sent to the server.
    json::object toPayload() const;
    // The line as an item of an invoice kept on this device, complete enough to print.
    json::object toReceiptItem() const;

    static constexpr std::string_view kProductId = "product_id";
    static constexpr std::string_view kName = "name";
    static constexpr std::string_view kQuantity = "quantity";
    static constexpr std::string_view kUnitPrice = "unit_price";
    static constexpr std::string_view kDiscount = "discount";
    static constexpr std::string_view kTaxRate = "tax_rate";
    static constexpr std::string_view kTaxAmount = "tax_amount";
    static constexpr std::string_view kTotal = "total";
    static constexpr std::string_view kSerials = "serials";
    static constexpr std::string_view kBatchNo = "batch_no";
    static constexpr std::string_view kExpiresAt = "expires_at";

private:
    Product m_product;
    Values m_values;
    // Read from the product when the line is made: every change of the cart sums the taxes of
    // all its lines, and a long cart would read each line's product again for each.
    qint64 m_productId = 0;
    double m_taxRate = 0;
};
