/*
 * Holds the month arithmetic of payroll, the figures of a payroll row and its slip, the state of
 * the mass-adjustment and pay-all dialogs, and the requests they lead to. Months are handled as
 * the first day of the month, so comparing two dates compares two months. The pay-all state starts
 * a loader for its month and keeps only the answer of its newest load; draftSummary() builds such
 * a summary by recalculating the month and then adding up its drafts page by page. For payments
 * whose outcome is unknown, the checks read the payroll again and judge from its present state
 * whether the payment landed.
 */
#include "features/hr/data/payroll_rules.h"

#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/network/api_client.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "features/hr/payroll/texts.h"

#include <cmath>

namespace PayrollMonths {

QDate thisMonth(const QDate &today)
{
    return QDate(today.year(), today.month(), 1);
}

// Going to the first day before adding months keeps the day out of the result: one month back from
// 31 March is 1 February, not the last day of February.
QDate moved(const QDate &month, int delta)
{
    return thisMonth(month).addMonths(delta);
}

QDate previous(const QDate &month)
{
    return moved(month, -1);
}

QDate lastDay(const QDate &month)
{
    return QDate(month.year(), month.month(), month.daysInMonth());
}

// True for the month before the current one and everything later. With June as current, May and
// June qualify and April does not.
bool regenerates(const QDate &shown, const QDate &current)
{
    return !(thisMonth(shown) < previous(current));
}

bool canGoNext(const QDate &shown, const QDate &current)
{
    return thisMonth(shown) < thisMonth(current);
}

// None means the request carries no date, which is the case for the current month. With June as
// current, May gives 31 May and July gives 1 July, so the adjustment stays inside the month on
// screen.
std::optional<QDate> adjustmentDate(const QDate &shown, const QDate &current)
{
    const QDate month = thisMonth(shown);
    if (month == thisMonth(current))
        return std::nullopt;
    if (month < thisMonth(current))
        return lastDay(month);
    return month;
}

bool isPast(const QDate &month, const QDate &current)
{
    return thisMonth(month) < thisMonth(current);
}

// Only a past month that is not to be booked today gets a date, its last day. In the other cases
// none is returned and payBody() leaves the key out.
std::optional<QDate> bookingDate(const QDate &month, const QDate &current, bool bookToday)
{
    if (bookToday || !isPast(month, current))
        return std::nullopt;
    return lastDay(month);
}

} // namespace PayrollMonths

