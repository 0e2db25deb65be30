/*
 * Turns the JSON rows of the HR service into texts, times and flags for display, and turns user
 * input into request bodies. Instants are read through one parser into local time and written back
 * through one UTC formatter, so the time-of-day rules work in local time while requests carry UTC.
 * A manual punch runs from a suggested time, through a date-time built on today's date and a check
 * of its limits, to the body. Nothing here keeps state: an unreadable or missing value comes back
 * as none, and callers must test for it before using it.
 */
#include "features/hr/data/hr_rules.h"

#include "core/auth/session.h"
#include "core/utils/fmt.h"
#include "features/hr/texts.h"

#include <QTimeZone>

namespace {

const QString kHrDot = QStringLiteral(" \u2022 ");
const QString kHrDash = QStringLiteral("\u2014");
// Names are not unique; one page of namesakes is more than any shop employs.
constexpr int kEmployeeQueryPage = 100;

// Missing, empty and unreadable text all give none, so callers need only one test. The result is
// in local time, which lets them take its hour and minute directly.
std::optional<QDateTime> hrInstant(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(*text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

// A punch's stamp in one form: the same instant written two ways reads as one punch.
QString kioskStamp(const json::object &today, std::string_view key)
{
    const std::optional<QString> text = Json::textOpt(today, key);
    if (!text)
        return {};
    // Going through UTC makes the form independent of the offset that was sent: 09:00:00Z and
    // 11:00:00+02:00 both become 09:00:00.000Z on the same day.
    if (const std::optional<QDateTime> at = hrInstant(text))
        return at->toUTC().toString(Qt::ISODateWithMs);
    // A stamp that cannot be parsed still stands for a punch, so its trimmed text is kept and
    // compared as it is instead of being dropped.
    return text->trimmed();
}

} // namespace

namespace HrLabels {

// The last return catches unknown statuses, as it does in statusTone(). A new status has to be
// added to both, or its text and colour will disagree.
QString attendanceLabel(const AppLocalizations &l10n, const QString &status)
{
    const HrTexts texts(l10n);
    if (status == u"present")
        return texts.present();
    if (status == u"late")
        return texts.late();
    if (status == u"leave")
        return texts.leave();
    if (status == u"off")
        return texts.dayOff();
    return texts.absent();
}

Tone statusTone(const QString &status)
{
    if (status == u"present")
        return Tone::green;
    if (status == u"late")
        return Tone::amber;
    if (status == u"leave" || status == u"off")
        return Tone::blue;
    return Tone::red;
}

QStringList weekDays(const AppLocalizations &l10n)
{
    const HrTexts t(l10n);
    return {t.sun(), t.mon(), t.tue(), t.wed(), t.thu(), t.fri(), t.sat()};
}

QString adjustmentLabel(const AppLocalizations &l10n, const QString &type)
{
    const HrTexts texts(l10n);
    if (type == u"bonus")
        return texts.bonus();
    if (type == u"advance")
        return texts.advance();
    return texts.deduction();
}

QStringList statuses()
{
    return {QStringLiteral("present"), QStringLiteral("late"), QStringLiteral("absent"), QStringLiteral("leave"),
            QStringLiteral("off")};
}

QStringList adjustmentTypes()
{
    return {QStringLiteral("bonus"), QStringLiteral("deduction"), QStringLiteral("advance")};
}

} // namespace HrLabels

namespace PunchRules {

// No record today, no check-in and an unreadable one all end as none, which error() takes as
// having no lower limit for a check-out.
std::optional<QDateTime> checkInOf(const json::object &employee)
{
    const json::object *today = Json::objectAt(employee, "today");
    if (!today)
        return std::nullopt;
    return hrInstant(Json::text(*today, "check_in"));
}

// Parts after the second are ignored, so "9:30:15" gives 09:30. "ab:30" gives 00:30 and "25:10"
// gives 00:00, while "25" alone gives none.
std::optional<QTime> expectedTime(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    int hour = parts.at(0).toInt(&hourOk);
    int minute = parts.at(1).toInt(&minuteOk);
    hour = hourOk ? hour : 0;
    minute = minuteOk ? minute : 0;
    // Out-of-range parts cannot be a time of day; they are read as the start of the day.
    const QTime time(hour, minute);
    return time.isValid() ? time : QTime(0, 0);
}

// With a shift at 09:00, 10:15 gives 09:00 and 08:40 gives 08:40. Offering the shift time before
// it is reached would start the user on a time that error() refuses as notYet.
QTime sane(const std::optional<QTime> &expected, const QTime &now)
{
    const QTime current(now.hour(), now.minute());
    if (!expected)
        return current;
    const int nowMinutes = now.hour() * 60 + now.minute();
    const int expectedMinutes = expected->hour() * 60 + expected->minute();
    return nowMinutes >= expectedMinutes ? *expected : current;
}

// Seconds are dropped, so picking the current minute is never in the future: at 10:15:40 the
// choice 10:15 becomes 10:15:00. Keeping the zone of `now` makes the two comparable as wall-clock
// times.
QDateTime picked(const QDateTime &now, const QTime &time)
{
    return QDateTime(now.date(), QTime(time.hour(), time.minute()), now.timeZone());
}

std::optional<PunchError> error(const QDateTime &picked, const QDateTime &now, bool checkingIn,
                                const std::optional<QDateTime> &checkIn)
{
    // The future test comes first and applies to both directions; the check-in limit matters only
    // for a check-out. Both comparisons are strict, so a time equal to its limit passes.
    if (picked > now)
        return PunchError::notYet;
    if (!checkingIn && checkIn && picked < *checkIn)
        return PunchError::beforeCheckIn;
    return std::nullopt;
}

QString utcText(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

json::object body(const std::optional<QDateTime> &at)
{
    json::object out;
    if (at)
        out["at"] = Json::jval(utcText(*at));
    return out;
}

json::object adjustmentBody(const QString &type, double amount, const std::optional<QDate> &date,
                            const QString &reason, const std::optional<qint64> &cashAccountId)
{
    json::object out;
    out["type"] = Json::jval(type);
    out["amount"] = amount;
    if (date)
        out["date"] = Json::jval(Fmt::apiDate(*date));
    if (!reason.isEmpty())
        out["reason"] = Json::jval(reason);
    // An advance always carries the account key, with an explicit null when no account was chosen.
    // Bonuses and deductions leave the key out.
    if (type == u"advance")
        out["account_id"] = cashAccountId ? json::value(*cashAccountId) : json::value(nullptr);
    return out;
}

} // namespace PunchRules

namespace EmployeeRows {

RolesCell rolesCell(const AppLocalizations &l10n, const json::object &employee)
{
    const json::object *login = Json::objectAt(employee, "login");
    if (!login)
        return {kHrDash, true, false};
    const HrTexts texts(l10n);
    RolesCell cell;
    // The owner flag wins over the role, so an owner's login shows the owner text even when it
    // also carries a role.
    if (Json::flag(*login, "is_owner"))
        cell.text = texts.storeOwner();
    else if (const json::object *role = Json::objectAt(*login, "role"))
        cell.text = Json::text(*role, "name");
    cell.inactive = !Json::flag(*login, "is_active");
    if (cell.inactive)
        cell.text += kHrDot + texts.inactive();
    return cell;
}

TodayCell todayCell(const AppLocalizations &l10n, const json::object &employee)
{
    const json::object *today = Json::objectAt(employee, "today");
    // No record gives the absent text without a tone, whereas a record with status "absent" gives
    // the same text in red. The empty tone is what tells the two apart.
    if (!today)
        return {HrTexts(l10n).absent(), std::nullopt};
    const QString status = Json::text(*today, "status");
    return {HrLabels::attendanceLabel(l10n, status), HrLabels::statusTone(status)};
}

PunchState punchState(const json::object &employee)
{
    const json::object *today = Json::objectAt(employee, "today");
    if (!today)
        return {};
    const json::value *in = Json::find(*today, "check_in");
    const json::value *out = Json::find(*today, "check_out");
    PunchState state;
    state.checkedIn = in && !in->is_null();
    // A check-out counts only together with a check-in, so `done` implies `checkedIn`. A key that
    // is missing and one that is null are treated alike.
    state.done = state.checkedIn && out && !out->is_null();
    return state;
}

} // namespace EmployeeRows

namespace HrAccess {

QList<Tab> tabsFor(const Session &session)
{
    QList<Tab> tabs;
    // Either permission opens this tab, so someone who may only record attendance still reaches
    // the employee list. The order of these tests is the order of the tabs.
    if (session.canAny({QStringLiteral("employees.view"), QStringLiteral("attendance.record")}))
        tabs << Tab::employees;
    if (session.can(QStringLiteral("attendance.view")))
        tabs << Tab::attendance;
    if (session.can(QStringLiteral("payroll.manage")))
        tabs << Tab::payroll;
    return tabs;
}

bool canUseKiosk(const Session &session)
{
    return session.can(QStringLiteral("attendance.record"));
}

bool canManageEmployees(const Session &session)
{
    return session.can(QStringLiteral("employees.manage"));
}

bool canRecordAttendance(const Session &session)
{
    return session.can(QStringLiteral("attendance.record"));
}

} // namespace HrAccess

namespace AttendanceRules {

bool worked(const QString &status)
{
    return status == u"present" || status == u"late";
}

std::optional<QTime> timeOf(const std::optional<QString> &text)
{
    const std::optional<QDateTime> instant = hrInstant(text);
    if (!instant)
        return std::nullopt;
    return QTime(instant->time().hour(), instant->time().minute());
}

// The day and time are joined as local time and then converted, so 09:00 at UTC+2 is sent as
// 07:00Z. Only the first ten characters of the record's date are read, which also accepts a full
// stamp.
std::optional<QString> at(const QString &recordDate, const QTime &time)
{
    const QDate day = QDate::fromString(recordDate.left(10), Qt::ISODate);
    if (recordDate.size() < 10 || !day.isValid())
        return std::nullopt;
    return PunchRules::utcText(QDateTime(day, QTime(time.hour(), time.minute())));
}

std::optional<qint64> employeeId(const json::object &record)
{
    if (const json::object *employee = Json::objectAt(record, "employee"))
        if (const std::optional<qint64> id = Json::intOpt(*employee, "id"))
            return id;
    return Json::intOpt(record, "employee_id");
}

// Works on whole minutes of the day. A missing side cannot conflict, so a record with only a
// check-in passes.
bool outNotAfterIn(const std::optional<QTime> &in, const std::optional<QTime> &out)
{
    if (!in || !out)
        return false;
    return out->hour() * 60 + out->minute() <= in->hour() * 60 + in->minute();
}

// Blank text and "5.5" both give none, and body() then leaves late_minutes out instead of sending
// a zero.
std::optional<qint64> lateMinutes(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<json::object> body(const json::object &record, const QString &status, const std::optional<QTime> &in,
                                 const std::optional<QTime> &out, const QString &lateText)
{
    const QString date = Json::text(record, "date");
    // This is the same day test that at() makes. Passing it here is what allows the results of
    // at() to be dereferenced below without a check, so the two must stay in step.
    if (date.size() < 10 || !QDate::fromString(date.left(10), Qt::ISODate).isValid())
        return std::nullopt;
    json::object body;
    body["date"] = Json::jval(date.left(10));
    body["status"] = Json::jval(status);
    // For absent, leave and off the times and lateness are dropped even when they are filled in.
    if (!worked(status))
        return body;
    if (in)
        body["check_in"] = Json::jval(*at(date, *in));
    if (out)
        body["check_out"] = Json::jval(*at(date, *out));
    if (const std::optional<qint64> late = lateMinutes(lateText))
        body["late_minutes"] = *late;
    return body;
}

QString subtitle(const AppLocalizations &l10n, const json::object &record, bool showName)
{
    const HrTexts texts(l10n);
    QString out;
    if (showName)
        out += Fmt::date(Json::textOpt(record, "date")) + kHrDot;
    const auto timeText = [&record](std::string_view key) {
        const std::optional<QDateTime> instant = hrInstant(Json::textOpt(record, key));
        return instant ? Fmt::time(*instant) : kHrDash;
    };
    out += texts.checkIn() + QLatin1Char(' ') + timeText("check_in") + kHrDot + texts.checkOut() + QLatin1Char(' ')
           + timeText("check_out");
    const json::value *late = Json::find(record, "late_minutes");
    const qint64 minutes = late ? Fmt::toInt(*late) : 0;
    if (minutes > 0)
        out += kHrDot + texts.late() + QLatin1Char(' ') + QString::number(minutes);
    return out;
}

} // namespace AttendanceRules

namespace KioskRules {

// Cuts at the first dot, so "abc.def.1" gives "abc"; a badge without a dot is returned whole.
QString badgeUuid(const QString &badge)
{
    const qsizetype dot = badge.indexOf(QLatin1Char('.'));
    return dot < 0 ? badge : badge.left(dot);
}

// The instant is always written into the body, unlike in PunchRules::body(), where leaving it out
// means now.
json::object offlinePayload(qint64 employeeId, const QDateTime &at)
{
    json::object out;
    out["employee_id"] = employeeId;
    out["method"] = "qr";
    out["at"] = Json::jval(PunchRules::utcText(at));
    return out;
}

json::object employeeQuery(const QString &name)
{
    json::object query;
    query["search"] = Json::jval(name);
    query["per_page"] = kEmployeeQueryPage;
    return query;
}

std::optional<Day> dayOf(const json::object &employees, qint64 employeeId)
{
    const json::array *rows = Json::arrayAt(employees, "data");
    if (!rows)
        return std::nullopt;
    for (const json::value &row : *rows) {
        const json::object *employee = row.if_object();
        // A row without a readable id gives none, which never equals the wanted id, so it is
        // skipped like any other employee.
        if (!employee || Json::intOpt(*employee, "id") != employeeId)
            continue;
        const json::object *today = Json::objectAt(*employee, "today");
        // Found but without a record is an empty day, not none. A punch that appears later then
        // differs from it and counts as new.
        if (!today)
            return Day{};
        return Day{kioskStamp(*today, "check_in"), kioskStamp(*today, "check_out")};
    }
    return std::nullopt;
}

// From 09:00 with no check-out to 09:00 with 17:00 is a new punch. A stamp that has become empty
// is not one, hence the emptiness tests before the comparisons.
bool punchedSince(const Day &before, const Day &after)
{
    return (!after.checkIn.isEmpty() && after.checkIn != before.checkIn)
        || (!after.checkOut.isEmpty() && after.checkOut != before.checkOut);
}

} // namespace KioskRules
