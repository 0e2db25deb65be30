/*
 * Answers the staff side of the fake service: roles with their permission catalogue, employees,
 * their attendance, and bonuses, deductions and advances. installHrRoutes binds each handler to a
 * path; a handler checks permissions first, then the body, and only then writes to State. The rows
 * are plain JSON objects in State's tables, and small view functions add derived fields to a copy,
 * so those fields are not stored. Punching by employee id and by badge both end in
 * AttendanceControl::punch, which decides between check-in and check-out from the day's record.
 */
#include "hr_routes.h"

#include "messages.h"
#include "route_helpers.h"
#include "routes.h"


#include <algorithm>

namespace FakeApi {

namespace {

// Names of the State tables used below. The handlers find, append and erase rows through these, so
// one constant must serve both the reading and the writing of a table.
constexpr std::string_view kEmployees = "employees";
constexpr std::string_view kAttendance = "attendance";
constexpr std::string_view kRoles = "roles";
constexpr std::string_view kUsers = "users";
constexpr std::string_view kAdjustments = "salary_adjustments";

// One permission: the key that is sent back unchanged, and its label in both languages. The
// members are bare pointers, so they must point at text that outlives the catalogue, as string
// literals do.
struct HrCatalogueItem
{
    const char *key;
    const char *english;
    const char *arabic;
};

// A titled block of permissions. The order of the items vector is the order the client receives.
struct HrCatalogueGroup
{
    const char *english;
    const char *arabic;
    std::vector<HrCatalogueItem> items;
};

// The service's permission catalogue, in its display order.
const std::vector<HrCatalogueGroup> &hrCatalogue()
{
    // Built once on first use and handed out by reference, so callers may keep pointers into it.
    // The keys passed to hrAllowed in the handlers are spelled the same way here; renaming one in
    // a single place would leave the catalogue offering a key the handlers do not ask for.
    static const std::vector<HrCatalogueGroup> groups{
        {"Sales", "المبيعات",
         {{"sales.view", "View sales", "عرض المبيعات"},
          {"sales.create", "Sell at the till", "البيع من الكاشير"},
          {"sales.discount", "Give discounts", "عمل خصم"},
          {"sales.price_override", "Change prices at the till", "تغيير السعر في الفاتورة"},
          {"sales.credit", "Sell on credit", "البيع بالآجل"},
          {"sales.oversell", "Sell without stock", "البيع بدون رصيد"},
          {"sales.return", "Returns", "المرتجعات"},
          {"sales.cancel", "Cancel invoices", "إلغاء الفواتير"}}},
        {"Products", "الأصناف",
         {{"products.view", "View products", "عرض الأصناف"},
          {"products.create", "Add products", "إضافة أصناف"},
          {"products.update", "Edit products", "تعديل الأصناف"},
          {"products.delete", "Delete products", "حذف الأصناف"},
          {"products.import", "Import products", "استيراد الأصناف"},
          {"products.view_cost", "See costs", "عرض التكلفة"},
          {"categories.manage", "Manage categories", "إدارة الأقسام"}}},
        {"Purchases and stock", "المشتريات والمخزن",
         {{"purchases.view", "View purchases", "عرض المشتريات"},
          {"purchases.create", "Record purchases", "تسجيل المشتريات"},
          {"purchases.return", "Purchase returns", "مرتجع المشتريات"},
          {"inventory.view", "View stock", "عرض المخزون"},
          {"inventory.adjust", "Adjust stock", "تسوية المخزون"},
          {"inventory.transfer", "Transfer stock", "تحويل المخزون"},
          {"warehouses.manage", "Manage warehouses", "إدارة المخازن"}}},
        {"Contacts and money", "العملاء والخزنة",
         {{"contacts.view", "View contacts", "عرض العملاء"},
          {"contacts.create", "Add contacts", "إضافة عملاء"},
          {"contacts.update", "Edit contacts", "تعديل العملاء"},
          {"contacts.statement", "Statements", "كشف الحساب"},
          {"payments.view", "View payments", "عرض المدفوعات"},
          {"payments.collect", "Collect payments", "تحصيل"},
          {"payments.pay_out", "Pay out", "صرف"},
          {"expenses.manage", "Expenses", "المصروفات"},
          {"accounts.view", "View accounts", "عرض الحسابات"},
          {"accounts.manage", "Manage accounts", "إدارة الحسابات"},
          {"shifts.manage", "Open and close shifts", "فتح وقفل الورديات"},
          {"shifts.view_expected", "See the expected cash", "عرض النقدية المتوقعة"}}},
        {"Staff and HR", "الموظفين",
         {{"employees.view", "View employees", "عرض الموظفين"},
          {"employees.manage", "Manage employees", "إدارة الموظفين"},
          {"attendance.record", "Record attendance", "تسجيل الحضور"},
          {"attendance.view", "View attendance", "عرض الحضور"},
          {"payroll.manage", "Payroll", "المرتبات"},
          {"users.manage", "Sign-in accounts", "حسابات الدخول"},
          {"roles.manage", "Roles and permissions", "الأدوار والصلاحيات"}}},
        {"Reports and settings", "التقارير والإعدادات",
         {{"reports.sales", "Sales reports", "تقارير المبيعات"},
          {"reports.profit", "Profit reports", "تقارير الأرباح"},
          {"reports.inventory", "Stock reports", "تقارير المخزون"},
          {"reports.finance", "Money reports", "التقارير المالية"},
          {"reports.hr", "Staff reports", "تقارير الموظفين"},
          {"ai.use", "The assistant", "المساعد"},
          {"settings.manage", "Store settings", "إعدادات المحل"},
          {"branches.manage", "Branches", "الفروع"},
          {"audit.view", "Audit log", "سجل العمليات"}}},
    };
    return groups;
}

// Picks the wording by the language of the request, so both texts must be given at each call.
QString hrWords(const Request &request, const QString &english, const QString &arabic)
{
    return Messages::wantsEnglish(request) ? english : arabic;
}

// Handlers return this before they look at the body or touch the state, so a forbidden call
// changes nothing.
Response hrForbidden(const Request &request)
{
    return Response::error(403, hrWords(request, QStringLiteral("You may not do this."), QStringLiteral("مش مسموح لك.")));
}

// One matching key is enough: with {"roles.manage", "users.manage"} a user holding just the second
// passes. An empty list would refuse everybody.
bool hrAllowed(const State &state, const Request &request, std::initializer_list<std::string_view> any)
{
    for (std::string_view key : any)
        if (userCan(state, request.userId, key))
            return true;
    return false;
}

// Reads an id as a number and drops any fraction. A value that is no number gives an empty
// optional, which compares unequal to every real id, so the loops below can write hrId(...) == id
// without a separate check.
std::optional<qint64> hrId(const json::value *value)
{
    const std::optional<double> number = numberOf(value);
    return number ? std::optional<qint64>(qint64(*number)) : std::nullopt;
}

// UTC with a trailing Z, to whole seconds, so stamps sort as text in time order and hrInstant
// reads them back as the same instant.
QString hrNowStamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Turns a time text into local time, or nothing when it is empty or unreadable. Text with a Z or
// an offset is converted; text without one is taken as local already.
std::optional<QDateTime> hrInstant(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The format with milliseconds is tried first, then the plain one, so a stamp is accepted with
    // or without a fraction of a second.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    // Callers take the calendar day and the minutes since midnight from the result, and both must
    // be those of the store's clock, not of UTC.
    return at.toLocalTime();
}

// Minutes since midnight: "09:30" gives 9 * 60 + 30 = 570. Text without a colon gives 0, and a
// seconds part is ignored.
int hrMinutes(const QString &hhmm)
{
    const QStringList parts = hhmm.split(QLatin1Char(':'));
    return parts.size() < 2 ? 0 : parts[0].toInt() * 60 + parts[1].toInt();
}

// ---- roles

// Users without a tenant belong to the first store.
qint64 hrTenantOf(const json::object *user)
{
    // A null user also gives 1, so callers can pass the result of a lookup without checking it.
    return user ? hrId(user->if_contains("tenant_id")).value_or(1) : 1;
}

// Copies the stored role and adds what is worked out on each call: how many of the tenant's users
// hold it and whether it is the owner role. A missing description becomes null so that the field
// is present in every answer.
json::object roleView(const State &state, const json::object &role, qint64 tenant)
{
    json::object out = role;
    const qint64 id = qint64(numberOf(role.if_contains("id")).value_or(0));
    double users = 0;
    // Only users of the given tenant are counted, while deleteRole looks at users of all tenants.
    // A role can therefore show a count of 0 here and still be refused there.
    for (const json::value &row : state.rows(kUsers))
        if (const json::object *user = row.if_object();
            user && hrId(user->if_contains("role_id")) == id && hrTenantOf(user) == tenant)
            users += 1;
    out["users_count"] = users;
    // The owner role is known by its key, not its name or id; updateRole and deleteRole test the
    // same key.
    out["is_owner"] = textOf(role, "key") == u"owner";
    if (!out.contains("description"))
        out["description"] = nullptr;
    return out;
}

// Flattens the two-language catalogue to one label per entry in the language of the request. The
// keys stay the same in both, so a client can send them back as they are.
json::array catalogueIn(const Request &request)
{
    const bool english = Messages::wantsEnglish(request);
    json::array groups;
    for (const HrCatalogueGroup &group : hrCatalogue()) {
        json::array items;
        // The Arabic text is UTF-8 in the source, so it goes through fromUtf8 before it becomes a
        // JSON string.
        for (const HrCatalogueItem &item : group.items)
            items.push_back(json::object{{"key", item.key},
                                         {"label", english ? item.english : jstr(QString::fromUtf8(item.arabic))}});
        groups.push_back(json::object{{"label", english ? group.english : jstr(QString::fromUtf8(group.arabic))},
                                      {"items", std::move(items)}});
    }
    return groups;
}

// Managing users is enough to read the roles, since a role has to be chosen for a user; changing
// them needs "roles.manage".
Response listRoles(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"roles.manage", "users.manage"}))
        return hrForbidden(request);
    json::array roles;
    for (const json::value &row : state.rows(kRoles))
        if (const json::object *role = row.if_object())
            roles.push_back(roleView(state, *role, hrTenantOf(state.find(kUsers, request.userId.value_or(-1)))));
    // The envelope is put together by hand because the catalogue sits beside "data", not inside
    // it.
    json::object envelope{{"ok", true}, {"data", std::move(roles)}, {"catalogue", catalogueIn(request)}};
    return Response::json(envelope);
}

