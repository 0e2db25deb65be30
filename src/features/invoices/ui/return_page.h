#pragma once

#include "features/invoices/data/invoices_api.h"
#include "features/invoices/data/return_draft.h"

#include <QHash>
#include <QWidget>

#include <QCoroTask>

class ApiClient;
class AppSwitch;
class AsyncButton;
class PageScaffold;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// Takes goods back from one completed sale or purchase: a quantity per line, the refund it
// comes to, and a return invoice posted against the source lines. Closes with true once the
// return is saved.
class ReturnPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;

    ReturnPage(qint64 invoiceId, ApiClient &api, QWidget *parent = nullptr);

    const ReturnDraft &draft() const { return m_draft; }
    bool loaded() const { return m_loaded; }
    AsyncButton *saveButton() const { return m_save; }
    QPushButton *plusFor(qint64 lineId) const { return m_plus.value(lineId); }
    QPushButton *minusFor(qint64 lineId) const { return m_minus.value(lineId); }
    QLabel *quantityFor(qint64 lineId) const { return m_quantity.value(lineId); }
    // None for a walk-in customer.
    AppSwitch *cashSwitch() const { return m_cash; }
    QLabel *totalLabel() const { return m_total; }
    // Why nothing can be returned from this invoice; hidden when it can.
    QLabel *notice() const { return m_notice; }
    // The id the last attempt carried; empty before the first.
    const QString &uuid() const { return m_uuid; }

private:
    QCoro::Task<> load();
    QCoro::Task<> save();
    void build();
    void refresh();
    void applyWords();

    InvoicesApi m_api;
    qint64 m_invoiceId;
    // The id of the last body sent, kept while the body stays the same: a save that timed out
    // and is pressed again must not refund twice. A changed body gets a new id, else the
    // service would answer the changed return with the one it booked under the old id.
    QString m_uuid;
    json::object m_sentBody;
    ReturnDraft m_draft;
    bool m_loaded = false;
    PageScaffold *m_frame = nullptr;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    AsyncButton *m_save = nullptr;
    QHash<qint64, QPushButton *> m_plus;
    QHash<qint64, QPushButton *> m_minus;
    QHash<qint64, QLabel *> m_quantity;
    AppSwitch *m_cash = nullptr;
    QLabel *m_cashSubtitle = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_notice = nullptr;
};
