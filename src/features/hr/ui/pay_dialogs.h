#pragma once

#include "features/hr/data/payroll_rules.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class Clock;
class OverlayRoute;
class QLabel;
class QPushButton;
class QToolButton;

// The month stepper's arrows; their icons follow the reading direction where they stand.
QToolButton *payrollMonthArrow(const QString &name, const QString &tip);
void payrollArrowIcons(QToolButton *previous, QToolButton *next, Qt::LayoutDirection direction);

// What the pay dialog gives: none books the payment today, a date books it on that day.
struct PayChoice
{
    std::optional<QDate> date;
};

// Confirms one salary; for a past month it asks whether the payment is booked today or at the
// end of the salary month.
class PayDialog final : public QWidget
{
    Q_OBJECT
public:
    PayDialog(QString amountText, QDate month, QDate current, OverlayRoute &route, QWidget *parent = nullptr);

    bool bookToday() const { return m_bookToday; }
    void setBookToday(bool today);
    PayChoice choice() const;
    QPushButton *payButton() const { return m_pay; }
    QPushButton *todayOption() const { return m_today; }
    QPushButton *monthEndOption() const { return m_monthEnd; }

private:
    void render();

    QDate m_month;
    QDate m_current;
    bool m_bookToday = true;
    QPushButton *m_today = nullptr;
    QPushButton *m_monthEnd = nullptr;
    QPushButton *m_pay = nullptr;
};

QCoro::Task<std::optional<PayChoice>> showPayDialog(QWidget *context, QDate month, QString amountText, QString title);

// Picks the month whose drafts are all paid, showing how many and how much before it is confirmed.
class PayAllDialog final : public QWidget
{
    Q_OBJECT
public:
    PayAllDialog(QDate month, QDate current, PayAllDialogState::Loader loader, OverlayRoute &route,
                 QWidget *parent = nullptr);
    ~PayAllDialog() override;

protected:
    void changeEvent(QEvent *event) override;

public:
    PayAllDialogState *state() const { return m_state; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QLabel *monthLabel() const { return m_month; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *payButton() const { return m_pay; }

private:
    void render();

    PayAllDialogState *m_state;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_month = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_pay = nullptr;
};

QCoro::Task<std::optional<QDate>> showPayAllDialog(QWidget *context, QDate month, PayAllDialogState::Loader loader);