// Shared by create and update. Returns the refusal to send, or nothing when the body may be used.
// Leaving "permissions" out is allowed, but a value that is not a list is refused.
std::optional<Response> roleBodyRefusal(const Request &request, const json::object &body)
{
    if (textOf(body, "name").trimmed().isEmpty())
        return invalid("name", hrWords(request, QStringLiteral("The name field is required."),
                                       QStringLiteral("حقل الاسم مطلوب.")));
    const json::value *keys = body.if_contains("permissions");
    if (keys && !keys->is_array())
        return invalid("permissions", QStringLiteral("The permissions must be a list."));
    return std::nullopt;
}

// Keeps the strings and silently drops other entries: ["sales.view", 5] becomes ["sales.view"]. A
// missing list gives an empty one. The keys are not compared with the catalogue.
json::array roleKeys(const json::object &body)
{
    json::array keys;
    if (const json::value *list = body.if_contains("permissions"); list && list->is_array())
        for (const json::value &key : list->get_array())
            if (key.is_string())
                keys.push_back(key);
    return keys;
}

// The new role gets a generated "custom_" key, so it can never carry the key "owner" that protects
// the owner role from change.
Response createRole(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"roles.manage"}))
        return hrForbidden(request);
    const json::object body = request.jsonObject();
    if (const std::optional<Response> refusal = roleBodyRefusal(request, body))
        return *refusal;
    json::object role{{"id", state.nextId(kRoles)},
                      {"name", jstr(textOf(body, "name").trimmed())},
                      {"key", jstr(QStringLiteral("custom_%1").arg(state.nextId(kRoles)))},
                      {"description", jstr(textOf(body, "description").trimmed())},
                      {"permissions", roleKeys(body)},
                      {"updated_at", jstr(hrNowStamp())}};
    const json::object &stored = state.append(kRoles, std::move(role));
    return Response::ok(roleView(state, stored, hrTenantOf(state.find(kUsers, request.userId.value_or(-1)))));
}

