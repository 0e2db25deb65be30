#pragma once

#include "core/utils/json.h"
#include "features/onboarding/ui/onboarding_step.h"

class AsyncButton;
class PaymentMethodsEditor;
class QVBoxLayout;

// The payment methods the till offers, edited with the same editor as the settings screen and
// saved into the store settings.
class PaymentsStep final : public OnboardingStep
{
    Q_OBJECT
public:
    explicit PaymentsStep(QWidget *parent = nullptr);

    PaymentMethodsEditor *editor() const { return m_editor; }
    AsyncButton *nextButton() const { return m_next; }
    const json::object &paymentMethods() const { return m_paymentMethods; }

    QCoro::Task<> save();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    json::object m_paymentMethods;
    PaymentMethodsEditor *m_editor = nullptr;
    AsyncButton *m_next = nullptr;
};
