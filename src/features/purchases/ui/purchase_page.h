#pragma once

#include "core/payments/payment_models.h"
#include "features/pos/ui/cart_screen.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppServices;
class Product;
class SessionCubit;
class SyncCubit;

// The body of the purchase screen: the till's catalogue, cart and checkout over a purchase cart,
// with a supplier in place of the customer. Saving records goods received into the branch's
// default warehouse and offers their stickers.
class PurchaseView final : public CartScreen
{
    Q_OBJECT
public:
    PurchaseView(AppServices &services, SessionCubit &session, SyncCubit *sync, std::shared_ptr<CartCubit> cart,
                 QWidget *parent = nullptr);
    ~PurchaseView() override;

    // A scanned or typed code.
    QCoro::Task<> code(QString text);
    // A chosen product: a group asks for the quantity of each variant received.
    QCoro::Task<> add(Product product, double quantity = 1);
    // The checkout panel's finish: raises what the submission refuses, for the panel to show.
    QCoro::Task<> finish(PaymentResult result);
};

// "/purchases": owns the purchase cart, restored from its draft, for as long as it is shown.
class PurchasePage final : public QWidget
{
    Q_OBJECT
public:
    PurchasePage(AppServices &services, SessionCubit &session, SyncCubit *sync, QWidget *parent = nullptr);
    ~PurchasePage() override;

    // None before the first showing.
    PurchaseView *view() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppServices &m_services;
    SessionCubit &m_session;
    QPointer<SyncCubit> m_sync;
    std::shared_ptr<CartCubit> m_cart;
    PurchaseView *m_view = nullptr;
};