namespace PayrollRows {

namespace {

double payrollAmount(const json::object &row, std::string_view key)
{
    return Fmt::toDouble(Json::find(row, key));
}

// An item's label is its reason when it has one, else the day it was booked.
QString payrollItemLabel(const json::object &item)
{
    const QString reason = Json::text(item, "reason").trimmed();
    if (!reason.isEmpty())
        return reason;
    return Fmt::date(QDate::fromString(Json::text(item, "date").left(10), Qt::ISODate));
}

} // namespace

bool isPaid(const json::object &row)
{
    return Json::text(row, "status") == u"paid";
}

std::optional<qint64> employeeId(const json::object &row)
{
    if (const json::object *employee = Json::objectAt(row, "employee"))
        if (const std::optional<qint64> id = Json::intOpt(*employee, "id"))
            return id;
    return Json::intOpt(row, "employee_id");
}

QString employeeName(const json::object &row)
{
    const json::object *employee = Json::objectAt(row, "employee");
    return employee ? Json::text(*employee, "name") : QString();
}

QString signedAmount(QChar sign, double value, bool plain)
{
    // Zero is shown without a sign in both groups, so an empty deduction does not read as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // A negative amount turns its group's sign: a bonus taken back shows as "-5", not "+5",
    // and a deduction refunded as "+5".
    const bool positive = (sign == u'+') == (value > 0);
    if (!plain)
        return Fmt::signed_(positive, value);
    // The sign is already decided above, so the amount goes in without its own; otherwise a
    // negative one would show two.
    return (positive ? u'+' : u'-') + Fmt::plainMoney(std::abs(value));
}

QString subtitle(const AppLocalizations &l10n, const json::object &row)
{
    const HrPayrollTexts texts(l10n);
    // The line shows one figure for everything taken off, where slip() lists the parts apart:
    // deductions of 50, an absence of 100 and advances of 200 show together as 350 with a minus.
    const double taken = payrollAmount(row, "deductions") + payrollAmount(row, "absence_deduction")
                         + payrollAmount(row, "advances");
    const QString separator = QStringLiteral(" \u2022 ");
    // Each signed amount is closed with the line's own direction, so two of them side by side
    // do not join into one left-to-right run that swaps bonus and deductions in Arabic.
    const Qt::LayoutDirection direction =
        l10n.language() == AppLocalizations::Language::English ? Qt::LeftToRight : Qt::RightToLeft;
    return texts.base() + QLatin1Char(' ') + Bidi::closed(Fmt::money(payrollAmount(row, "base")), direction) + separator
           + Bidi::closed(signedAmount(u'+', payrollAmount(row, "bonuses"), false), direction) + separator
           + Bidi::closed(signedAmount(u'-', taken, false), direction);
}

// Group totals come from `row`, while the single items and the daily rate come from `detail`.
// Without an "items" array the slip still shows each group's total, just with no item lines below.
Slip slip(const AppLocalizations &l10n, const json::object &row, const json::object &detail)
{
    const HrPayrollTexts texts(l10n);
    const QString period = Json::text(row, "period");
    Slip out;
    out.title = texts.payroll() + QLatin1Char(' ') + period;
    const json::value *late = Json::find(row, "days_late");
    out.section.meta = {{texts.employee(), employeeName(row)},
                        {texts.month(), period},
                        {texts.daysPresent(), Json::text(row, "days_present")},
                        {texts.daysLate(), late && !late->is_null() ? Json::text(*late) : QStringLiteral("0")},
                        {texts.daysAbsent(), QString::number(Fmt::toInt(Json::find(row, "days_absent")))}};

    const json::array *items = Json::arrayAt(detail, "items");
    std::vector<A4Row> &rows = out.section.totals;
    // Adds the group's total and then each item of that type in the order received. The total is
    // the row's own figure and is not summed from the items. Totals carry 0 as their third value
    // and the lines below them 1.
    const auto group = [&](const QString &label, const char *type, QChar sign, double value) {
        rows.push_back({label, signedAmount(sign, value, true), 0, false});
        if (!items)
            return;
        for (const json::value &entry : *items) {
            const json::object *item = entry.if_object();
            if (!item || Json::text(*item, "type") != QLatin1String(type))
                continue;
            rows.push_back({payrollItemLabel(*item), signedAmount(sign, Fmt::toDouble(Json::find(*item, "amount")), true), 1, false});
        }
    };
    rows.push_back({texts.base(), Fmt::plainMoney(payrollAmount(row, "base")), 0, false});
    group(texts.bonus(), "bonus", u'+', payrollAmount(row, "bonuses"));
    group(texts.deduction(), "deduction", u'-', payrollAmount(row, "deductions"));
    // Absence is not read from the items, so it does not go through group(). Its single detail
    // line is built from the days absent and the daily rate, and only when something was taken
    // off.
    const double absence = payrollAmount(row, "absence_deduction");
    rows.push_back({texts.absenceDeduction(), signedAmount(u'-', absence, true), 0, false});
    if (absence > 0) {
        const QString days = QString::number(Fmt::toInt(Json::find(row, "days_absent")));
        rows.push_back({texts.absentDaysAt(days, Fmt::plainMoney(Fmt::toDouble(Json::find(detail, "daily_rate")))),
                        signedAmount(u'-', absence, true), 1, false});
    }
    group(texts.advance(), "advance", u'-', payrollAmount(row, "advances"));
    rows.push_back({texts.net(), Fmt::plainMoney(payrollAmount(row, "net")) + QLatin1Char(' ') + texts.egp(), 0, true});
    return out;
}

} // namespace PayrollRows

