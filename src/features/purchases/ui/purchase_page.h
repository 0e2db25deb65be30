#pragma once

#include "core/payments/payment_models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppServices;
class CartCubit;
class CartList;
class DeskTopBar;
class HeldStrip;
class PosCatalogCubit;
class PosToolbar;
class Product;
class ProductsPane;
class SessionCubit;
class SummaryPanel;
class SyncCubit;

// The body of the purchase screen: the till's catalogue, cart and checkout over a purchase cart,
// with a supplier in place of the customer. Saving records goods received into the branch's
// default warehouse and offers their stickers.
class PurchaseView final : public QWidget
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

    CartCubit &cart() const { return *m_cart; }
    ProductsPane *pane() const { return m_pane; }
    HeldStrip *heldStrip() const { return m_held; }
    CartList *cartList() const { return m_list; }
    SummaryPanel *summary() const { return m_summary; }
    PosToolbar *toolbar() const { return m_toolbar; }

private:
    AppServices &m_services;
    SessionCubit &m_session;
    QPointer<SyncCubit> m_sync;
    std::shared_ptr<CartCubit> m_cart;
    std::unique_ptr<PosCatalogCubit> m_catalog;
    ProductsPane *m_pane = nullptr;
    HeldStrip *m_held = nullptr;
    CartList *m_list = nullptr;
    SummaryPanel *m_summary = nullptr;
    PosToolbar *m_toolbar = nullptr;
    DeskTopBar *m_bar = nullptr;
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
