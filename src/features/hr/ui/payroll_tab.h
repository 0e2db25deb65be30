#pragma once

#include "core/network/unsure_write.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ApiClient;
class ApiPagedList;
class Clock;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// One month of payrolls as the service computes them, and what the tab does with them: move
// between months, pay one or all, print a slip, book adjustments for one or many.
class PayrollTabState final : public QObject
{
    Q_OBJECT
public:
    // Starts preparing the current month at once.
    PayrollTabState(ApiClient &client, Clock &clock, QObject *parent = nullptr);
    ~PayrollTabState() override;

    static QDate thisMonth(const Clock &clock);

    QDate month() const { return m_month; }
    bool ready() const { return m_ready; }
    bool busy() const { return m_busy; }
    int reloads() const { return m_reloads; }
    QDate current() const;
    bool canGoNext() const;
    std::optional<QDate> adjustmentDate() const;
    // A new list, from its first page, whenever this changes.
    QString listKey() const;

    QCoro::Task<void> prepare();
    QCoro::Task<void> calculate(QDate month);
    void gotoMonth(int delta);
    void reload();
    // How the shown list reloads the page it is on; set by the tab.
    void setRefreshPage(std::function<void()> refresh) { m_refreshPage = std::move(refresh); }

    QCoro::Task<void> pay(QWidget *context, json::object row);
    QCoro::Task<void> slip(QWidget *context, json::object row);
    QCoro::Task<void> adjust(QWidget *context, json::object row, QString type);
    QCoro::Task<void> payAll(QWidget *context);
    QCoro::Task<void> mass(QWidget *context);

    // The tab is gone: answers that arrive later change nothing.
    void close();
    bool closed() const { return m_closed; }

Q_SIGNALS:
    void changed();

private:
    void set(std::function<void(PayrollTabState &)> change);
    void refreshPage();
    // Runs `work` with the tab busy and shows its failure; false when the tab is gone by then.
    static QCoro::Task<bool> busyWith(QPointer<PayrollTabState> self, QPointer<QWidget> alive,
                                      std::function<QCoro::Task<>()> work);
    // True when a write may go: nothing is in doubt, or the service's records (or the user) say the
    // first one never landed. Otherwise the tab shows what the service holds through `showState`,
    // saying so when the first one landed.
    static QCoro::Task<bool> maySendAgain(QPointer<PayrollTabState> self, QPointer<QWidget> alive, UnsureWrite unsure,
                                          void (PayrollTabState::*showState)());

    ApiClient &m_client;
    Clock &m_clock;
    QDate m_month;
    bool m_ready = false;
    bool m_busy = false;
    int m_reloads = 0;
    bool m_closed = false;
    std::function<void()> m_refreshPage;
};

// The HR screen's payroll tab.
class PayrollTab final : public QWidget
{
    Q_OBJECT
public:
    explicit PayrollTab(ApiClient &client, Clock *clock = nullptr, QWidget *parent = nullptr);
    ~PayrollTab() override;

    PayrollTabState *state() const { return m_state; }
    ApiPagedList *list() const { return m_list; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QLabel *monthLabel() const { return m_monthLabel; }
    QPushButton *massButton() const { return m_mass; }
    QPushButton *payAllButton() const { return m_payAll; }

protected:
    bool event(QEvent *event) override;

private:
    void build();
    void render();
    QWidget *row(const json::object &row);

    ApiClient &m_client;
    PayrollTabState *m_state = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_monthLabel = nullptr;
    QPushButton *m_mass = nullptr;
    QPushButton *m_payAll = nullptr;
    QStackedWidget *m_body = nullptr;
    QPointer<ApiPagedList> m_list;
    QString m_listKey;
    Clock *m_clock = nullptr;
};