std::optional<double> MassDialogState::value() const
{
    return NumberInput::parse(amountText.trimmed());
}

// Text that is no number, zero, a negative amount and an empty selection all block applying.
// result() turns an unreadable amount into 0, so this has to hold before its value is used.
bool MassDialogState::canApply() const
{
    const std::optional<double> amount = value();
    return amount && *amount > 0 && !selected.isEmpty();
}

// An empty list counts as all selected, so selectAll() then clears the selection.
bool MassDialogState::allSelected() const
{
    for (const json::object &row : employees)
        if (!selected.contains(Json::integer(row, "id")))
            return false;
    return true;
}

void MassDialogState::loaded(QList<json::object> rows)
{
    employees = std::move(rows);
    selected.clear();
    // Everyone starts selected. Each id is added once because toggle() removes a single
    // occurrence: a second copy would leave the employee selected after being switched off.
    for (const json::object &row : employees)
        if (const qint64 id = Json::integer(row, "id"); !selected.contains(id))
            selected.append(id);
    loading = false;
}

void MassDialogState::toggle(qint64 id)
{
    if (!selected.removeOne(id))
        selected.append(id);
}

// Works as a switch: a full selection is emptied, a partial one is completed. Ids already chosen
// keep their place and the missing ones are appended.
void MassDialogState::selectAll()
{
    if (allSelected()) {
        selected.clear();
        return;
    }
    for (const json::object &row : employees)
        if (const qint64 id = Json::integer(row, "id"); !selected.contains(id))
            selected.append(id);
}

MassAdjustment MassDialogState::result() const
{
    const QString reason = reasonText.trimmed();
    return {type, value().value_or(0), reason.isEmpty() ? std::nullopt : std::optional<QString>(reason), selected};
}