// Replaces the name, description and permissions as a whole: a body without "permissions" leaves
// the role with none. All checks come before the first write, so a refused update leaves the
// stored role as it was.
Response updateRole(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"roles.manage"}))
        return hrForbidden(request);
    json::object *role = state.findById(kRoles, request.idParam().value_or(-1));
    if (!role)
        return Response::error(404, hrWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
    // Checked before the body is read, so the owner role is refused whatever was sent.
    if (textOf(*role, "key") == u"owner")
        return Response::error(422, hrWords(request, QStringLiteral("The owner role cannot be changed."),
                                            QStringLiteral("دور المالك مينفعش يتعدل.")));
    const json::object body = request.jsonObject();
    if (const std::optional<Response> refusal = roleBodyRefusal(request, body))
        return *refusal;
    (*role)["name"] = jstr(textOf(body, "name").trimmed());
    (*role)["description"] = jstr(textOf(body, "description").trimmed());
    (*role)["permissions"] = roleKeys(body);
    (*role)["updated_at"] = jstr(hrNowStamp());
    return Response::ok(roleView(state, *role, hrTenantOf(state.find(kUsers, request.userId.value_or(-1)))));
}

// Refuses while some user still points at the role; otherwise those users would be left with a
// role_id that finds nothing.
Response deleteRole(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"roles.manage"}))
        return hrForbidden(request);
    const qint64 id = request.idParam().value_or(-1);
    const json::object *role = state.find(kRoles, id);
    if (!role)
        return Response::error(404, hrWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
    if (textOf(*role, "key") == u"owner")
        return Response::error(422, hrWords(request, QStringLiteral("The owner role cannot be deleted."),
                                            QStringLiteral("دور المالك مينفعش يتحذف.")));
    for (const json::value &row : state.rows(kUsers))
        if (const json::object *user = row.if_object(); user && hrId(user->if_contains("role_id")) == id)
            return Response::error(422, hrWords(request, QStringLiteral("Users still hold this role."),
                                                QStringLiteral("فيه مستخدمين لسه على الدور ده.")));
    // The table is opened for writing only after every check has passed. From here on, the role
    // pointer found above must not be used, as the erase moves or destroys the rows.
    json::array &roles = state.table(kRoles);
    // remove_if shifts the rows to keep to the front and erase cuts off the tail. The is_object
    // test must come first, since get_object may only be called on an object.
    roles.erase(std::remove_if(roles.begin(), roles.end(),
                               [id](const json::value &row) {
                                   return row.is_object() && hrId(row.get_object().if_contains("id")) == id;
                               }),
                roles.end());
    return Response::ok(nullptr);
}

