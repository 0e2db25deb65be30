#pragma once

#include "core/utils/json.h"
#include "features/onboarding/data/onboarding_forms.h"
#include "features/onboarding/ui/onboarding_step.h"

#include <QByteArray>
#include <QHash>

#include <optional>

class AppField;
class AsyncButton;
class QAbstractButton;
class QVBoxLayout;
class SwitchRow;

// What every receipt and invoice prints about the store, sent with the tenant's own fields and
// an optional logo in one request.
class StoreStep final : public OnboardingStep
{
    Q_OBJECT
public:
    static constexpr int kLogoBox = 120;

    explicit StoreStep(QWidget *parent = nullptr);

    // The fields by their key in the request: "name", "phone", "tax_number", "address",
    // "receipt_footer", "return_policy".
    AppField *field(const QString &key) const { return m_fields.value(key); }
    SwitchRow *supplierSwitch() const { return m_supplier; }
    QAbstractButton *logoBox() const { return m_logoBox; }
    AsyncButton *nextButton() const { return m_next; }
    const std::optional<QByteArray> &pickedLogo() const { return m_logo; }

    QCoro::Task<> pickLogo();
    QCoro::Task<> save();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void collect();

    json::object m_tenant;
    json::object m_settings;
    OnboardingForms::StoreDetails m_details;
    std::optional<QByteArray> m_logo;

    QHash<QString, AppField *> m_fields;
    SwitchRow *m_supplier = nullptr;
    QAbstractButton *m_logoBox = nullptr;
    AsyncButton *m_next = nullptr;
};