namespace PayrollCalls {

// The month and id are copies, but the client is a reference used inside the coroutine, so it must
// outlive the task. Without an employee id the body names only the period.
QCoro::Task<void> generate(ApiClient &client, QDate month, std::optional<qint64> employeeId)
{
    json::object body{{"period", Json::jstr(Fmt::apiMonth(month))}};
    if (employeeId)
        body["employee_id"] = *employeeId;
    co_await client.post(QStringLiteral("/payrolls/generate"), json::value(std::move(body)));
}

QCoro::Task<void> calculate(ApiClient &client, QDate month)
{
    try {
        co_await generate(client, month);
    } catch (...) {
    }
}

// Adds one page to the running totals and returns whether another should be asked for. With
// last_page 3, pages 1 and 2 return true and page 3 false. Without last_page, 100 rows received of
// a total of 250 asks for more.
bool addPage(PayrollSummary &summary, qint64 &received, const json::object &reply)
{
    const json::array *rows = Json::arrayAt(reply, "data");
    const qint64 count = rows ? qint64(rows->size()) : 0;
    if (rows)
        for (const json::value &row : *rows)
            if (const json::object *payroll = row.if_object())
                summary.total += Fmt::toDouble(Json::find(*payroll, "net"));
    received += count;
    const json::object *meta = Json::objectAt(reply, "meta");
    const std::optional<qint64> total = meta ? Json::intOpt(*meta, "total") : std::nullopt;
    // The service's total is preferred. Without it the count is the rows received so far, which
    // also makes the last comparison below false and ends the paging.
    summary.count = total.value_or(received);
    // An empty page ends the paging even when the total was not reached; otherwise the endless
    // loop in draftSummary() could keep asking for rows that never come.
    if (!meta || count == 0)
        return false;
    const qint64 page = Json::integer(*meta, "page", 1);
    const std::optional<qint64> last = Json::intOpt(*meta, "last_page");
    return last ? page < *last : received < summary.count;
}

QCoro::Task<PayrollSummary> draftSummary(ApiClient &client, QDate month)
{
    // The recalculation must finish before the first page is read, or the sum could mix old and
    // new drafts.
    co_await calculate(client, month);
    PayrollSummary summary;
    qint64 received = 0;
    for (qint64 page = 1;; ++page) {
        const json::object query{{"period", Json::jstr(Fmt::apiMonth(month))},
                                 {"status", "draft"},
                                 {"page", page},
                                 {"per_page", kPageSize}};
        // Pages are read one after another because each reply decides whether there is a next one.
        // An exception here leaves the coroutine, so a partial sum is never returned.
        const json::object reply = co_await client.get(QStringLiteral("/payrolls"), query);
        if (!addPage(summary, received, reply))
            break;
    }
    co_return summary;
}

json::object payBody(const std::optional<qint64> &accountId, const std::optional<QDate> &date)
{
    // The account key is always present, as null when none was chosen, while the date key is left
    // out when there is none.
    json::object body{{"account_id", accountId ? json::value(*accountId) : json::value(nullptr)}};
    if (date)
        body["date"] = Json::jstr(Fmt::apiDate(*date));
    return body;
}

QString payrollPath(qint64 payrollId)
{
    return QStringLiteral("/payrolls/%1").arg(payrollId);
}

QString payPath(qint64 payrollId)
{
    return payrollPath(payrollId) + QStringLiteral("/pay");
}

namespace {

// A plain coroutine over copies: a check's look outlives the tab that made it.
QCoro::Task<json::object> lookPayroll(ApiClient *client, qint64 payrollId)
{
    QCoro::Task<json::object> reading = client->get(payrollPath(payrollId));
    co_return co_await std::move(reading);
}

// One row is enough: the list's "meta" tells how many drafts are left.
QCoro::Task<json::object> lookDrafts(ApiClient *client, QDate month)
{
    const json::object query{{"period", Json::jstr(Fmt::apiMonth(month))}, {"status", "draft"}, {"page", 1}, {"per_page", 1}};
    QCoro::Task<json::object> reading = client->get(QStringLiteral("/payrolls"), query);
    co_return co_await std::move(reading);
}

} // namespace

// Paid or not is readable from the payroll alone, so no look before the write is needed and the
// judge ignores its first argument. The look captures a pointer and an id by value, so it depends
// on the client staying alive but on no dialog.
UnsureWrite::Check payCheck(ApiClient &client, qint64 payrollId)
{
    UnsureWrite::Check check;
    check.looksBefore = false;
    check.look = [client = &client, payrollId] { return lookPayroll(client, payrollId); };
    check.judge = [](const std::optional<json::object> &, const json::object &now) { return paidJudge(now); };
    return check;
}

// A reply without a payroll object proves nothing and stays unclear. A paid one is handed on with
// the verdict, and any other status means the payment is not there.
UnsureWrite::Verdict paidJudge(const json::object &now)
{
    const json::object *payroll = Json::objectAt(now, "data");
    if (!payroll)
        return UnsureWrite::Verdict::unclear();
    if (PayrollRows::isPaid(*payroll))
        return UnsureWrite::Verdict::landed(*payroll);
    return UnsureWrite::Verdict::absent();
}

// Same shape as payCheck(), but judged by the drafts left in the month: none left means the
// payment of all landed.
UnsureWrite::Check payAllCheck(ApiClient &client, QDate month)
{
    UnsureWrite::Check check;
    check.looksBefore = false;
    check.look = [client = &client, month] { return lookDrafts(client, month); };
    check.judge = [](const std::optional<json::object> &, const json::object &now) { return allPaidJudge(now); };
    return check;
}

UnsureWrite::Verdict allPaidJudge(const json::object &now)
{
    const json::array *rows = Json::arrayAt(now, "data");
    if (!rows)
        return UnsureWrite::Verdict::unclear();
    const json::object *meta = Json::objectAt(now, "meta");
    // The look asks for a single row, so the array size can only stand in for the total in the
    // test against zero. It is not a count of the drafts.
    const std::optional<qint64> total = meta ? Json::intOpt(*meta, "total") : std::nullopt;
    // Drafts left mean it did not land; the pay-all dialog then shows them afresh before
    // anything is paid.
    if (total.value_or(qint64(rows->size())) == 0)
        return UnsureWrite::Verdict::landed();
    return UnsureWrite::Verdict::absent();
}

json::object payAllBody(const QDate &month, const std::optional<qint64> &accountId)
{
    return {{"period", Json::jstr(Fmt::apiMonth(month))},
            {"account_id", accountId ? json::value(*accountId) : json::value(nullptr)}};
}

// Ids are sent in selection order. The reason and date keys are left out when absent, while the
// account key belongs to advances alone and is null when no account was chosen.
json::object massBody(const MassAdjustment &adjustment, const std::optional<QDate> &date,
                      const std::optional<qint64> &accountId)
{
    json::object body{{"type", Json::jstr(adjustment.type)}, {"amount", adjustment.amount}};
    if (adjustment.reason)
        body["reason"] = Json::jstr(*adjustment.reason);
    json::array ids;
    for (const qint64 id : adjustment.employeeIds)
        ids.push_back(id);
    body["employee_ids"] = std::move(ids);
    if (date)
        body["date"] = Json::jstr(Fmt::apiDate(*date));
    if (adjustment.type == u"advance")
        body["account_id"] = accountId ? json::value(*accountId) : json::value(nullptr);
    return body;
}

} // namespace PayrollCalls