// ---- employees and attendance

json::object employeeView(const State &state, const json::object &employee, const QDate &today)
{
    // Works on a copy, so erasing user_id and adding "login" and "today" leaves the stored
    // employee alone. The raw user_id is replaced by the nested login, which stays null when there
    // is no id or the user is gone.
    json::object out = employee;
    out.erase("user_id");
    out["login"] = nullptr;
    if (const std::optional<qint64> userId = hrId(employee.if_contains("user_id"))) {
        if (const json::object *user = state.find(kUsers, *userId)) {
            // Missing flags fall on opposite sides: without a boolean is_owner the user is not an
            // owner, but without a boolean is_active the login counts as active.
            json::object login{{"id", *userId},
                               {"email", jstr(textOf(*user, "email"))},
                               {"is_owner", user->contains("is_owner") && user->at("is_owner").is_bool()
                                                && user->at("is_owner").get_bool()},
                               {"is_active", !user->contains("is_active") || !user->at("is_active").is_bool()
                                                 || user->at("is_active").get_bool()},
                               {"role", nullptr},
                               {"branch_ids", user->contains("branch_ids") ? user->at("branch_ids") : json::value(json::array())}};
            // The role stays null when the user has no role_id or the role is no longer in the
            // table.
            if (const std::optional<qint64> roleId = hrId(user->if_contains("role_id")))
                if (const json::object *role = state.find(kRoles, *roleId))
                    login["role"] = json::object{{"id", *roleId}, {"name", jstr(textOf(*role, "name"))}};
            out["login"] = std::move(login);
        }
    }
    const qint64 id = qint64(numberOf(employee.if_contains("id")).value_or(0));
    // Today's state comes from the attendance table, not from the employee row. The status is read
    // with at(), which throws when the field is missing, so stored records must carry one; punch
    // and correctAttendance both set it on the records they create.
    if (const json::object *record = AttendanceControl::recordOf(state, id, today))
        out["today"] = json::object{{"status", record->at("status")},
                                    {"check_in", record->contains("check_in") ? record->at("check_in") : nullptr},
                                    {"check_out", record->contains("check_out") ? record->at("check_out") : nullptr}};
    else
        out["today"] = nullptr;
    return out;
}

// True when at least one of the named fields contains the search text, in either case. An empty
// search lets every row through, so callers need no test of their own.
bool hrMatches(const json::object &row, const QString &search, std::initializer_list<std::string_view> keys)
{
    if (search.isEmpty())
        return true;
    for (std::string_view key : keys)
        if (textOf(row, key).contains(search, Qt::CaseInsensitive))
            return true;
    return false;
}

