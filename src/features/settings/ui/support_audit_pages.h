#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class ApiClient;
class ApiPagedList;
class Clock;
class PageScaffold;

// What the user typed for a support message that has not reached the service yet: offered
// again by the next "New message" so a failed send costs no typing.
struct TicketDraft
{
    QString subject;
    QString body;
};

// The store's messages to technical support with their replies, and a way to send a new one.
class SupportPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 820;
    static constexpr auto kPath = "/tickets";

    SupportPage(ApiClient &client, Clock *clock, QWidget *parent = nullptr);

    // None until the page is first shown.
    ApiPagedList *list() const { return m_list; }
    const TicketDraft &draft() const { return m_draft; }
    // Asks for a subject and a message and sends them; what the prompts gave is kept until the
    // service has accepted it.
    QCoro::Task<> newMessage();

    // The chip colour of a ticket status: amber while open, green for anything else.
    static QColor statusTone(const QString &status);
    static QWidget *ticketRow(const json::object &ticket);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildList();

    ApiClient &m_client;
    Clock *m_clock;
    ApiPagedList *m_list = nullptr;
    QWidget *m_body;
    PageScaffold *m_frame;
    TicketDraft m_draft;
};

// The store's audit log: who did what and when, newest as the service orders it.
class AuditPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr auto kPath = "/audit";

    AuditPage(ApiClient &client, Clock *clock, QWidget *parent = nullptr);

    // None until the page is first shown.
    ApiPagedList *list() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildList();

    ApiClient &m_client;
    Clock *m_clock;
    ApiPagedList *m_list = nullptr;
    QWidget *m_body;
    PageScaffold *m_frame;
};
