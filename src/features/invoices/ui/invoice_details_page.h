#pragma once

#include "features/invoices/data/invoices_api.h"

#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class PageScaffold;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// One invoice on the whole screen, with everything that can be done to it: print, A4, share,
// record a payment, return goods and cancel.
class InvoiceDetailsPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 900;

    InvoiceDetailsPage(qint64 invoiceId, ApiClient &api, QWidget *parent = nullptr);

    const std::optional<json::object> &invoice() const { return m_invoice; }
    bool loadFailed() const { return bool(m_error); }
    QCoro::Task<> reload();
    // The more menu's entries, in order (its button stays even when empty).
    QMenu *moreMenu() const { return m_menu; }
    // None while the invoice takes no return.
    QPushButton *returnButton() const { return m_return; }
    QCoro::Task<> cancelInvoice();
    QCoro::Task<> recordPayment();
    QCoro::Task<> openReturn();

private:
    void render();
    void renderActions();

    InvoicesApi m_api;
    qint64 m_invoiceId;
    std::optional<json::object> m_invoice;
    std::exception_ptr m_error;
    PageScaffold *m_frame;
    QWidget *m_actions;
    QHBoxLayout *m_actionsRow;
    QStackedWidget *m_stack;
    QScrollArea *m_scroll;
    QWidget *m_errorView = nullptr;
    QPushButton *m_return = nullptr;
    QToolButton *m_more = nullptr;
    QMenu *m_menu;
};
