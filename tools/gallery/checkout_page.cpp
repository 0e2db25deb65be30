/*
 * Builds two checkout columns side by side over carts filled with fixed sample lines, one for a
 * sale and one for a purchase. The constructor makes the clock first, then the carts that take it,
 * then the panels that take the carts; the destructor undoes the last step by hand.
 */
#include "checkout_page.h"

#include "core/utils/clock.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/ui/summary_panel.h"
#include "features/products/data/product.h"

#include <QHBoxLayout>

namespace Gallery {

namespace {

Product sample(qint64 id, const char *en, const char *ar, double price, bool english)
{
    return Product(json::object{{"id", id}, {"name", english ? en : ar}, {"sell_price", price}, {"cost_price", price}, {"track_stock", false}});
}

} // namespace

CheckoutPage::CheckoutPage(bool english, QWidget *parent) : QWidget(parent), m_clock(Clock::makeSystem())
{
    m_saleCart = std::make_unique<CartCubit>(nullptr, false, *m_clock);
    m_saleCart->add(sample(1, "Full cream milk 1 L", "لبن كامل الدسم ١ لتر", 38.5, english), 2);
    m_saleCart->add(sample(2, "Black tea 100 bags", "شاي أسود ١٠٠ فتلة", 95, english), 1);
    m_saleCart->add(sample(3, "Croissant", "كرواسون", 25, english), 3);
    m_saleCart->setContact(json::object{{"id", 2}, {"type", "customer"}, {"name", english ? "Sara Ahmed" : "سارة أحمد"},
                                        {"balance", 350.5}});

    m_purchaseCart = std::make_unique<CartCubit>(nullptr, true, *m_clock);
    m_purchaseCart->add(sample(4, "Mango juice 1 L", "عصير مانجو ١ لتر", 45, english), 24);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    row->addStretch(1);
    m_sale = new SummaryPanel(*m_saleCart, {}, this);
    row->addWidget(m_sale);
    SummaryPanel::Params supplier;
    supplier.contactType = QStringLiteral("supplier");
    supplier.finishLabel = english ? QStringLiteral("Save purchase") : QStringLiteral("حفظ المشتريات");
    m_purchase = new SummaryPanel(*m_purchaseCart, supplier, this);
    row->addWidget(m_purchase);
}

// Left alone, the panels would be deleted by the QWidget base destructor, which runs after the
// members are destroyed and so after the carts are gone. Deleting a child here also takes it off
// its parent's list, so it is not deleted twice.
CheckoutPage::~CheckoutPage()
{
    // The panels read the carts: they go first.
    delete m_sale;
    delete m_purchase;
}

} // namespace Gallery
