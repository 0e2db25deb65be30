#pragma once

#include "core/payments/payment_models.h"
#include "features/pos/ui/cart_screen.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppScope;
class AppServices;
class Product;
class SessionCubit;
class SyncCubit;

// The body of the till: catalogue, held carts, cart lines and checkout side by side, with the
// scanner and the till's keys. It turns codes and picks into cart lines and finishes sales.
class PosView final : public CartScreen
{
    Q_OBJECT
public:
    PosView(AppServices &services, SessionCubit &session, SyncCubit *sync, std::shared_ptr<CartCubit> cart,
            QWidget *parent = nullptr);
    ~PosView() override;

    // The one checkout panel of the till, for whoever must finish the sale from elsewhere;
    // none while no till is shown.
    static SummaryPanel *summaryKey();

    // A scanned or typed code.
    QCoro::Task<> code(QString text);
    // A chosen product; `price`, when given, is what the whole quantity costs.
    QCoro::Task<> pick(Product product, std::optional<double> price = std::nullopt, double quantity = 1);
    // F3: the quantity of the last added product's line.
    QCoro::Task<> quickQty();
    // The checkout panel's finish: raises what the submission refuses, for the panel to show.
    QCoro::Task<> finish(PaymentResult result);
    // The drawer kick after a cash sale; a failure offers to try again.
    QCoro::Task<> popDrawer();
};

// The till at "/pos": owns the sale cart, restored from its draft, for as long as it is shown.
class PosPage final : public QWidget
{
    Q_OBJECT
public:
    PosPage(AppServices &services, SessionCubit &session, SyncCubit *sync, QWidget *parent = nullptr);
    ~PosPage() override;

    PosView *view() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::shared_ptr<CartCubit> m_cart;
    PosView *m_view = nullptr;
    // The restored cart's sale had been sent: said once the page stands in its window.
    bool m_restoredSold = false;
};
