#pragma once

#include "core/payments/payment_models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

struct PrintSettings;

class AfterPaint;
class AppField;
class AsyncButton;
class CartCubit;
class ClientTile;
class DiscountButton;
class KeyBindings;
class PrintToggle;
class QScrollArea;
class SummaryPayment;
class TotalCard;

// The checkout column of the sale and purchase screens: who the bill is for, the bill, the
// invoice discount, the payment rows, notes, printing after completion and the finish button,
// with the cashier's function keys. Finishing hands the payments to the screen's `onFinish`.
class SummaryPanel final : public QWidget
{
    Q_OBJECT
public:
    using OnFinish = std::function<QCoro::Task<>(PaymentResult)>;

    struct Params
    {
        OnFinish onFinish{};
        // "customer" on the sale screen, "supplier" on the purchase screen.
        QString contactType = QStringLiteral("customer");
        // None reads "Complete sale".
        std::optional<QString> finishLabel{};
    };

    static constexpr int kMinWidth = 290;
    static constexpr int kMaxWidth = 360;
    // The column's width in a window `windowWidth` wide.
    static int columnWidth(int windowWidth);

    SummaryPanel(CartCubit &cart, Params params, QWidget *parent = nullptr);
    ~SummaryPanel() override;

    // Hands the payments to `onFinish`, unless the cart is empty, a finish is still running or
    // the payment rows refuse. A failure of `onFinish` is shown, never passed on.
    QCoro::Task<> finish();

    bool isBusy() const { return m_busy; }
    bool printAfterSale() const { return m_printAfterSale; }
    bool supplierSide() const;

    ClientTile *clientTile() const { return m_client; }
    TotalCard *totalCard() const { return m_total; }
    // None while the user may not give an invoice discount.
    DiscountButton *discountButton() const;
    SummaryPayment *payment() const { return m_payment; }
    AppField *notes() const { return m_notes; }
    PrintToggle *printToggle() const { return m_print; }
    AsyncButton *finishButton() const { return m_finish; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    // Who the bill is for, the bill and its discount.
    void renderBill();
    // The payment rows, notes, print box and finish button.
    void renderPayment();
    // Runs the renders a change still waits for, before an action reads what they set.
    void settleRender();
    void fitWidth();
    bool mayDiscount() const;
    void setMethod(const char *method);
    void togglePrint();
    QCoro::Task<> pickClient();
    QCoro::Task<> discount();
    QCoro::Task<> loadPrintSettings();
    void followPrintSettings(const PrintSettings &settings);

    CartCubit &m_cart;
    Params m_params;
    bool m_printAfterSale = false;
    // What the device's settings last said about printing after a sale; none until read.
    std::optional<bool> m_settingsPrint;
    bool m_busy = false;
    QPointer<QWidget> m_window;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    ClientTile *m_client = nullptr;
    TotalCard *m_total = nullptr;
    DiscountButton *m_discount = nullptr;
    SummaryPayment *m_payment = nullptr;
    AppField *m_notes = nullptr;
    PrintToggle *m_print = nullptr;
    AsyncButton *m_finish = nullptr;
    KeyBindings *m_keys = nullptr;
    AfterPaint *m_afterLine = nullptr;
    AfterPaint *m_afterBill = nullptr;
};
