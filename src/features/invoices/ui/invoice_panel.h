#pragma once

#include "core/widgets/desk/detail_panel.h"
#include "features/invoices/data/invoices_api.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;

// The invoice chosen in the list, at the page's side: its summary and what can be done to it.
// Keyed by the invoice: another row makes another panel.
class InvoicePanel final : public QWidget
{
    Q_OBJECT
public:
    InvoicePanel(qint64 invoiceId, ApiClient &api, std::function<void()> onClose, std::function<void()> onChange,
                 QWidget *parent = nullptr);

    qint64 invoiceId() const { return m_invoiceId; }
    const std::optional<json::object> &invoice() const { return m_invoice; }
    QCoro::Task<> reload();
    // The value shown for a label of the panel's sections; none when absent.
    std::optional<QString> valueOf(const QString &label) const;
    // The lines section's rows, in order.
    QStringList lineRows() const;
    QCoro::Task<> recordPayment();
    QCoro::Task<> openReturn();
    QCoro::Task<> openDetails();

private:
    void render();
    void changed();

    InvoicesApi m_api;
    qint64 m_invoiceId;
    std::function<void()> m_onClose;
    std::function<void()> m_onChange;
    std::optional<json::object> m_invoice;
    QList<DetailSection> m_sections;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};
