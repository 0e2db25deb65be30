#pragma once

#include "core/network/unsure_write.h"
#include "core/printing/templates/a4_report.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class ApiClient;
class AppLocalizations;

// Payroll months are the first day of a month; "today" always comes from the screen's clock,
// so every rule here takes the current month rather than reading the time itself.
namespace PayrollMonths {

// The first day of the month `now` falls in.
QDate thisMonth(const QDate &today);
// The first day of (year, month + delta); January minus one is December of the year before.
QDate moved(const QDate &month, int delta);
QDate previous(const QDate &month);
QDate lastDay(const QDate &month);

// The service recomputes a month only while its drafts may still change: the current month,
// the one before it, and any later month.
bool regenerates(const QDate &shown, const QDate &current);
bool canGoNext(const QDate &shown, const QDate &current);
// None in the current month (the service books today); the last day of a past month; the
// first day of a month still to come.
std::optional<QDate> adjustmentDate(const QDate &shown, const QDate &current);

// The pay dialog: a past salary month may be booked at its end instead of today.
bool isPast(const QDate &month, const QDate &current);
std::optional<QDate> bookingDate(const QDate &month, const QDate &current, bool bookToday);

} // namespace PayrollMonths

namespace PayrollRows {

bool isPaid(const json::object &row);
// employee.id, else employee_id.
std::optional<qint64> employeeId(const json::object &row);
QString employeeName(const json::object &row);

// The sign and the amount, or "0" for exactly zero whatever the sign. `plain` drops the
// left-to-right mark the screen uses.
QString signedAmount(QChar sign, double value, bool plain);
// "Base 5,000 • +200 • -150": base, bonuses, then deductions, absence and advances together.
QString subtitle(const AppLocalizations &l10n, const json::object &row);

// The salary slip: title, heading lines and amount rows. Amounts, days, period and name come
// from the list row; only the items and the daily rate from the detail.
struct Slip
{
    QString title;
    A4Section section;
};
Slip slip(const AppLocalizations &l10n, const json::object &row, const json::object &detail);

} // namespace PayrollRows

// How many drafts a month holds and what they add up to.
struct PayrollSummary
{
    qint64 count = 0;
    double total = 0;
    friend bool operator==(const PayrollSummary &, const PayrollSummary &) = default;
};

// One bonus, deduction or advance for many employees.
struct MassAdjustment
{
    QString type;
    double amount = 0;
    std::optional<QString> reason;
    QList<qint64> employeeIds;
};

// What the mass adjustment dialog holds while open.
struct MassDialogState
{
    QString type = QStringLiteral("bonus");
    QString amountText;
    QString reasonText;
    QList<json::object> employees;
    // In the order they were ticked.
    QList<qint64> selected;
    bool loading = true;

    // The trimmed amount as a number; none when it does not read as one.
    std::optional<double> value() const;
    bool canApply() const;
    bool allSelected() const;
    // Everyone loaded starts ticked.
    void loaded(QList<json::object> rows);
    void toggle(qint64 id);
    // Clears the selection when everyone is ticked, else ticks everyone.
    void selectAll();
    MassAdjustment result() const;
};

namespace PayrollCalls {

inline constexpr int kPageSize = 100;

// POST /payrolls/generate for the month, or one employee of it; failures are the caller's.
QCoro::Task<void> generate(ApiClient &client, QDate month, std::optional<qint64> employeeId = std::nullopt);
// Generation is a courtesy: when it fails the list shows what the service already holds.
QCoro::Task<void> calculate(ApiClient &client, QDate month);

// Adds one page of drafts to a running summary; answers whether more pages follow.
bool addPage(PayrollSummary &summary, qint64 &received, const json::object &reply);
// Every draft of the month, page after page, so the total confirmed matches the count paid.
QCoro::Task<PayrollSummary> draftSummary(ApiClient &client, QDate month);

json::object payBody(const std::optional<qint64> &accountId, const std::optional<QDate> &date);
// GET for one payroll's detail; POST ".../pay" pays it.
QString payrollPath(qint64 payrollId);
QString payPath(qint64 payrollId);
// A salary's payment is kept in doubt under its payroll, a pay-all under its month ("yyyy-MM").
inline constexpr auto kPayKind = "payroll_pay";
inline constexpr auto kPayAllKind = "payroll_pay_all";
// A salary whose payment's answer was lost is paid when the payroll reads "paid".
UnsureWrite::Check payCheck(ApiClient &client, qint64 payrollId);
// Over a GET /payrolls/{id} reply.
UnsureWrite::Verdict paidJudge(const json::object &now);
// A pay-all whose answer was lost landed when the month has no draft left.
UnsureWrite::Check payAllCheck(ApiClient &client, QDate month);
// Over a GET /payrolls reply filtered to the month's drafts.
UnsureWrite::Verdict allPaidJudge(const json::object &now);
json::object payAllBody(const QDate &month, const std::optional<qint64> &accountId);
json::object massBody(const MassAdjustment &adjustment, const std::optional<QDate> &date,
                      const std::optional<qint64> &accountId);

} // namespace PayrollCalls

// The pay-all dialog's month and its summary. Every change of month starts a new load; only
// the latest load may set the summary or the error, so stepping quickly across months never
// leaves an older month's figures under the newer month's name.
class PayAllDialogState final : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<PayrollSummary>(QDate month)>;

    PayAllDialogState(QDate month, QDate current, Loader loader, QObject *parent = nullptr);

    QDate month() const { return m_month; }
    const std::optional<PayrollSummary> &summary() const { return m_summary; }
    std::exception_ptr error() const { return m_error; }
    int loads() const { return m_loads; }
    bool canGoNext() const;
    bool canPay() const;

    void load();
    void move(int delta);
    // The dialog closed: late answers are dropped.
    void close();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<PayAllDialogState> self, int number, QDate month, Loader loader);

    QDate m_month;
    QDate m_current;
    Loader m_loader;
    std::optional<PayrollSummary> m_summary;
    std::exception_ptr m_error;
    int m_loads = 0;
    bool m_closed = false;
};
