/*
 * Serves the staff side of the fake REST service: saving and showing employees, monthly sales
 * targets, salary adjustments and the profile of a sign-in account. installEmployeeRoutes binds
 * the handlers, and each handler first checks a permission, then reads or changes rows in the
 * shared State and answers with a Response. An employee and a sign-in account are separate rows
 * joined by the employee's user_id; saveEmployee works on a copy, lets applyLogin change the
 * account and stores the copy last. KPIs and activity totals are recomputed from the stored rows
 * on each request.
 */
#include "fake_server.h"
#include "hr_routes.h"
#include "list_routes.h"
#include "messages.h"
#include "route_helpers.h"
#include "routes.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <cmath>

namespace FakeApi {

namespace {

constexpr std::string_view kStaffEmployees = "employees";
constexpr std::string_view kStaffUsers = "users";
constexpr std::string_view kStaffRoles = "roles";
constexpr std::string_view kStaffTargets = "sales_targets";
constexpr std::string_view kStaffAttendance = "attendance";
constexpr std::string_view kStaffInvoices = "invoices";
constexpr std::string_view kStaffAudit = "audit";
// Half of the smallest step of a figure rounded to two places. staffStats reports a shift
// difference below it as plain 0.0, since sums of doubles leave tiny remainders and rounding
// -0.003 would give a negative zero.
constexpr double kStaffSlack = 0.005;

QString staffWords(const Request &request, const QString &english, const QString &arabic)
{
    return Messages::wantsEnglish(request) ? english : arabic;
}

Response staffForbidden(const Request &request)
{
    return Response::error(403, staffWords(request, QStringLiteral("You may not do this."), QStringLiteral("مش مسموح لك.")));
}

Response staffNotFound(const Request &request)
{
    return Response::error(404, staffWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
}

// Takes the pointer that if_contains returns, so a lookup can be passed straight in. The id goes
// through a double: a fraction is cut off, so 7.9 becomes 7, and whole numbers are exact up to
// 2^53.
std::optional<qint64> staffId(const json::value *value)
{
    const std::optional<double> number = numberOf(value);
    return number ? std::optional<qint64>(qint64(*number)) : std::nullopt;
}

// A missing key, null or a value that is not a boolean counts as false. Where a missing flag
// should mean yes, the caller has to test for the key itself, as userProfile does with is_active.
bool staffTrue(const json::object &row, std::string_view key)
{
    const json::value *value = row.if_contains(jkey(key));
    return value && value->is_bool() && value->get_bool();
}

// Multipart fields arrive as texts; ids, flags and lists of ids are stored as the JSON the
// rest of the service reads.
json::value staffTyped(std::string_view key, const QString &text)
{
    static const QStringList flags{QStringLiteral("is_active"), QStringLiteral("enabled")};
    static const QStringList numbers{QStringLiteral("branch_id"), QStringLiteral("role_id"), QStringLiteral("base_salary"),
                                     QStringLiteral("grace_minutes"), QStringLiteral("off_days"),
                                     QStringLiteral("branch_ids")};
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    bool isIndex = false;
    name.toInt(&isIndex);
    if (flags.contains(name))
        return text == u"1" || text == u"true";
    // A key that is itself an integer is treated as a list position, so its text is converted too.
    // Whole values are stored as integers and others as doubles: "3000" becomes 3000 and "12.5"
    // becomes 12.5. Text that is not a number falls through and is kept as text.
    if (numbers.contains(name) || isIndex) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return std::floor(number) == number ? json::value(qint64(number)) : json::value(number);
    }
    return jstr(text);
}

// An unknown user, or one without a tenant_id, falls back to tenant 1, so two accounts without the
// field count as the same tenant.
qint64 staffTenantOf(const State &state, std::optional<qint64> userId)
{
    const json::object *user = userId ? state.find(kStaffUsers, *userId) : nullptr;
    return user ? staffId(user->if_contains("tenant_id")).value_or(1) : 1;
}

// Upper and lower case count as equal, so an email cannot be taken twice in different spellings.
// The result points into the table, so do not hold it while rows are being added.
json::object *staffUserByEmail(State &state, const QString &email)
{
    for (json::value &row : state.table(kStaffUsers))
        if (json::object *user = row.if_object();
            user && textOf(*user, "email").compare(email, Qt::CaseInsensitive) == 0)
            return user;
    return nullptr;
}

QString staffGeneratedPassword()
{
    return QStringLiteral("pw%1").arg(QRandomGenerator::global()->bounded(10000000, 99999999));
}

// A missing value or one that is not an array gives an empty list, and entries without a number
// are dropped. Order and duplicates are kept; the order matters because applyLogin takes the first
// id as the default branch.
json::array staffIds(const json::value *value)
{
    json::array ids;
    if (value && value->is_array())
        for (const json::value &id : value->get_array())
            if (const std::optional<qint64> n = staffId(&id))
                ids.push_back(*n);
    return ids;
}

// Applies the `login` map of a save to the employee's sign-in account; a refusal answers the
// save instead. The store owner's account is never changed from here.
std::optional<Response> applyLogin(const Request &request, State &state, json::object &employee, const json::object &login)
{
    // saveEmployee has already asked for employees.manage; touching an account needs this second
    // right. Every refusal below comes before the first write, so a refused save leaves the
    // account rows unchanged.
    if (!userCan(state, request.userId, "users.manage"))
        return staffForbidden(request);
    const std::optional<qint64> userId = staffId(employee.if_contains("user_id"));
    // Null both for an employee without an account and for a user_id whose row is gone; in both
    // cases an enabled login makes a new account.
    json::object *user = userId ? state.findById(kStaffUsers, *userId) : nullptr;
    if (user && staffTrue(*user, "is_owner"))
        return invalid("login", staffWords(request, QStringLiteral("The owner's sign-in account cannot be changed here."),
                                           QStringLiteral("حساب صاحب المحل مينفعش يتعدل من هنا.")));
    // A login map without an enabled flag counts as switched off. The account and its link are
    // kept then, so a later save can switch the same account on again.
    const bool enabled = staffTrue(login, "enabled");
    if (!enabled) {
        if (user)
            (*user)["is_active"] = false;
        return std::nullopt;
    }
    const std::optional<qint64> roleId = staffId(login.if_contains("role_id"));
    const json::object *role = roleId ? state.find(kStaffRoles, *roleId) : nullptr;
    if (!role)
        return invalid("login.role_id", staffWords(request, QStringLiteral("Choose a role."), QStringLiteral("اختار دور.")));
    if (textOf(*role, "key") == u"owner")
        return invalid("login.role_id", staffWords(request, QStringLiteral("The owner role cannot be given here."),
                                                   QStringLiteral("دور المالك مينفعش يتدّى من هنا.")));
    json::array branches = staffIds(login.if_contains("branch_ids"));
    // An existing account takes its flag, role and branches from the map; an email or password
    // sent along is not read.
    if (user) {
        (*user)["is_active"] = true;
        (*user)["role_id"] = *roleId;
        // An empty list keeps the stored branches. Otherwise the first id is copied out as the
        // default before the list is moved away.
        if (!branches.empty()) {
            (*user)["default_branch_id"] = branches.front();
            (*user)["branch_ids"] = std::move(branches);
        }
        return std::nullopt;
    }
    const QString email = textOf(login, "email").trimmed();
    static const QRegularExpression emailShape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (email.isEmpty())
        return invalid("login.email", staffWords(request, QStringLiteral("The email field is required."),
                                                 QStringLiteral("حقل الإيميل مطلوب.")));
    if (!emailShape.match(email).hasMatch())
        return invalid("login.email", staffWords(request, QStringLiteral("The email must be a valid email address."),
                                                 QStringLiteral("الإيميل مش صحيح.")));
    if (staffUserByEmail(state, email))
        return invalid("login.email", staffWords(request, QStringLiteral("The email has already been taken."),
                                                 QStringLiteral("الإيميل ده مستخدم قبل كده.")));
    const QString typed = textOf(login, "password");
    const qint64 id = state.nextId(kStaffUsers);
    // The default branch is copied out before the list is moved into branch_ids, so keep these two
    // entries in this order. The name comes from the employee copy, which already holds the fields
    // of this save.
    json::object row{{"id", id},
                     {"name", employee.contains("name") ? employee.at("name") : json::value("")},
                     {"email", jstr(email)},
                     {"password", jstr(typed.isEmpty() ? staffGeneratedPassword() : typed)},
                     {"role_id", *roleId},
                     {"is_owner", false},
                     {"is_active", true},
                     {"tenant_id", staffTenantOf(state, request.userId)},
                     {"default_branch_id", branches.empty() ? json::value(nullptr) : branches.front()},
                     {"branch_ids", std::move(branches)},
                     {"created_at", jstr(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))}};
    if (const json::value *phone = employee.if_contains("phone"))
        row["phone"] = *phone;
    state.append(kStaffUsers, std::move(row));
    // Links the account on the caller's copy. saveEmployee stores that copy later, so a new early
    // return in between would lose the link.
    employee["user_id"] = id;
    return std::nullopt;
}

// POST /employees and POST /employees/:id: the employee's fields replace the stored ones; the
// login map, when sent, makes, changes or switches off its sign-in account.
Response saveEmployee(const Request &request, State &state)
{
    if (!userCan(state, request.userId, "employees.manage"))
        return staffForbidden(request);
    // The conversion by staffTyped matters for flags: staffTrue accepts JSON booleans and would
    // read the text "1" as false.
    json::object fields = formFields(request, staffTyped);
    const std::optional<qint64> id = request.idParam();
    json::object employee;
    if (id) {
        const json::object *stored = state.find(kStaffEmployees, *id);
        if (!stored)
            return staffNotFound(request);
        // A working copy: the stored row stays as it was until the end, so a refused login leaves
        // no half-saved employee.
        employee = *stored;
    }
    // Only a new employee must bring a name; an edit that leaves it out keeps the stored one.
    if (!id && textOf(fields, "name").trimmed().isEmpty())
        return invalid("name", staffWords(request, QStringLiteral("The name field is required."),
                                          QStringLiteral("حقل الاسم مطلوب.")));
    const json::value *login = fields.if_contains("login");
    // Keys that were not sent keep their stored value. login is skipped because it describes the
    // account and would otherwise end up in the employee row.
    for (const auto &[key, value] : fields)
        if (key != "login")
            employee[key] = value;
    // An employee saved without days off has none.
    if (!fields.contains("off_days"))
        employee["off_days"] = json::array();
    if (!id) {
        // These fields are set after the form was copied in, so values sent for id, uuid, badge or
        // user_id are overwritten on creation.
        const qint64 newId = state.nextId(kStaffEmployees);
        employee["id"] = newId;
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        employee["uuid"] = jstr(uuid);
        // The badge is the uuid, a dot and the id in hexadecimal padded to 16 digits: id 26 ends
        // in 000000000000001a.
        employee["badge"] = jstr(uuid + QStringLiteral(".") + QString::number(newId, 16).rightJustified(16, QLatin1Char('0')));
        if (!employee.contains("is_active"))
            employee["is_active"] = true;
        employee["user_id"] = nullptr;
    }
    // applyLogin has to run before the switch-off below, which then has the last word: an inactive
    // employee ends up with a blocked account even if the same save sent an enabled login.
    if (login && login->is_object())
        if (const std::optional<Response> refusal = applyLogin(request, state, employee, login->get_object()))
            return *refusal;
    // Switching the employee off also blocks their sign-in.
    if (!staffTrue(employee, "is_active"))
        if (const std::optional<qint64> userId = staffId(employee.if_contains("user_id")))
            if (json::object *user = state.findById(kStaffUsers, *userId); user && !staffTrue(*user, "is_owner"))
                (*user)["is_active"] = false;
    if (id)
        *state.findById(kStaffEmployees, *id) = employee;
    else
        state.append(kStaffEmployees, employee);
    // The reply is built from the copy just stored, and user_id is added by hand so the caller
    // learns of an account made by this save.
    json::object view = EmployeeControl::view(state, employee, QDate::currentDate());
    view["user_id"] = employee.contains("user_id") ? employee.at("user_id") : json::value(nullptr);
    return Response::ok(std::move(view), staffWords(request, QStringLiteral("Employee saved."), QStringLiteral("تم حفظ الموظف.")));
}

QString staffPeriod(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM"));
}

// Returns the first row for this employee and month; setTarget updates such a row in place instead
// of adding a second. No row gives nullopt, which is different from a target of 0.
std::optional<double> staffTarget(const State &state, qint64 employeeId, const QString &period)
{
    for (const json::value &row : state.rows(kStaffTargets))
        if (const json::object *target = row.if_object();
            target && staffId(target->if_contains("employee_id")) == employeeId && textOf(*target, "period") == period)
            return numberOf(target->if_contains("sales_target"));
    return std::nullopt;
}

// Halves round away from zero. With one place, 7.46 is scaled to 74.6, rounded to 75 and returned
// as 7.5.
double staffRound(double value, int places)
{
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

// The month's figures of one employee: attendance from the records, sales from the invoices
// their sign-in account recorded.
json::object staffKpis(const State &state, const json::object &employee, const QDate &today)
{
    const qint64 id = staffId(employee.if_contains("id")).value_or(0);
    const QString period = staffPeriod(today);
    qint64 present = 0, late = 0, absent = 0;
    double hours = 0;
    for (const json::value &row : state.rows(kStaffAttendance)) {
        const json::object *record = row.if_object();
        if (!record || staffId(record->if_contains("employee_id")) != id || !textOf(*record, "date").startsWith(period))
            continue;
        const QString status = textOf(*record, "status");
        // A late day is also a day present, so both counters go up for it; punctuality relies on
        // that.
        if (status == u"present" || status == u"late")
            ++present;
        if (status == u"late")
            ++late;
        if (status == u"absent")
            ++absent;
        // A record without both times, or with a check-out not after its check-in, adds no hours,
        // but its status still counts. From 09:00 to 17:30 is 30600 seconds, so 8.5 hours.
        const QDateTime in = QDateTime::fromString(stringOf(*record, "check_in"), Qt::ISODate);
        const QDateTime out = QDateTime::fromString(stringOf(*record, "check_out"), Qt::ISODate);
        if (in.isValid() && out.isValid() && out > in)
            hours += double(in.secsTo(out)) / 3600.0;
    }
    double sales = 0;
    if (const std::optional<qint64> userId = staffId(employee.if_contains("user_id")))
        for (const json::value &row : state.rows(kStaffInvoices)) {
            const json::object *invoice = row.if_object();
            const json::value *user = invoice ? invoice->if_contains("user") : nullptr;
            if (!invoice || !user || !user->is_object() || staffId(user->get_object().if_contains("id")) != userId
                || stringOf(*invoice, "type") != u"sale" || stringOf(*invoice, "status") == u"cancelled"
                || !textOf(*invoice, "issued_at").startsWith(period))
                continue;
            sales += numberOf(invoice->if_contains("total")).value_or(0);
        }
    // Punctuality is the share of present days that were not late: 20 present with 3 late gives
    // 100 * 17 / 20 = 85. With no present day it is null, which also avoids a division by zero.
    json::object kpis{{"period", jstr(period)},
                      {"days_present", present},
                      {"days_late", late},
                      {"days_absent", absent},
                      {"worked_hours", staffRound(hours, 1)},
                      {"punctuality", present > 0 ? json::value(qint64(std::lround(100.0 * double(present - late) / double(present))))
                                                  : json::value(nullptr)},
                      {"sales_total", staffRound(sales, 2)},
                      {"sales_target", nullptr},
                      {"target_progress", nullptr}};
    if (const std::optional<double> target = staffTarget(state, id, period)) {
        kpis["sales_target"] = *target;
        // A target of 0 is shown without progress, since it cannot be divided by. Sales of 7500
        // against 10000 give 75.
        if (*target > 0)
            kpis["target_progress"] = staffRound(100.0 * sales / *target, 1);
    }
    return kpis;
}

Response showEmployee(const Request &request, State &state)
{
    if (!userCan(state, request.userId, "employees.view"))
        return staffForbidden(request);
    const json::object *employee = state.find(kStaffEmployees, request.idParam().value_or(-1));
    if (!employee)
        return staffNotFound(request);
    // Read once and handed to both calls, so the view and the KPIs cannot fall on different days
    // around midnight.
    const QDate today = QDate::currentDate();
    json::object view = EmployeeControl::view(state, *employee, today);
    view["user_id"] = employee->contains("user_id") ? employee->at("user_id") : json::value(nullptr);
    return Response::ok(json::object{{"employee", std::move(view)}, {"kpis", staffKpis(state, *employee, today)}});
}

Response setTarget(const Request &request, State &state)
{
    if (!userCan(state, request.userId, "payroll.manage"))
        return staffForbidden(request);
    const qint64 id = request.idParam().value_or(-1);
    if (!state.find(kStaffEmployees, id))
        return staffNotFound(request);
    const json::object body = request.jsonObject();
    // staffKpis later looks the period up by exact comparison with yyyy-MM text, so that is the
    // form a client has to send.
    const QString period = textOf(body, "period").trimmed();
    const std::optional<double> target = numberOf(body.if_contains("sales_target"));
    if (period.isEmpty())
        return invalid("period", QStringLiteral("The period field is required."));
    if (!target || *target < 0)
        return invalid("sales_target", staffWords(request, QStringLiteral("Enter a valid number."), QStringLiteral("اكتب رقم صحيح.")));
    // A matching row is overwritten and ends the request here; a new row is added when the loop
    // finds none.
    for (json::value &row : state.table(kStaffTargets))
        if (json::object *stored = row.if_object();
            stored && staffId(stored->if_contains("employee_id")) == id && textOf(*stored, "period") == period) {
            (*stored)["sales_target"] = *target;
            return Response::ok(*stored, staffWords(request, QStringLiteral("Saved."), QStringLiteral("تم الحفظ.")));
        }
    const json::object &stored = state.append(kStaffTargets, json::object{{"id", state.nextId(kStaffTargets)},
                                                                           {"employee_id", id},
                                                                           {"period", jstr(period)},
                                                                           {"sales_target", *target}});
    return Response::ok(stored, staffWords(request, QStringLiteral("Saved."), QStringLiteral("تم الحفظ.")));
}

// Accepts both ways a row can name its user, a flat user_id or a nested user object with an id;
// one match is enough.
bool staffByUser(const json::object &row, qint64 userId)
{
    if (staffId(row.if_contains("user_id")) == userId)
        return true;
    const json::value *user = row.if_contains("user");
    return user && user->is_object() && staffId(user->get_object().if_contains("id")) == userId;
}

// An audit entry is about a user when they did it or when it is about their account (a sign-in).
bool staffInvolves(const json::object &row, qint64 userId)
{
    if (staffByUser(row, userId))
        return true;
    // subject_id alone would not do, because another kind of subject can carry the same number.
    return textOf(row, "subject_type") == u"user" && staffId(row.if_contains("subject_id")) == userId;
}

json::object staffTotal(double total, qint64 count)
{
    return json::object{{"total", staffRound(total, 2)}, {"count", count}};
}

// The activity figures of a sign-in account over everything the store holds.
json::object staffStats(const State &state, qint64 userId)
{
    double sales = 0, purchases = 0, returns = 0;
    qint64 salesCount = 0, purchaseCount = 0, returnCount = 0, cancelled = 0;
    for (const json::value &row : state.rows(kStaffInvoices)) {
        const json::object *invoice = row.if_object();
        if (!invoice || !staffByUser(*invoice, userId))
            continue;
        if (stringOf(*invoice, "status") == u"cancelled") {
            ++cancelled;
            continue;
        }
        // Every type ending in _return adds to the one returns figure, and a type that fits none
        // of the three is left out of the totals.
        const QString type = stringOf(*invoice, "type");
        const double total = numberOf(invoice->if_contains("total")).value_or(0);
        if (type == u"sale")
            sales += total, ++salesCount;
        else if (type == u"purchase")
            purchases += total, ++purchaseCount;
        else if (type.endsWith(QStringLiteral("_return")))
            returns += total, ++returnCount;
    }
    double collected = 0, paidOut = 0, expenses = 0, difference = 0;
    qint64 shifts = 0, actions = 0, logins = 0, failedPins = 0;
    for (const json::value &row : state.rows("payments"))
        if (const json::object *payment = row.if_object(); payment && staffByUser(*payment, userId))
            (stringOf(*payment, "direction") == u"in" ? collected : paidOut) += numberOf(payment->if_contains("amount")).value_or(0);
    for (const json::value &row : state.rows("expenses"))
        if (const json::object *expense = row.if_object(); expense && staffByUser(*expense, userId))
            expenses += numberOf(expense->if_contains("amount")).value_or(0);
    for (const json::value &row : state.rows("shifts"))
        if (const json::object *shift = row.if_object(); shift && staffByUser(*shift, userId)) {
            ++shifts;
            // A shift without both amounts counts as a shift but adds no difference. The sum is
            // signed, so 5 over in one shift and 5 short in another cancel out to 0.
            const std::optional<double> closing = numberOf(shift->if_contains("closing_amount"));
            const std::optional<double> expected = numberOf(shift->if_contains("expected_amount"));
            if (closing && expected)
                difference += *closing - *expected;
        }
    for (const json::value &row : state.rows(kStaffAudit)) {
        const json::object *entry = row.if_object();
        if (!entry)
            continue;
        // actions counts what the user did; logins and failed PINs also take entries about the
        // account. One entry can raise two counters, for example a login recorded as done by the
        // user.
        if (staffByUser(*entry, userId))
            ++actions;
        if (staffInvolves(*entry, userId) && textOf(*entry, "action") == u"login")
            ++logins;
        if (staffInvolves(*entry, userId) && textOf(*entry, "action") == u"pin_failed")
            ++failedPins;
    }
    return json::object{{"sales", staffTotal(sales, salesCount)},
                        {"purchases", staffTotal(purchases, purchaseCount)},
                        {"returns", staffTotal(returns, returnCount)},
                        {"cancelled", cancelled},
                        {"collected", staffRound(collected, 2)},
                        {"paid_out", staffRound(paidOut, 2)},
                        {"expenses", staffRound(expenses, 2)},
                        {"shifts", shifts},
                        {"shift_difference", std::abs(difference) < kStaffSlack ? 0.0 : staffRound(difference, 2)},
                        {"actions", actions},
                        {"logins", logins},
                        {"failed_pins", failedPins}};
}

Response userProfile(const Request &request, State &state)
{
    if (!userCan(state, request.userId, "users.manage"))
        return staffForbidden(request);
    const qint64 id = request.idParam().value_or(-1);
    const json::object *user = state.find(kStaffUsers, id);
    // An account of another tenant is answered like one that does not exist, so the reply does not
    // reveal it.
    if (!user || staffTenantOf(state, id) != staffTenantOf(state, request.userId))
        return staffNotFound(request);
    // The profile is built field by field rather than by copying the row, so the stored password
    // stays out of the reply. Fields the row lacks are sent as null.
    json::object out;
    for (const char *key : {"id", "name", "email", "phone", "is_owner", "last_login_at", "created_at"})
        out[key] = user->contains(key) ? user->at(key) : json::value(nullptr);
    out["is_active"] = !user->contains("is_active") || staffTrue(*user, "is_active");
    out["role"] = nullptr;
    if (const std::optional<qint64> roleId = staffId(user->if_contains("role_id")))
        if (const json::object *role = state.find(kStaffRoles, *roleId))
            out["role"] = json::object{{"id", *roleId}, {"name", role->contains("name") ? role->at("name") : json::value("")}};
    json::array branches;
    // Branches follow the order of the account's own list, and an id without a branch row is
    // dropped.
    for (const json::value &branchId : staffIds(user->if_contains("branch_ids")))
        for (const json::value &row : state.rows("branches"))
            if (const json::object *branch = row.if_object(); branch && staffId(branch->if_contains("id")) == staffId(&branchId))
                branches.push_back(json::object{{"id", branchId}, {"name", branch->contains("name") ? branch->at("name") : json::value("")}});
    out["branches"] = std::move(branches);
    return Response::ok(json::object{{"user", std::move(out)}, {"stats", staffStats(state, id)}});
}

Response employeeAdjustments(const Request &request, State &state)
{
    if (!userCan(state, request.userId, "payroll.manage"))
        return staffForbidden(request);
    const qint64 id = request.idParam().value_or(-1);
    const QString from = request.queryValue(QStringLiteral("from")).value_or(QString());
    const QString to = request.queryValue(QStringLiteral("to")).value_or(QString());
    json::array rows;
    for (const json::value &row : state.rows("salary_adjustments")) {
        const json::object *adjustment = row.if_object();
        if (!adjustment || staffId(adjustment->if_contains("employee_id")) != id)
            continue;
        // Cutting to ten characters drops a time of day, so a record late on the last day is still
        // inside the range. Dates written as yyyy-MM-dd sort as text, and both ends are included.
        const QString day = textOf(*adjustment, "date").left(10);
        if ((!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
            continue;
        rows.push_back(*adjustment);
    }
    // Newest first, and the stable sort keeps rows of the same date in stored order. get_object
    // can be used here because the loop above let just objects through.
    std::stable_sort(rows.begin(), rows.end(), [](const json::value &a, const json::value &b) {
        return textOf(a.get_object(), "date") > textOf(b.get_object(), "date");
    });
    bool ok = false;
    qint64 page = request.queryValue(QStringLiteral("page")).value_or(QString()).toLongLong(&ok);
    // A missing, unreadable or non-positive page falls back to 1; the page size falls back to 10
    // in the same way.
    page = ok && page > 0 ? page : 1;
    qint64 perPage = request.queryValue(QStringLiteral("per_page")).value_or(QString()).toLongLong(&ok);
    perPage = ok && perPage > 0 ? perPage : 10;
    return Response::paged(rows, page, perPage);
}

bool staffAuditActions(const json::object &row, const QString &value)
{
    // The filter value is a comma-separated list matched by whole names, so "login,pin_failed"
    // takes both kinds and "login" alone does not take pin_failed.
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(textOf(row, "action"));
}

bool staffAuditInvolves(const json::object &row, const QString &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return ok && staffInvolves(row, id);
}

} // namespace

// Creation and editing share saveEmployee, which tells them apart by the :id in the path.
void installEmployeeRoutes(Server &server)
{
    server.route(QStringLiteral("POST"), QStringLiteral("/employees"), saveEmployee);
    server.route(QStringLiteral("GET"), QStringLiteral("/employees/:id"), showEmployee);
    server.route(QStringLiteral("POST"), QStringLiteral("/employees/:id"), saveEmployee);
    server.route(QStringLiteral("POST"), QStringLiteral("/employees/:id/target"), setTarget);
    server.route(QStringLiteral("GET"), QStringLiteral("/employees/:id/adjustments"), employeeAdjustments);
    server.route(QStringLiteral("GET"), QStringLiteral("/users/:id/profile"), userProfile);
    ListControl::servePaged(server, QStringLiteral("/stock/documents"), "stock_documents",
                            {.dateField = "created_at",
                             .defaultSort = "created_at",
                             .defaultDescending = true,
                             .matchers = {{"user_id", ListControl::recordedBy}}});
}

// The audit log's own filters: a person's actions, and the entries about their account.
ListControl::Options auditListOptions()
{
    // involves is wider than a match on who acted: it also takes entries whose subject is the
    // account.
    return {.dateField = "created_at",
            .defaultSort = "created_at",
            .defaultDescending = true,
            .matchers = {{"actions", staffAuditActions}, {"involves", staffAuditInvolves}, {"user_id", ListControl::recordedBy}}};
}

} // namespace FakeApi
