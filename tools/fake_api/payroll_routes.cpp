/*
 * Serves the payroll of a month: works out salaries, lists and shows them, pays them, and books
 * bonuses, deductions and advances for many employees at once. Generating reads attendance and
 * adjustments into PayMonthFacts, and payCompute turns those and the employee's salary into a
 * draft row of the payrolls table. Paying makes a draft final, and generating again leaves it
 * alone. An adjustment booked later therefore reaches a draft's sums only at the next generate.
 * Each route checks the permission before it reads anything else.
 */
#include "payroll_routes.h"

#include "fake_server.h"
#include "messages.h"
#include "route_helpers.h"
#include "routes.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace FakeApi {

namespace {

constexpr std::string_view kPayEmployees = "employees";
constexpr std::string_view kPayAttendance = "attendance";
constexpr std::string_view kPayAdjustments = "salary_adjustments";
constexpr std::string_view kPayrolls = "payrolls";

// Picks between two texts given on the spot, so these need no entry in the Messages table.
QString payWords(const Request &request, const QString &english, const QString &arabic)
{
    return Messages::wantsEnglish(request) ? english : arabic;
}

// Holds the 403 when the user lacks the permission and nothing when they may go on; a caller must
// return what it holds. Routes call it first, so a refused user does not learn whether a record
// exists.
std::optional<Response> payRefusal(const State &state, const Request &request)
{
    if (userCan(state, request.userId, "payroll.manage"))
        return std::nullopt;
    return Response::error(403, payWords(request, QStringLiteral("You may not do this."), QStringLiteral("مش مسموح لك.")));
}

// Goes through a double and cuts any fraction, so 7.0 and 7 are the same id; empty when there is
// no number.
std::optional<qint64> payId(const json::value *value)
{
    const std::optional<double> number = numberOf(value);
    return number ? std::optional<qint64>(qint64(*number)) : std::nullopt;
}

// Rounds to two decimals, halves away from zero: 103.3333 becomes 103.33.
double payRound(double value)
{
    return std::round(value * 100) / 100;
}

// The first day of the month, or an invalid date: "2024-02" gives 1 February 2024 and "2024-13" is
// invalid. Only the first seven characters count, so "2024-02-15" is accepted too; a caller that
// needs the bare month must check the length itself.
QDate payMonthOf(const QString &period)
{
    return QDate::fromString(period.left(7) + QStringLiteral("-01"), Qt::ISODate);
}

// A row is active unless it says otherwise: a missing or non-boolean "is_active" counts as active,
// while a filled "deleted_at" rules the employee out whatever the flag says.
bool payActive(const json::object &employee)
{
    if (employee.contains("deleted_at") && !employee.at("deleted_at").is_null())
        return false;
    const json::value *active = employee.if_contains("is_active");
    return !active || !active->is_bool() || active->get_bool();
}

// What a month holds for one employee: attendance counts and the adjustments booked in it.
struct PayMonthFacts
{
    // Days worked, late ones included: a late day counts here and in `late`, so the two must not
    // be added up.
    int present = 0;
    int late = 0;
    int absent = 0;
    double bonuses = 0;
    double deductions = 0;
    double advances = 0;
};

// Goes over each table once and groups by employee, instead of searching both tables for each one.
// The period is a prefix of the ISO date: "2024-02" takes in "2024-02-09". An employee with
// nothing in the month has no entry.
QHash<qint64, PayMonthFacts> payFactsOf(const State &state, const QString &period)
{
    QHash<qint64, PayMonthFacts> facts;
    for (const json::value &row : state.rows(kPayAttendance)) {
        const json::object *record = row.if_object();
        if (!record || !textOf(*record, "date").startsWith(period))
            continue;
        const std::optional<qint64> id = payId(record->if_contains("employee_id"));
        if (!id)
            continue;
        const QString status = textOf(*record, "status");
        PayMonthFacts &f = facts[*id];
        if (status == u"present" || status == u"late")
            ++f.present;
        if (status == u"late")
            ++f.late;
        if (status == u"absent")
            ++f.absent;
    }
    for (const json::value &row : state.rows(kPayAdjustments)) {
        const json::object *item = row.if_object();
        if (!item || !textOf(*item, "date").startsWith(period))
            continue;
        const std::optional<qint64> id = payId(item->if_contains("employee_id"));
        if (!id)
            continue;
        const double amount = numberOf(item->if_contains("amount")).value_or(0);
        const QString type = textOf(*item, "type");
        // The type picks the sum that grows; whatever is neither a bonus nor an advance counts as
        // a deduction.
        PayMonthFacts &f = facts[*id];
        (type == u"bonus" ? f.bonuses : type == u"advance" ? f.advances : f.deductions) += amount;
    }
    return facts;
}

// A monthly salary loses a thirtieth per absent day; a daily wage is paid for the days worked.
double payDailyRate(const json::object &employee)
{
    // A monthly 4500 gives 150 a day, and 3100 gives 103.33. A daily wage is the rate itself, and
    // no salary gives 0.
    const double salary = numberOf(employee.if_contains("base_salary")).value_or(0);
    return textOf(employee, "salary_type") == u"daily" ? salary : payRound(salary / 30);
}

// Writes the money and the day counts into the row and leaves its id, period and status alone. A
// monthly 3000 with 2 days absent, a bonus of 150 and an advance of 500 nets 3000 + 150 - 200 -
// 500 = 2450. The net is not held at zero: advances above the salary make it negative.
void payCompute(json::object &row, const json::object &employee, const PayMonthFacts &f)
{
    const double salary = numberOf(employee.if_contains("base_salary")).value_or(0);
    const bool daily = textOf(employee, "salary_type") == u"daily";
    const double base = daily ? payRound(salary * f.present) : salary;
    // A daily wage already leaves out the days not worked, so taking absence off as well would
    // charge it twice. For a monthly salary the rate is rounded before it is multiplied: 3 days
    // absent from 3100 cost 3 * 103.33 = 309.99, not 310.
    const double absence = daily ? 0 : payRound(payDailyRate(employee) * f.absent);
    row["base"] = base;
    row["bonuses"] = payRound(f.bonuses);
    row["deductions"] = payRound(f.deductions);
    row["absence_deduction"] = absence;
    row["advances"] = payRound(f.advances);
    row["net"] = payRound(base + f.bonuses - f.deductions - absence - f.advances);
    row["days_present"] = f.present;
    row["days_late"] = f.late;
    row["days_absent"] = f.absent;
}

// Drafts are worked out again from what the month holds now; a paid salary stays as it was paid.
int payGenerate(State &state, const QString &period, std::optional<qint64> only)
{
    const QHash<qint64, PayMonthFacts> facts = payFactsOf(state, period);
    // Where each employee's row for this period stands. Places are kept rather than pointers,
    // because appending rows below may move the array's elements.
    QHash<qint64, std::size_t> existing;
    const json::array &rows = state.rows(kPayrolls);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (const json::object *row = rows[i].if_object(); row && textOf(*row, "period") == period)
            if (const std::optional<qint64> id = payId(row->if_contains("employee_id")))
                existing.insert(*id, i);
    // Only active employees, narrowed to one when `only` is set. Someone who has left gets no new
    // row, and a draft they already have is not worked out again.
    std::vector<json::object> employees;
    for (const json::value &row : state.rows(kPayEmployees))
        if (const json::object *employee = row.if_object(); employee && payActive(*employee))
            if (!only || payId(employee->if_contains("id")) == only)
                employees.push_back(*employee);
    int made = 0;
    // Asked for once and counted up here, so each new row of this run gets its own id.
    qint64 next = state.nextId(kPayrolls);
    for (const json::object &employee : employees) {
        const qint64 id = payId(employee.if_contains("id")).value_or(-1);
        // No entry gives all zeros: a monthly employee without attendance records still gets the
        // full salary, a daily one gets nothing.
        const PayMonthFacts f = facts.value(id);
        if (const auto place = existing.constFind(id); place != existing.constEnd()) {
            json::object &row = state.rowAt(kPayrolls, *place);
            if (textOf(row, "status") == u"paid")
                continue;
            payCompute(row, employee, f);
        } else {
            json::object row{{"id", next++}, {"employee_id", id}, {"period", jstr(period)}, {"status", "draft"}};
            payCompute(row, employee, f);
            state.append(kPayrolls, std::move(row));
        }
        // Counts new rows and recomputed drafts alike; paid rows were passed over above.
        ++made;
    }
    return made;
}

// Works on a copy and adds the employee's id and name, which the stored row does not hold. The
// name is looked up at each reading, so a renamed employee shows the new name on old salaries too;
// an employee not found gives null.
json::object payView(const State &state, const json::object &row)
{
    json::object out = row;
    const std::optional<qint64> id = payId(row.if_contains("employee_id"));
    const json::object *employee = id ? state.find(kPayEmployees, *id) : nullptr;
    out["employee"] = employee ? json::value(json::object{{"id", *id}, {"name", jstr(textOf(*employee, "name"))}})
                               : json::value(nullptr);
    return out;
}

// A missing, unreadable, zero or negative number gives the fallback, so "page=0" reads as page 1.
qint64 payQueryInt(const Request &request, const char *key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = request.queryValue(QString::fromLatin1(key)).value_or(QString()).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

Response generateRoute(const Request &request, State &state)
{
    if (auto refused = payRefusal(state, request))
        return *refused;
    const json::object body = request.jsonObject();
    const QString period = textOf(body, "period");
    // The length check turns away a full date such as "2024-02-15", which payMonthOf accepts but
    // which would match only that one day's records as a prefix.
    if (!payMonthOf(period).isValid() || period.size() != 7)
        return invalid("period", payWords(request, QStringLiteral("The month is not valid."), QStringLiteral("الشهر مش صحيح.")));
    std::optional<qint64> only;
    // An unknown employee must end here: an empty `only` means the whole staff to payGenerate. An
    // employee who is found but not active gives a count of 0.
    if (body.contains("employee_id")) {
        only = payId(body.if_contains("employee_id"));
        if (!only || !state.find(kPayEmployees, *only))
            return Response::error(404, payWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
    }
    return Response::ok(json::object{{"count", payGenerate(state, period, only)}});
}

Response listRoute(const Request &request, State &state)
{
    if (auto refused = payRefusal(state, request))
        return *refused;
    const QString period = request.queryValue(QStringLiteral("period")).value_or(QString());
    const QString status = request.queryValue(QStringLiteral("status")).value_or(QString());
    const QString search = request.queryValue(QStringLiteral("search")).value_or(QString()).trimmed();
    // One person's history (their profile) rather than a month of the payroll tab.
    const QString employee = request.queryValue(QStringLiteral("employee_id")).value_or(QString());
    // Unsorted, the list reads as the tab offers it first: the largest net first; a person's
    // history reads newest month first.
    const std::optional<QString> asked = request.queryValue(QStringLiteral("sort"));
    const QString sort = asked.value_or(employee.isEmpty() ? QStringLiteral("net") : QStringLiteral("period"));
    // "dir" counts only together with "sort": a sort without it is ascending, and the list's own
    // order is always descending.
    const bool descending = asked ? request.queryValue(QStringLiteral("dir")).value_or(QString()) == u"desc" : true;
    std::vector<json::object> rows;
    for (const json::value &value : state.rows(kPayrolls)) {
        const json::object *row = value.if_object();
        // An empty filter lets every row through, and those given must all hold.
        if (!row || (!period.isEmpty() && textOf(*row, "period") != period)
            || (!status.isEmpty() && textOf(*row, "status") != status)
            || (!employee.isEmpty() && textOf(*row, "employee_id") != employee))
            continue;
        json::object view = payView(state, *row);
        // The name exists only in the view, so the search comes after it is built. A salary whose
        // employee is not found never matches a search.
        if (!search.isEmpty()) {
            const json::object *employee = view.at("employee").if_object();
            if (!employee || !textOf(*employee, "name").contains(search, Qt::CaseInsensitive))
                continue;
        }
        rows.push_back(std::move(view));
    }
    const auto nameOf = [](const json::object &row) {
        const json::object *employee = row.at("employee").if_object();
        return employee ? textOf(*employee, "name") : QString();
    };
    // Rows that tie keep the table's order, in both directions, because descending swaps the rows
    // instead of negating the result.
    std::stable_sort(rows.begin(), rows.end(), [&](const json::object &a, const json::object &b) {
        if (sort == u"name")
            return descending ? nameOf(b) < nameOf(a) : nameOf(a) < nameOf(b);
        // Periods are written year first, so text order is month order.
        if (sort == u"period")
            return descending ? textOf(b, "period") < textOf(a, "period") : textOf(a, "period") < textOf(b, "period");
        // Any other sort key is read as a number, with 0 where there is none. A key no row has
        // makes all rows equal and leaves the table's order.
        const double x = numberOf(a.if_contains(jkey(sort.toStdString()))).value_or(0);
        const double y = numberOf(b.if_contains(jkey(sort.toStdString()))).value_or(0);
        return descending ? y < x : x < y;
    });
    json::array all;
    for (json::object &row : rows)
        all.push_back(std::move(row));
    return Response::paged(all, payQueryInt(request, "page", 1), payQueryInt(request, "per_page", 10));
}

Response showRoute(const Request &request, State &state)
{
    if (auto refused = payRefusal(state, request))
        return *refused;
    const json::object *row = state.find(kPayrolls, request.idParam().value_or(-1));
    if (!row)
        return Response::error(404, payWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
    json::object out = payView(state, *row);
    const std::optional<qint64> employeeId = payId(row->if_contains("employee_id"));
    const QString period = textOf(*row, "period");
    // The items are read from the adjustments as they are now, while the sums are those of the
    // last generate. An adjustment booked since then is listed here before it is in the net.
    json::array items;
    for (const json::value &value : state.rows(kPayAdjustments))
        if (const json::object *item = value.if_object();
            item && payId(item->if_contains("employee_id")) == employeeId && textOf(*item, "date").startsWith(period))
            items.push_back(json::object{{"type", item->at("type")},
                                         {"reason", item->contains("reason") ? item->at("reason") : nullptr},
                                         {"date", item->at("date")},
                                         {"amount", item->contains("amount") ? item->at("amount") : json::value(0)}});
    out["items"] = std::move(items);
    const json::object *employee = employeeId ? state.find(kPayEmployees, *employeeId) : nullptr;
    // Taken from the employee's present salary, not from the one the row was worked out with; 0
    // when the employee is not found.
    out["daily_rate"] = employee ? payDailyRate(*employee) : 0.0;
    return Response::ok(out);
}

// A salary is booked on the day given (a past month at its end), else today.
void payMark(json::object &row, const json::value *accountId, const QString &date)
{
    // Changes only these three fields: the sums stay as last worked out, and no account's balance
    // is moved here.
    row["status"] = "paid";
    row["paid_at"] = jstr(date.isEmpty() ? QDate::currentDate().toString(Qt::ISODate) : date);
    row["account_id"] = accountId ? *accountId : json::value(nullptr);
}

Response payRoute(const Request &request, State &state)
{
    if (auto refused = payRefusal(state, request))
        return *refused;
    json::object *row = state.findById(kPayrolls, request.idParam().value_or(-1));
    if (!row)
        return Response::error(404, payWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
    // Paying twice is refused, so the day and account of the first payment stand.
    if (textOf(*row, "status") == u"paid")
        return Response::error(422, payWords(request, QStringLiteral("This salary is already paid."),
                                             QStringLiteral("المرتب ده اتصرف قبل كده.")));
    const json::object body = request.jsonObject();
    const QString date = textOf(body, "date");
    // Checked before the row is touched, so a refused request leaves the draft as it was. An empty
    // date is allowed and means today.
    if (!date.isEmpty() && !QDate::fromString(date, Qt::ISODate).isValid())
        return invalid("date", payWords(request, QStringLiteral("The date is not valid."), QStringLiteral("التاريخ مش صحيح.")));
    payMark(*row, body.if_contains("account_id"), date);
    return Response::ok(payView(state, *row));
}

Response payAllRoute(const Request &request, State &state)
{
    if (auto refused = payRefusal(state, request))
        return *refused;
    const json::object body = request.jsonObject();
    const QString period = textOf(body, "period");
    if (!payMonthOf(period).isValid())
        return invalid("period", payWords(request, QStringLiteral("The month is not valid."), QStringLiteral("الشهر مش صحيح.")));
    int paid = 0;
    const json::array &rows = state.rows(kPayrolls);
    // Takes the month's drafts only, so a second call finds none and answers 0. The sums are paid
    // as they stand, without working them out again.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json::object *row = rows[i].if_object();
        if (!row || textOf(*row, "period") != period || textOf(*row, "status") != u"draft")
            continue;
        // The empty date books each of them today; a date in the body is not read here.
        payMark(state.rowAt(kPayrolls, i), body.if_contains("account_id"), QString());
        ++paid;
    }
    const QString count = QString::number(paid);
    return Response::ok(json::object{{"count", paid}},
                        payWords(request, QStringLiteral("Paid %1 salaries.").arg(count), QStringLiteral("اتصرف %1 مرتب.").arg(count)));
}

Response massAdjustRoute(const Request &request, State &state)
{
    if (auto refused = payRefusal(state, request))
        return *refused;
    const json::object body = request.jsonObject();
    const QString type = textOf(body, "type");
    // The types must be checked here, since payFactsOf would count an unknown one as a deduction.
    if (type != u"bonus" && type != u"deduction" && type != u"advance")
        return invalid("type", payWords(request, QStringLiteral("The type is not valid."), QStringLiteral("النوع مش صحيح.")));
    const double amount = numberOf(body.if_contains("amount")).value_or(0);
    // Written as a negation so that a value that is not a number is refused too. The amount is
    // positive for every type; whether it adds or takes away follows from the type.
    if (!(amount > 0))
        return invalid("amount", payWords(request, QStringLiteral("The amount must be more than zero."),
                                          QStringLiteral("المبلغ لازم يكون أكبر من صفر.")));
    // A missing list, a value that is not a list and an empty list all get the same refusal.
    const json::array *ids = body.contains("employee_ids") ? body.at("employee_ids").if_array() : nullptr;
    if (!ids || ids->empty())
        return invalid("employee_ids", payWords(request, QStringLiteral("Choose at least one employee."),
                                                QStringLiteral("اختار موظف واحد على الأقل.")));
    const QString date = textOf(body, "date").isEmpty() ? QDate::currentDate().toString(Qt::ISODate) : textOf(body, "date");
    int count = 0;
    qint64 next = state.nextId(kPayAdjustments);
    for (const json::value &value : *ids) {
        const std::optional<qint64> id = payId(&value);
        // Unknown employees are skipped without an error, so the count may be smaller than the
        // list. An id given twice is booked twice: for 3, 3 and an unknown 99 the answer is 2.
        if (!id || !state.find(kPayEmployees, *id))
            continue;
        // Only the adjustment is stored, and no payroll row changes. A draft of that month takes
        // it in when it is generated again.
        state.append(kPayAdjustments, json::object{{"id", next++},
                                                   {"employee_id", *id},
                                                   {"type", jstr(type)},
                                                   {"amount", amount},
                                                   {"date", jstr(date)},
                                                   {"reason", body.contains("reason") ? body.at("reason") : nullptr},
                                                   {"account_id", body.contains("account_id") ? body.at("account_id") : nullptr},
                                                   {"created_at", jstr(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))}});
        ++count;
    }
    return Response::ok(json::object{{"count", count}});
}

} // namespace

namespace PayrollControl {

// Tops the active staff up to `count` rather than adding that many: with 12 active and a count of
// 50 it adds 38, and with enough staff it adds none. Only the employees added here get attendance,
// for the given month.
void seedStaff(State &state, int count, const QDate &month)
{
    int have = 0;
    for (const json::value &row : state.rows(kPayEmployees))
        if (const json::object *employee = row.if_object(); employee && payActive(*employee))
            ++have;
    const QStringList first{QStringLiteral("محمد"), QStringLiteral("أحمد"), QStringLiteral("محمود"), QStringLiteral("مصطفى"),
                            QStringLiteral("سارة"), QStringLiteral("منى"),  QStringLiteral("هبة"),   QStringLiteral("ياسمين")};
    const QStringList last{QStringLiteral("حسن"),  QStringLiteral("علي"),  QStringLiteral("إبراهيم"), QStringLiteral("سعيد"),
                           QStringLiteral("عادل"), QStringLiteral("فتحي"), QStringLiteral("سمير"),   QStringLiteral("رمضان")};
    qint64 nextEmployee = state.nextId(kPayEmployees);
    qint64 nextRecord = state.nextId(kPayAttendance);
    const QDate today = QDate::currentDate();
    for (int n = have; n < count; ++n) {
        const qint64 id = nextEmployee++;
        // The first name changes with each employee and the last name after every eight: n = 9
        // takes index 1 of both lists. The pairs repeat after 64, and the id at the end keeps the
        // names distinct.
        const QString name = first[n % first.size()] + QLatin1Char(' ') + last[(n / first.size()) % last.size()]
                             + QLatin1Char(' ') + QString::number(id);
        state.append(kPayEmployees, json::object{{"id", id},
                                                 {"name", jstr(name)},
                                                 {"job_title", "بائع"},
                                                 {"shift_start", "09:00"},
                                                 {"shift_end", "17:00"},
                                                 {"base_salary", 3000 + (n % 20) * 150},
                                                 {"salary_type", "monthly"},
                                                 {"hired_at", "2024-01-01"},
                                                 {"is_active", true},
                                                 {"branch_id", 1}});
        // Starts at the day given and stops at the month's end or before today, whichever comes
        // first, so a future month gets no records.
        for (QDate day = month; day.month() == month.month() && day < today; day = day.addDays(1)) {
            if (day.dayOfWeek() == Qt::Friday)
                continue;
            // Worked out from the id and the day instead of drawn at random, so the same employee
            // and day give the same status on each run. Employee 1 on the 7th gives 31 + 49 = 80,
            // remainder 0, absent; on the 10th 101 leaves 1, late. Remainders from 3 up are
            // present.
            const int roll = (int(id) * 31 + day.day() * 7) % 20;
            const char *status = roll == 0 ? "absent" : roll < 3 ? "late" : "present";
            state.append(kPayAttendance, json::object{{"id", nextRecord++},
                                                      {"employee_id", id},
                                                      {"date", jstr(day.toString(Qt::ISODate))},
                                                      {"status", status},
                                                      {"late_minutes", roll > 0 && roll < 3 ? 15 : 0}});
        }
    }
}

} // namespace PayrollControl

// The fixed names cannot be taken for an id: they are POST routes, and the one route with the id
// as its last part is a GET.
void installPayrollRoutes(Server &server)
{
    server.route(QStringLiteral("POST"), QStringLiteral("/payrolls/generate"), generateRoute);
    server.route(QStringLiteral("POST"), QStringLiteral("/payrolls/pay-all"), payAllRoute);
    server.route(QStringLiteral("POST"), QStringLiteral("/payrolls/mass-adjust"), massAdjustRoute);
    server.route(QStringLiteral("GET"), QStringLiteral("/payrolls"), listRoute);
    server.route(QStringLiteral("GET"), QStringLiteral("/payrolls/:id"), showRoute);
    server.route(QStringLiteral("POST"), QStringLiteral("/payrolls/:id/pay"), payRoute);
}

} // namespace FakeApi
