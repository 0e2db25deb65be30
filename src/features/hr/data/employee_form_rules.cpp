/*
 * Converts an employee record into an editable draft and back into the fields of a save request.
 * start() fills the draft with stored values or defaults, the toggle functions change its branches
 * and days off, and fields() and savePath() give the body and address to send. These functions
 * keep no state between calls: what they need is in the draft, the session or the other arguments.
 */
#include "features/hr/data/employee_form_rules.h"

#include "core/auth/session.h"

namespace EmployeeForm {

namespace {

constexpr auto kDefaultStart = "09:00";
constexpr auto kDefaultEnd = "17:00";
constexpr auto kDefaultGrace = "15";
constexpr int kFriday = 5;

// A stored number shows as a person would type it: 5000, not 5e3.
QString employeeFormText(const json::value *value)
{
    if (!value || value->is_null())
        return {};
    // Fifteen significant digits avoid binary rounding noise: 0.1 stays 0.1, where seventeen would
    // give 0.10000000000000001.
    if (value->is_number())
        return QString::number(value->to_number<double>(), 'g', 15);
    return Json::text(*value);
}

// Strict on purpose of type: a missing value, a 1 or the text "true" all count as false, and only
// a real boolean can be true.
bool employeeFormTrue(const json::object &object, std::string_view key)
{
    const json::value *value = Json::find(object, key);
    return value && value->is_bool() && value->get_bool();
}

json::array employeeFormIds(const QList<qint64> &ids)
{
    json::array out;
    for (qint64 id : ids)
        out.push_back(id);
    return out;
}

} // namespace

// start() reads these keys and fields() writes them, so a key added here takes part in both
// directions.
QStringList textKeys()
{
    return {QStringLiteral("name"),     QStringLiteral("phone"),       QStringLiteral("national_id"),
            QStringLiteral("job_title"), QStringLiteral("base_salary"), QStringLiteral("hired_at"),
            QStringLiteral("grace_minutes")};
}

Draft start(const std::optional<json::object> &employee, bool loginDefault, const Session &session)
{
    Draft d;
    // A new employee becomes an empty object, so the lookups below find nothing and fall through
    // to their defaults.
    d.e = employee.value_or(json::object());
    if (const json::object *login = Json::objectAt(d.e, "login"))
        d.existingLogin = *login;
    if (d.existingLogin)
        if (const json::object *role = Json::objectAt(*d.existingLogin, "role"))
            d.roleId = Json::intOpt(*role, "id");
    for (const QString &key : textKeys()) {
        const json::value *value = Json::find(d.e, key.toStdString());
        d.c[key] = value ? employeeFormText(value) : QString();
        // The default is for a value that was not found. One that is found but null becomes blank
        // text and stays blank.
        if (!value && key == u"grace_minutes")
            d.c[key] = QString::fromLatin1(kDefaultGrace);
    }
    const QString start = employeeFormText(Json::find(d.e, "shift_start"));
    const QString end = employeeFormText(Json::find(d.e, "shift_end"));
    d.start = start.isEmpty() ? QString::fromLatin1(kDefaultStart) : start;
    d.end = end.isEmpty() ? QString::fromLatin1(kDefaultEnd) : end;
    d.email = d.existingLogin ? Json::text(*d.existingLogin, "email") : QString();
    const QString salaryType = Json::text(d.e, "salary_type");
    d.salaryType = salaryType.isEmpty() ? QStringLiteral("monthly") : salaryType;
    // A stored list is taken as it is, even when empty; Friday is filled in only when there is no
    // list. Repeats are dropped, so 5, 5, 6 becomes 5, 6.
    if (const json::array *off = Json::arrayAt(d.e, "off_days")) {
        for (const json::value &day : *off)
            if (const std::optional<qint64> n = Json::intOpt(&day); n && !d.off.contains(int(*n)))
                d.off.append(int(*n));
    } else {
        d.off = {kFriday};
    }
    d.branch = Json::intOpt(d.e, "branch_id");
    // The session's branch may be missing too, in which case the draft has none.
    if (!d.branch)
        d.branch = session.branchId();
    const json::value *active = Json::find(d.e, "is_active");
    // A missing or null flag counts as active, so a new employee starts out active.
    d.active = !active || active->is_null() ? true : Json::flag(*active);
    d.login = d.existingLogin ? employeeFormTrue(*d.existingLogin, "is_active") : loginDefault;
    if (d.existingLogin)
        if (const json::array *ids = Json::arrayAt(*d.existingLogin, "branch_ids"))
            for (const json::value &id : *ids)
                if (const std::optional<qint64> n = Json::intOpt(&id); n && !d.branches.contains(*n))
                    d.branches.append(*n);
    return d;
}

bool hasId(const Draft &draft)
{
    return Json::intOpt(draft.e, "id").has_value();
}

bool ownersLogin(const Draft &draft)
{
    return draft.existingLogin && employeeFormTrue(*draft.existingLogin, "is_owner");
}

// fields() does not work this out itself; it takes the answer as its canLogin argument.
bool canLogin(const Draft &draft, const Session &session)
{
    return session.can(QStringLiteral("users.manage")) && !ownersLogin(draft);
}

json::object fields(const Draft &draft, bool canLogin)
{
    json::object out;
    // Texts are trimmed, and one that is blank after that adds no key.
    for (const QString &key : textKeys())
        if (const QString text = draft.c.value(key).trimmed(); !text.isEmpty())
            out[key.toStdString()] = Json::jstr(text);
    if (draft.branch)
        out["branch_id"] = *draft.branch;
    out["salary_type"] = Json::jstr(draft.salaryType);
    out["shift_start"] = Json::jstr(draft.start.trimmed());
    out["shift_end"] = Json::jstr(draft.end.trimmed());
    if (!draft.off.isEmpty()) {
        json::array days;
        for (int day : draft.off)
            days.push_back(day);
        out["off_days"] = std::move(days);
    }
    out["is_active"] = draft.active;
    // Without the right to manage the login the body has no login key at all, which differs from
    // sending one with enabled set to false.
    if (!canLogin)
        return out;
    json::object login{{"enabled", draft.login}};
    if (draft.login) {
        if (draft.roleId)
            login["role_id"] = *draft.roleId;
        // With no branches chosen, the employee's own branch is sent, matching what
        // branchChipSelected() shows.
        if (!draft.branches.isEmpty())
            login["branch_ids"] = employeeFormIds(draft.branches);
        else if (draft.branch)
            login["branch_ids"] = employeeFormIds({*draft.branch});
        // Email and password go out only when a login is being created. The password is not
        // trimmed, since spaces may belong to it.
        if (!draft.existingLogin) {
            login["email"] = Json::jstr(draft.email.trimmed());
            if (!draft.password.isEmpty())
                login["password"] = Json::jstr(draft.password);
        }
    }
    out["login"] = std::move(login);
    return out;
}

QString savePath(const Draft &draft)
{
    // A draft with id 7 gives /employees/7; one without an id gives the plain collection path.
    const std::optional<qint64> id = Json::intOpt(draft.e, "id");
    return id ? QStringLiteral("/employees/%1").arg(*id) : QStringLiteral("/employees");
}

QList<json::object> offeredRoles(const json::object &reply)
{
    QList<json::object> roles;
    if (const json::array *data = Json::arrayAt(reply, "data"))
        for (const json::value &row : *data)
            if (const json::object *role = row.if_object(); role && !employeeFormTrue(*role, "is_owner"))
                roles.append(*role);
    return roles;
}

bool branchChipSelected(const Draft &draft, qint64 id)
{
    // An empty list stands for the employee's own branch, so that chip alone appears selected.
    // With no branch either, the comparison is false for any id.
    if (draft.branches.isEmpty())
        return draft.branch == id;
    return draft.branches.contains(id);
}

void toggleAllowedBranch(Draft &draft, qint64 id, bool selected)
{
    // Writes the implied branch into the list before changing it. With branch 3 and an empty list,
    // selecting 8 gives 3 and 8; without this step the list would hold 8 alone and chip 3 would go
    // off.
    if (draft.branches.isEmpty() && draft.branch)
        draft.branches.append(*draft.branch);
    if (selected) {
        if (!draft.branches.contains(id))
            draft.branches.append(id);
    } else {
        draft.branches.removeAll(id);
    }
}

void toggleOffDay(Draft &draft, int day, bool selected)
{
    // Selecting a day twice adds it once, and removing an absent day changes nothing.
    if (selected) {
        if (!draft.off.contains(day))
            draft.off.append(day);
    } else {
        draft.off.removeAll(day);
    }
}

} // namespace EmployeeForm
