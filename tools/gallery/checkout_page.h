#pragma once

#include <QWidget>

#include <memory>

class CartCubit;
class Clock;
class SummaryPanel;

namespace Gallery {

// The checkout column twice over sample carts: as the sale screen shows it (a customer with
// a balance, two payment rows) and as the purchase screen does (supplier side).
class CheckoutPage final : public QWidget
{
    Q_OBJECT
public:
    explicit CheckoutPage(bool english, QWidget *parent = nullptr);
    ~CheckoutPage() override;

    SummaryPanel *sale() const { return m_sale; }
    SummaryPanel *purchase() const { return m_purchase; }

private:
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<CartCubit> m_saleCart;
    std::unique_ptr<CartCubit> m_purchaseCart;
    SummaryPanel *m_sale = nullptr;
    SummaryPanel *m_purchase = nullptr;
};

} // namespace Gallery