// Both months are reduced to their first day here, and move() keeps that form. The loader is
// stored so that each load can take its own copy.
PayAllDialogState::PayAllDialogState(QDate month, QDate current, Loader loader, QObject *parent)
    : QObject(parent), m_month(PayrollMonths::thisMonth(month)), m_current(PayrollMonths::thisMonth(current)),
      m_loader(std::move(loader))
{
}

bool PayAllDialogState::canGoNext() const
{
    return PayrollMonths::canGoNext(m_month, m_current);
}

// load() clears the summary first, so paying is blocked while a month is being read and after a
// failed read, as well as when the month has no drafts.
bool PayAllDialogState::canPay() const
{
    return m_summary && m_summary->count >= 1;
}

void PayAllDialogState::load()
{
    if (m_closed)
        return;
    // The number marks the newest load. If load 1 is still running when the month changes, load 2
    // raises the counter to 2 and the late answer of load 1 is dropped.
    const int number = ++m_loads;
    m_summary.reset();
    m_error = nullptr;
    // Sent after the old summary and error are cleared, so listeners do not show the previous
    // month's figures while the new ones are on their way.
    Q_EMIT changed();
    Uncaught::detach(run(QPointer<PayAllDialogState>(this), number, m_month, m_loader));
}

void PayAllDialogState::move(int delta)
{
    m_month = PayrollMonths::moved(m_month, delta);
    load();
}

// A running load is not cancelled; it finishes and its result is ignored. Later calls to load()
// return at once.
void PayAllDialogState::close()
{
    m_closed = true;
}

// The month and loader are copies and the object is held through a QPointer, so the coroutine may
// outlive the dialog state.
QCoro::Task<void> PayAllDialogState::run(QPointer<PayAllDialogState> self, int number, QDate month, Loader loader)
{
    // Must be asked again after the await and before `self` is touched, because the object may
    // have been deleted, closed or given a newer load meanwhile. The null test comes first for
    // that reason.
    const auto current = [&self, number] { return self && !self->m_closed && self->m_loads == number; };
    try {
        const PayrollSummary summary = co_await loader(month);
        if (!current())
            co_return;
        self->m_summary = summary;
    } catch (...) {
        // A failure of an outdated load is dropped like an outdated result, so it cannot put an
        // error over the newer month.
        if (!current())
            co_return;
        self->m_error = std::current_exception();
    }
    // Reached only after one of the two checks above has passed, with either the summary or the
    // error already set for listeners to read.
    Q_EMIT self->changed();
}