// Reads a positive whole number from the query. Missing, non-numeric, zero and negative values all
// give the fallback, so page=0 reads as page 1 in hrPaged.
qint64 hrQueryInt(const Request &request, const char *key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = request.queryValue(QString::fromLatin1(key)).value_or(QString()).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// Sorts by any top-level field of the rows; an empty key leaves their order alone. The sort is
// stable, so rows with equal values keep the order they had in the table.
void hrSort(std::vector<json::object> &rows, const QString &key, bool descending)
{
    if (key.isEmpty())
        return;
    const std::string field = key.toStdString();
    std::stable_sort(rows.begin(), rows.end(), [&](const json::object &a, const json::object &b) {
        const json::value *x = a.if_contains(field);
        const json::value *y = b.if_contains(field);
        const std::optional<double> nx = numberOf(x);
        const std::optional<double> ny = numberOf(y);
        bool less = false;
        bool greater = false;
        // Two JSON numbers are compared by value, so 9 comes before 10; any other pair is compared
        // as text, where "10" comes before "9".
        if (nx && ny && (x->is_number()) && (y->is_number())) {
            less = *nx < *ny;
            greater = *nx > *ny;
        } else {
            less = textOf(x) < textOf(y);
            greater = textOf(x) > textOf(y);
        }
        // Descending uses its own "greater" instead of negating "less". Negating would make equal
        // rows each come before the other, which breaks the ordering std::stable_sort requires.
        return descending ? greater : less;
    });
}

// Cuts the page last, after filtering and sorting, so the rows passed in must be the complete
// result. Without usable query values it gives page 1 with 10 rows.
Response hrPaged(const std::vector<json::object> &rows, const Request &request)
{
    json::array all;
    for (const json::object &row : rows)
        all.push_back(row);
    return Response::paged(all, hrQueryInt(request, "page", 1), hrQueryInt(request, "per_page", 10));
}

// Leaves out deleted rows, filters on the stored fields, then builds the view. Sorting works on
// the finished views, by name ascending unless the query says otherwise.
Response listEmployees(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"employees.view", "attendance.record", "employees.manage"}))
        return hrForbidden(request);
    const QString search = request.queryValue(QStringLiteral("search")).value_or(QString()).trimmed();
    const std::optional<QString> active = request.queryValue(QStringLiteral("is_active"));
    const QDate today = QDate::currentDate();
    std::vector<json::object> rows;
    for (const json::value &row : state.rows(kEmployees)) {
        const json::object *employee = row.if_object();
        // A deleted employee stays in the table with deleted_at filled in; a null there means the
        // same as no field at all.
        if (!employee || (employee->contains("deleted_at") && !employee->at("deleted_at").is_null()))
            continue;
        if (!hrMatches(*employee, search, {"name", "phone", "job_title"}))
            continue;
        if (active && !active->isEmpty()) {
            // An employee without the field counts as active, but one that has it must hold
            // exactly true. In the query "1" and "true" ask for the active ones, any other
            // non-empty text for the inactive ones, and an empty text turns the filter off.
            const bool isActive = !employee->contains("is_active") || employee->at("is_active") == json::value(true);
            if (isActive != (*active == u"1" || *active == u"true"))
                continue;
        }
        rows.push_back(employeeView(state, *employee, today));
    }
    const QString sort = request.queryValue(QStringLiteral("sort")).value_or(QStringLiteral("name"));
    hrSort(rows, sort, request.queryValue(QStringLiteral("dir")).value_or(QString()) == u"desc");
    return hrPaged(rows, request);
}

// Adds the employee's id and name to a copy of the record, or null when the employee cannot be
// found. The field is always set, so listAttendance can read it with at().
json::object attendanceView(const State &state, const json::object &record)
{
    json::object out = record;
    const std::optional<qint64> id = hrId(record.if_contains("employee_id"));
    const json::object *employee = id ? state.find(kEmployees, *id) : nullptr;
    out["employee"] = employee ? json::value(json::object{{"id", *id}, {"name", jstr(textOf(*employee, "name"))}})
                               : json::value(nullptr);
    return out;
}

Response listAttendance(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"attendance.view"}))
        return hrForbidden(request);
    const QString search = request.queryValue(QStringLiteral("search")).value_or(QString()).trimmed();
    const QString status = request.queryValue(QStringLiteral("status")).value_or(QString());
    const QString from = request.queryValue(QStringLiteral("from")).value_or(QString());
    const QString to = request.queryValue(QStringLiteral("to")).value_or(QString());
    const std::optional<QString> employeeFilter = request.queryValue(QStringLiteral("employee_id"));
    std::vector<json::object> rows;
    for (const json::value &row : state.rows(kAttendance)) {
        const json::object *record = row.if_object();
        if (!record)
            continue;
        // The first ten characters are the day, as in "2024-03-09". Dates in this form sort as
        // text in calendar order, so the range needs no parsing, and both ends of it are included.
        const QString date = textOf(*record, "date").left(10);
        if ((!status.isEmpty() && textOf(*record, "status") != status) || (!from.isEmpty() && date < from)
            || (!to.isEmpty() && date > to.left(10)))
            continue;
        if (employeeFilter && textOf(*record, "employee_id") != *employeeFilter)
            continue;
        json::object view = attendanceView(state, *record);
        // The name lives in the employee table, so the search can only run once the view is built.
        // A record whose employee is gone drops out of any search.
        if (!search.isEmpty()) {
            const json::object *employee = view.at("employee").if_object();
            if (!employee || !textOf(*employee, "name").contains(search, Qt::CaseInsensitive))
                continue;
        }
        rows.push_back(std::move(view));
    }
    const QString sort = request.queryValue(QStringLiteral("sort")).value_or(QStringLiteral("date"));
    const std::optional<QString> dir = request.queryValue(QStringLiteral("dir"));
    // With no direction given, dates run newest first and every other column ascending. A given
    // direction wins, and anything but "desc" means ascending.
    hrSort(rows, sort, dir ? *dir == u"desc" : sort == u"date");
    return hrPaged(rows, request);
}

