#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class ApiClient;
class Clock;
class DeskTabsPage;
class PersonLog;
class StatementView;

// The page of one customer or supplier: who it is, where its account stands, and its
// invoices, payments and account statement in tabs. Each successful load builds the tabs
// afresh; a later failed load leaves the page as it was.
class ContactProfilePage final : public QWidget
{
    Q_OBJECT
public:
    ContactProfilePage(ApiClient &client, qint64 id, Clock *clock = nullptr, QWidget *parent = nullptr);

    qint64 contactId() const { return m_id; }
    const std::optional<json::object> &contact() const { return m_contact; }
    const json::object &stats() const { return m_stats; }
    std::exception_ptr error() const { return m_error; }
    int revision() const { return m_revision; }

    // None until a contact is loaded.
    DeskTabsPage *tabs() const { return m_tabs; }
    QStringList tabLabels() const;
    // Labels of the figure cards, in order.
    QStringList cardLabels() const;
    PersonLog *invoiceLog() const { return m_invoices; }
    PersonLog *paymentLog() const { return m_payments; }
    StatementView *statementView() const { return m_statement; }

    QCoro::Task<> load();
    QCoro::Task<> record(bool in);
    QCoro::Task<> edit();
    QCoro::Task<> changePhoto();
    // As the overview's "Account statement" button does.
    void showStatement();

private:
    void render();
    QWidget *buildOverview();
    QString type() const;

    ApiClient &m_client;
    qint64 m_id;
    Clock *m_clock;
    std::optional<json::object> m_contact;
    json::object m_stats;
    std::exception_ptr m_error;
    int m_revision = 0;
    QWidget *m_shown = nullptr;
    DeskTabsPage *m_tabs = nullptr;
    PersonLog *m_invoices = nullptr;
    PersonLog *m_payments = nullptr;
    StatementView *m_statement = nullptr;
    int m_statementTab = -1;
    QList<QWidget *> m_cards;
};
