/*
 * Works out what a staff profile shows from the service's JSON: figure cards, the subtitle,
 * today's punches and the histories a viewer may open. The card builders share small formatters
 * that fix how a missing figure reads, and the shift card takes its sign and tone from the same
 * difference rules that history rows can use. The histories are built as one ordered list of
 * request descriptions, gated first by which id is known and then by permission, and that list is
 * afterwards filtered per tab. Nothing here sends a request or keeps state.
 */
#include "features/staff/data/person_profile_rules.h"

#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/staff/profile/texts.h"

#include <cmath>

namespace PersonProfile {

namespace {

// The bound itself is outside: 0.004 counts as balanced, 0.005 does not. Amounts are doubles, so a
// subtraction can leave a tiny remainder that an exact test against 0 would treat as a difference.
constexpr double kProfileBalancedWithin = 0.005;
constexpr auto kProfileMissing = "-";

// A figure that may be missing: "-" when absent or null.
QString profilePercent(const json::object &object, std::string_view key)
{
    const json::value *value = Json::find(object, key);
    if (!value || value->is_null())
        return QString::fromLatin1(kProfileMissing);
    // The value is taken as a percentage already and is not scaled, so 87.5 means 87.5 percent and
    // 0.875 would read as less than one.
    return Fmt::qty(Fmt::toDouble(*value)) + u'%';
}

// A missing count reads "0", unlike a missing percentage. Numbers are formatted as quantities, and
// a value of another type, such as a string, is shown as its text.
QString profileCount(const json::object &object, std::string_view key)
{
    const json::value *value = Json::find(object, key);
    if (!value || value->is_null())
        return QStringLiteral("0");
    if (value->is_number())
        return Fmt::qty(Fmt::toDouble(*value));
    return Json::text(*value);
}

QString profileMoney(const json::object &object, std::string_view key)
{
    return Fmt::money(Fmt::toDouble(Json::find(object, key)));
}

// Reads a nested pair such as "sales": {"total": 1200, "count": 3}, with the total as the figure
// and the count in the line below. A missing or non-object part becomes an empty map, so the card
// still appears with zero figures.
FigureCard profileTotal(const StaffProfileTexts &texts, const QString &label, const json::object &stats,
                        std::string_view key, Tone tone)
{
    const json::object part = asMapOf(Json::find(stats, key));
    return {label, profileMoney(part, "total"), profileCount(part, "count") + texts.invoices(), tone};
}

// Entries are assigned one by one, so a key given twice would keep its last value.
json::object staffQuery(std::initializer_list<std::pair<std::string_view, json::value>> entries)
{
    json::object query;
    for (const auto &[key, value] : entries)
        query[key] = value;
    return query;
}

} // namespace

// Null pointers and values of another type both give an empty map, which lets callers read nested
// keys without checking. The result is a copy, so it stays valid without the argument, at the cost
// of copying the whole map.
json::object asMapOf(const json::value *value)
{
    return value && value->is_object() ? value->get_object() : json::object();
}

QList<FigureCard> kpiCards(const AppLocalizations &l10n, const json::object &kpis)
{
    const StaffProfileTexts texts(l10n);
    // The target is checked here because having no target differs from a target of 0: the first
    // reads "-", the second as an amount of money.
    const json::value *target = Json::find(kpis, "sales_target");
    return {
        {texts.daysPresent(), profileCount(kpis, "days_present"), std::nullopt, Tone::green},
        {texts.daysLate(), profileCount(kpis, "days_late"), std::nullopt, Tone::amber},
        {texts.daysAbsent(), profileCount(kpis, "days_absent"), std::nullopt, Tone::red},
        {texts.hoursWorked(), profileCount(kpis, "worked_hours"), std::nullopt, Tone::teal},
        {texts.punctuality(), profilePercent(kpis, "punctuality"), std::nullopt, Tone::teal},
        {texts.sales(), profileMoney(kpis, "sales_total"), std::nullopt, Tone::teal},
        {texts.salesTarget(), !target || target->is_null() ? QString::fromLatin1(kProfileMissing) : Fmt::money(Fmt::toDouble(*target)),
         std::nullopt, Tone::teal},
        {texts.targetAchieved(), profilePercent(kpis, "target_progress"), std::nullopt, Tone::green},
    };
}

// The tolerance is tested before the sign, otherwise a remainder of 0.001 would turn amber. So
// 0.004 is green, 20 is amber and -20 is red.
Tone differenceTone(double difference)
{
    if (std::abs(difference) < kProfileBalancedWithin)
        return Tone::green;
    return difference > 0 ? Tone::amber : Tone::red;
}

// Only the plus is added here; zero gets no sign and a negative amount is left to the money
// formatter.
QString signedDifference(double difference)
{
    return (difference > 0 ? QStringLiteral("+") : QString()) + Fmt::money(difference);
}

// Sales, purchases and returns are nested maps with a total and a count, while the other cards
// read flat keys of the same object.
QList<FigureCard> activityCards(const AppLocalizations &l10n, const json::object &stats)
{
    const StaffProfileTexts texts(l10n);
    const double difference = Fmt::toDouble(Json::find(stats, "shift_difference"));
    // Read as an integer for the tone alone; the card's text comes from the same key through
    // profileCount. One wrong PIN is enough for red.
    const qint64 wrongPins = Fmt::toInt(Json::find(stats, "failed_pins"));
    return {
        profileTotal(texts, texts.sales(), stats, "sales", Tone::teal),
        profileTotal(texts, texts.purchases(), stats, "purchases", Tone::teal),
        profileTotal(texts, texts.returns(), stats, "returns", Tone::amber),
        {texts.cancelledInvoices(), profileCount(stats, "cancelled"), std::nullopt, Tone::red},
        {texts.collected(), profileMoney(stats, "collected"), std::nullopt, Tone::green},
        {texts.paidOut(), profileMoney(stats, "paid_out"), std::nullopt, Tone::red},
        {texts.expenses(), profileMoney(stats, "expenses"), std::nullopt, Tone::amber},
        {texts.shifts(), profileCount(stats, "shifts"), texts.shiftDifferences() + QStringLiteral(": ") + signedDifference(difference),
         differenceTone(difference)},
        {texts.loggedActions(), profileCount(stats, "actions"), std::nullopt, Tone::teal},
        {texts.signIns(), profileCount(stats, "logins"), std::nullopt, Tone::teal},
        {texts.wrongPins(), profileCount(stats, "failed_pins"), std::nullopt, wrongPins < 1 ? Tone::green : Tone::red},
    };
}

// Blank parts are never added, so no stray separator appears. A job "Cashier" with a role
// "Supervisor" gives "Cashier • Supervisor", and without a user the job stands alone.
QString subtitle(const AppLocalizations &l10n, const json::object &employee, const std::optional<json::object> &user)
{
    const StaffProfileTexts texts(l10n);
    QStringList parts;
    if (const QString job = Json::text(employee, "job_title").trimmed(); !job.isEmpty())
        parts << job;
    if (user) {
        const json::value *owner = Json::find(*user, "is_owner");
        // Ownership needs a real boolean true; a 1 or the text "true" falls through to the role's
        // name. An owner's role name is not shown as well.
        if (owner && owner->is_bool() && owner->get_bool())
            parts << texts.storeOwner();
        else if (const QString role = Json::text(asMapOf(Json::find(*user, "role")), "name"); !role.isEmpty())
            parts << role;
    }
    return parts.join(QStringLiteral(" • "));
}

// hasRecord separates a day without a record from a record whose punches are still missing, since
// the times are empty in both cases.
Today today(const json::object &employee)
{
    Today out;
    const json::value *record = Json::find(employee, "today");
    if (!record || !record->is_object())
        return out;
    const json::object &day = record->get_object();
    out.hasRecord = true;
    out.status = Json::text(day, "status");
    out.checkIn = Fmt::parse(Json::textOpt(day, "check_in"));
    out.checkOut = Fmt::parse(Json::textOpt(day, "check_out"));
    return out;
}

Tone attendanceTone(const QString &status)
{
    if (status == u"present")
        return Tone::green;
    if (status == u"late")
        return Tone::amber;
    if (status == u"leave" || status == u"off")
        return Tone::blue;
    // Absence and any status not named above, an empty one included, end up red.
    return Tone::red;
}

// The order of the appends is the order in which the histories are offered, and logOf keeps it. A
// person with an employee id but no user id gets at most the work histories, and the reverse holds
// for an account without an employee record.
QList<LogSpec> logSpecs(const AppLocalizations &l10n, const std::function<bool(const QString &)> &can,
                        std::optional<qint64> employeeId, std::optional<qint64> userId)
{
    const StaffProfileTexts texts(l10n);
    // One held key is enough: expenses, for instance, open with either "expenses.manage" or
    // "accounts.view".
    const auto allowed = [&can](std::initializer_list<const char *> keys) {
        for (const char *key : keys)
            if (can(QString::fromLatin1(key)))
                return true;
        return false;
    };
    QList<LogSpec> specs;
    if (employeeId) {
        const qint64 id = *employeeId;
        if (allowed({"attendance.view"}))
            specs.append({QStringLiteral("work"), texts.attendance(), QStringLiteral("/attendance"), staffQuery({{"employee_id", id}}),
                          Row::attendance, true});
        // One permission opens two histories. Payrolls are marked as not dated, so they get no
        // date range, and adjustments carry the employee's id in the path, which is why their
        // query is empty.
        if (allowed({"payroll.manage"})) {
            specs.append({QStringLiteral("work"), texts.payroll(), QStringLiteral("/payrolls"), staffQuery({{"employee_id", id}}),
                          Row::payroll, false});
            specs.append({QStringLiteral("work"), texts.adjustments(), QStringLiteral("/employees/%1/adjustments").arg(id), {},
                          Row::adjustment, true});
        }
    }
    if (userId) {
        const qint64 id = *userId;
        // Four histories read the same path, so the type in the query is what tells them apart.
        const auto invoices = [id](const char *type) {
            return staffQuery({{"user_id", id}, {"all_branches", true}, {"type", type}});
        };
        const QString returns = texts.returns() + u' ';
        if (allowed({"sales.view"}))
            specs.append({QStringLiteral("trade"), texts.sales(), QStringLiteral("/invoices"), invoices("sale"), Row::invoice, true});
        if (allowed({"purchases.view"}))
            specs.append({QStringLiteral("trade"), texts.purchases(), QStringLiteral("/invoices"), invoices("purchase"), Row::invoice, true});
        if (allowed({"sales.view"}))
            specs.append({QStringLiteral("trade"), returns + texts.sales(), QStringLiteral("/invoices"), invoices("sale_return"),
                          Row::invoice, true});
        if (allowed({"purchases.view"}))
            specs.append({QStringLiteral("trade"), returns + texts.purchases(), QStringLiteral("/invoices"),
                          invoices("purchase_return"), Row::invoice, true});
        if (allowed({"inventory.view"}))
            specs.append({QStringLiteral("trade"), texts.stockDocuments(), QStringLiteral("/stock/documents"),
                          staffQuery({{"user_id", id}}), Row::stockDocument, true});
        // Shared by payments, expenses and shifts; the audit histories below build their own
        // queries without all_branches.
        const json::object everywhere = staffQuery({{"user_id", id}, {"all_branches", true}});
        if (allowed({"payments.view"}))
            specs.append({QStringLiteral("money"), texts.payments(), QStringLiteral("/payments"), everywhere, Row::payment, true});
        if (allowed({"expenses.manage", "accounts.view"}))
            specs.append({QStringLiteral("money"), texts.expenses(), QStringLiteral("/expenses"), everywhere, Row::expense, true});
        if (allowed({"accounts.view", "reports.finance"}))
            specs.append({QStringLiteral("money"), texts.shifts(), QStringLiteral("/shifts"), everywhere, Row::shift, true});
        if (allowed({"audit.view"})) {
            specs.append({QStringLiteral("logs"), texts.activityLog(), QStringLiteral("/audit"), staffQuery({{"user_id", id}}),
                          Row::audit, true});
            // The same path as the activity log, narrowed to two actions and matched on "involves"
            // instead of "user_id".
            specs.append({QStringLiteral("logs"), texts.signInLog(), QStringLiteral("/audit"),
                          staffQuery({{"actions", "login,pin_failed"}, {"involves", id}}), Row::audit, true});
        }
    }
    return specs;
}

// Keeps the order of the specs; a tab name that none of them carries gives an empty list.
QList<LogSpec> logOf(const QList<LogSpec> &specs, const QString &log)
{
    QList<LogSpec> out;
    for (const LogSpec &spec : specs)
        if (spec.log == log)
            out.append(spec);
    return out;
}

} // namespace PersonProfile