// punch gets no request and so words its refusals in English; here they are translated for callers
// who do not ask for English.
Response refusalIn(const Request &request, const AttendanceControl::Outcome &outcome)
{
    return Response::error(outcome.status, Messages::wantsEnglish(request) ? outcome.refusal
                                                                          : Messages::arabic(outcome.refusal));
}

// Records a check-in or check-out for the employee in the path. The caller does not say which of
// the two it is; punch decides.
Response punchRoute(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"attendance.record"}))
        return hrForbidden(request);
    const json::object body = request.jsonObject();
    QDateTime at = QDateTime::currentDateTime();
    // Without "at" the punch counts as now. Once the field is there it must be readable: an empty
    // text is refused, not replaced by the current time.
    if (body.contains("at")) {
        const std::optional<QDateTime> given = hrInstant(textOf(body, "at"));
        if (!given)
            return invalid("at", hrWords(request, QStringLiteral("The time is not valid."), QStringLiteral("الوقت مش صحيح.")));
        at = *given;
    }
    const AttendanceControl::Outcome outcome = AttendanceControl::punch(state, request.idParam().value_or(-1), at);
    // An empty record is the sign of a refusal, and the outcome then carries its status and words.
    if (!outcome.record)
        return refusalIn(request, outcome);
    return Response::ok(attendanceView(state, *outcome.record));
}

// Records a bonus, deduction or advance for one employee. The amount is positive for all three,
// and the type tells which way it counts.
Response adjustmentRoute(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"payroll.manage", "employees.manage"}))
        return hrForbidden(request);
    const qint64 id = request.idParam().value_or(-1);
    if (!state.find(kEmployees, id))
        return Response::error(404, hrWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
    const json::object body = request.jsonObject();
    const QString type = textOf(body, "type");
    if (type != u"bonus" && type != u"deduction" && type != u"advance")
        return invalid("type", hrWords(request, QStringLiteral("The type is not valid."), QStringLiteral("النوع مش صحيح.")));
    const double amount = numberOf(body.if_contains("amount")).value_or(0);
    // Written as a negation so that a NaN is refused as well. A missing or non-numeric amount
    // became 0 above and is refused here.
    if (!(amount > 0))
        return invalid("amount", hrWords(request, QStringLiteral("The amount must be more than zero."),
                                         QStringLiteral("المبلغ لازم يكون أكبر من صفر.")));
    json::object row{{"id", state.nextId(kAdjustments)},
                     {"employee_id", id},
                     {"type", jstr(type)},
                     {"amount", amount},
                     {"date", jstr(textOf(body, "date").isEmpty() ? QDate::currentDate().toString(Qt::ISODate)
                                                                  : textOf(body, "date"))},
                     {"reason", body.contains("reason") ? body.at("reason") : nullptr},
                     {"account_id", body.contains("account_id") ? body.at("account_id") : nullptr},
                     {"created_at", jstr(hrNowStamp())}};
    return Response::ok(state.append(kAdjustments, std::move(row)));
}

