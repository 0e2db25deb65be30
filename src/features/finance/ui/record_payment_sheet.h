#pragma once

#include "core/auth/session.h"
#include "core/utils/json.h"
#include "features/finance/data/finance_rules.h"

#include <QCoroTask>
#include <QList>
#include <QLocale>
#include <QWidget>

#include <optional>

class ApiClient;
class AppDropdown;
class AppField;
class AsyncButton;
class ChoiceChip;
class OverlayRoute;
class QVBoxLayout;

// Records one payment from or to a contact, or against an invoice. Completes with the saved
// payment as the service returned it, or none when the sheet was dismissed.
QCoro::Task<std::optional<json::object>> showRecordPayment(QWidget *context, std::optional<double> suggestedAmount,
                                                           std::optional<qint64> contactId = std::nullopt,
                                                           QString direction = QStringLiteral("in"),
                                                           std::optional<qint64> invoiceId = std::nullopt);

class RecordPaymentSheet final : public QWidget
{
    Q_OBJECT
public:
    RecordPaymentSheet(ApiClient &client, Session session, PaymentForm form, OverlayRoute *route,
                       const QWidget *language);

    AppField *amount() const { return m_amount; }
    // None while the chosen method asks for no reference.
    AppField *reference() const { return m_reference; }
    AppDropdown *cashBox() const { return m_cashBox; }
    AppField *notes() const { return m_notes; }
    AsyncButton *saveButton() const { return m_save; }
    const QList<ChoiceChip *> &chips() const { return m_chips; }
    const QString &method() const { return m_method; }
    void chooseMethod(const QString &method);

private:
    void showReference();
    QCoro::Task<> save();

    ApiClient &m_client;
    Session m_session;
    PaymentForm m_form;
    OverlayRoute *m_route;
    QLocale m_locale;
    QString m_method = QStringLiteral("cash");
    QStringList m_methods;
    AppField *m_amount;
    QList<ChoiceChip *> m_chips;
    QVBoxLayout *m_referenceSlot;
    AppField *m_reference = nullptr;
    AppDropdown *m_cashBox;
    AppField *m_notes;
    AsyncButton *m_save;
};
