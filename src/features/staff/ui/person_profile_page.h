#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class ApiClient;
class PersonLog;
class QVBoxLayout;

// What the staff profile has loaded; kept while a later load runs or fails.
struct PersonProfilePageState
{
    std::optional<json::object> user, employee, kpis, stats;
    std::exception_ptr error;
    bool loaded = false;
    // Raised after each punch, adjustment or target, so the histories start again.
    int reloads = 0;

    std::optional<qint64> eid() const;
};

// One staff member: who they are, today's punches, the month's figures, what their sign-in
// account did, and their histories in tabs. Opened by employee id.
class PersonProfilePage final : public QWidget
{
    Q_OBJECT
public:
    PersonProfilePage(ApiClient &api, qint64 employeeId, QWidget *parent = nullptr);

    const PersonProfilePageState &state() const { return m_state; }
    // Loads again; the shown data stay until the answer comes.
    QCoro::Task<> load();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *overview();
    QWidget *todayCard();
    QWidget *logTab(const QString &log);
    QCoro::Task<> punch();
    QCoro::Task<> adjust(QString type);
    QCoro::Task<> setTarget();
    QCoro::Task<> edit();
    void reloadAfterAction();

    ApiClient &m_api;
    qint64 m_employeeId;
    PersonProfilePageState m_state;
    QVBoxLayout *m_root;
    QWidget *m_view = nullptr;
    bool m_started = false;
    QHash<QString, QPointer<PersonLog>> m_logs;
};