// Sets the whole record of one day by hand, where punch only fills in the next open time. It
// overwrites the day's record if there is one and creates it otherwise, so repeating the same call
// does not add a second record.
Response correctAttendance(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"attendance.record"}))
        return hrForbidden(request);
    const qint64 id = request.idParam().value_or(-1);
    const json::object *employee = state.find(kEmployees, id);
    if (!employee)
        return Response::error(404, hrWords(request, QStringLiteral("Not found."), QStringLiteral("مش موجود.")));
    const json::object body = request.jsonObject();
    const QDate day = QDate::fromString(textOf(body, "date"), Qt::ISODate);
    if (!day.isValid())
        return invalid("date", hrWords(request, QStringLiteral("The date is not valid."), QStringLiteral("التاريخ مش صحيح.")));
    const QString status = textOf(body, "status");
    if (!QStringList{"present", "late", "absent", "leave", "off"}.contains(status))
        return invalid("status", hrWords(request, QStringLiteral("The status is not valid."), QStringLiteral("الحالة مش صحيحة.")));
    // Only "present" and "late" are worked days. For the other statuses the times and late minutes
    // in the body are ignored, and null, null and 0 are stored, which also clears what an earlier
    // punch left.
    const bool worked = status == u"present" || status == u"late";
    const std::optional<QDateTime> in = worked ? hrInstant(textOf(body, "check_in")) : std::nullopt;
    const std::optional<QDateTime> out = worked ? hrInstant(textOf(body, "check_out")) : std::nullopt;
    if (in && out && *out <= *in)
        return invalid("check_out", hrWords(request, QStringLiteral("The check-out time is before the check-in."),
                                            QStringLiteral("وقت الانصراف قبل وقت الحضور.")));
    double late = 0;
    // A number sent by the caller wins, with negatives raised to 0. Otherwise it is worked out
    // from the check-in: a start of 09:00 is 540, a check-in at 09:12 is 552, so 12 minutes late;
    // an early one gives 0.
    if (const std::optional<double> given = numberOf(body.if_contains("late_minutes")); given && worked)
        late = std::max(0.0, *given);
    else if (in)
        late = std::max(0, in->time().hour() * 60 + in->time().minute() - hrMinutes(textOf(*employee, "shift_start")));
    // Gathered once so the update and the create below write the same fields. The times go back to
    // UTC here, the form punch stores too.
    json::object fields{{"status", jstr(status)},
                        {"check_in", in ? json::value(jstr(in->toUTC().toString(Qt::ISODate))) : json::value(nullptr)},
                        {"check_out", out ? json::value(jstr(out->toUTC().toString(Qt::ISODate))) : json::value(nullptr)},
                        {"late_minutes", worked ? late : 0.0},
                        {"updated_at", jstr(hrNowStamp())}};
    json::array &records = state.table(kAttendance);
    for (json::value &row : records) {
        json::object *record = row.if_object();
        if (record && hrId(record->if_contains("employee_id")) == id && textOf(*record, "date").left(10) == day.toString(Qt::ISODate)) {
            // Only the gathered fields are overwritten; the record keeps its id, date, created_at
            // and whatever else it holds.
            for (auto &field : fields)
                (*record)[field.key()] = field.value();
            return Response::ok(attendanceView(state, *record));
        }
    }
    json::object record{{"id", state.nextId(kAttendance)}, {"employee_id", id}, {"date", jstr(day.toString(Qt::ISODate))}};
    for (auto &field : fields)
        record[field.key()] = field.value();
    return Response::ok(attendanceView(state, state.append(kAttendance, std::move(record))));
}

// Finds the employee by badge and punches at the current time; a time in the body is not read. The
// answer adds the direction and the name, so the scanning screen can show who went in or out.
Response scanRoute(const Request &request, State &state)
{
    if (!hrAllowed(state, request, {"attendance.record"}))
        return hrForbidden(request);
    const QString badge = textOf(request.jsonObject(), "badge");
    std::optional<qint64> found;
    // An empty badge never matches, otherwise it would pick an employee who has no badge.
    for (const json::value &row : state.rows(kEmployees))
        if (const json::object *employee = row.if_object(); employee && !badge.isEmpty() && textOf(*employee, "badge") == badge)
            found = hrId(employee->if_contains("id"));
    if (!found)
        return Response::error(422, hrWords(request, QStringLiteral("Unknown badge."), QStringLiteral("الكارت ده مش معروف.")));
    const AttendanceControl::Outcome outcome = AttendanceControl::punch(state, *found, QDateTime::currentDateTime());
    if (!outcome.record)
        return refusalIn(request, outcome);
    // Not null here: punch looked up the same id and would have refused an unknown employee.
    const json::object *employee = state.find(kEmployees, *found);
    return Response::ok(json::object{{"employee", json::object{{"id", *found}, {"name", jstr(textOf(*employee, "name"))}}},
                                     {"type", jstr(outcome.direction)},
                                     {"attendance", attendanceView(state, *outcome.record)}});
}

} // namespace

namespace AttendanceControl {

// The employee's record for one day, or null. The pointer leads into State's table, so use it
// before anything is added to or removed from that table.
const json::object *recordOf(const State &state, qint64 employeeId, const QDate &day)
{
    const QString key = day.toString(Qt::ISODate);
    for (const json::value &row : state.rows(kAttendance))
        if (const json::object *record = row.if_object();
            record && hrId(record->if_contains("employee_id")) == employeeId && textOf(*record, "date").left(10) == key)
            return record;
    return nullptr;
}

// The day's record decides what a punch means: no record or no check-in makes it "in", a check-in
// alone makes it "out", and with both it is refused. On a refusal the record stays empty and the
// table is unchanged.
Outcome punch(State &state, qint64 employeeId, const QDateTime &at)
{
    Outcome out;
    const json::object *employee = state.find(kEmployees, employeeId);
    if (!employee) {
        out.status = 404;
        out.refusal = QStringLiteral("Not found.");
        return out;
    }
    const QDateTime local = at.toLocalTime();
    // A minute's grace for clocks that differ a little between the till and the service.
    if (local > QDateTime::currentDateTime().addSecs(60)) {
        out.refusal = QStringLiteral("That time has not come yet.");
        return out;
    }
    // The stamp is UTC but the day is the local one. At UTC+2 a punch at 00:30 on the 10th is
    // stored as 22:30Z of the 9th, yet belongs to the 10th.
    const QString stamp = local.toUTC().toString(Qt::ISODate);
    const QString day = local.date().toString(Qt::ISODate);
    json::array &records = state.table(kAttendance);
    for (json::value &row : records) {
        json::object *record = row.if_object();
        if (!record || hrId(record->if_contains("employee_id")) != employeeId || textOf(*record, "date").left(10) != day)
            continue;
        const std::optional<QDateTime> in = hrInstant(textOf(*record, "check_in"));
        // A record can exist without a check-in, for example after correctAttendance marked the
        // day absent; the punch then fills that record in.
        if (!in) {
            (*record)["check_in"] = jstr(stamp);
            out.direction = QStringLiteral("in");
        } else if (textOf(*record, "check_out").isEmpty()) {
            // Possible because punchRoute accepts a time in the past. A check-out in the same
            // second as the check-in is let through.
            if (local < *in) {
                out.refusal = QStringLiteral("The check-out time is before the check-in.");
                return out;
            }
            (*record)["check_out"] = jstr(stamp);
            out.direction = QStringLiteral("out");
        } else {
            out.refusal = QStringLiteral("Check-in and check-out are already recorded today.");
            return out;
        }
        (*record)["updated_at"] = jstr(hrNowStamp());
        out.record = *record;
        return out;
    }
    // Whole minutes after the start of the shift, never below 0. Seconds are dropped, so 09:00:45
    // against 09:00 is still on time, while 09:01 gives 1 and the status "late".
    const int late = std::max(0, local.time().hour() * 60 + local.time().minute() - hrMinutes(textOf(*employee, "shift_start")));
    json::object record{{"id", state.nextId(kAttendance)},
                        {"employee_id", employeeId},
                        {"date", jstr(day)},
                        {"status", late > 0 ? "late" : "present"},
                        {"check_in", jstr(stamp)},
                        {"check_out", nullptr},
                        {"late_minutes", late},
                        {"created_at", jstr(hrNowStamp())}};
    out.direction = QStringLiteral("in");
    out.record = state.append(kAttendance, std::move(record));
    return out;
}

} // namespace AttendanceControl

// Opens employeeView to callers outside the anonymous namespace, so they show an employee in the
// same shape as listEmployees.
json::object EmployeeControl::view(const State &state, const json::object &employee, const QDate &today)
{
    return employeeView(state, employee, today);
}

// Binds the handlers to the server. The ":id" in a path is what the handlers read through idParam;
// when it gives no id they look up -1 instead.
void installHrRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QStringLiteral("/roles"), listRoles);
    server.route(QStringLiteral("POST"), QStringLiteral("/roles"), createRole);
    server.route(QStringLiteral("PUT"), QStringLiteral("/roles/:id"), updateRole);
    server.route(QStringLiteral("DELETE"), QStringLiteral("/roles/:id"), deleteRole);
    server.route(QStringLiteral("GET"), QStringLiteral("/employees"), listEmployees);
    server.route(QStringLiteral("POST"), QStringLiteral("/employees/:id/punch"), punchRoute);
    server.route(QStringLiteral("POST"), QStringLiteral("/employees/:id/adjustments"), adjustmentRoute);
    server.route(QStringLiteral("POST"), QStringLiteral("/employees/:id/attendance"), correctAttendance);
    server.route(QStringLiteral("GET"), QStringLiteral("/attendance"), listAttendance);
    server.route(QStringLiteral("POST"), QStringLiteral("/attendance/scan"), scanRoute);
}

} // namespace FakeApi
