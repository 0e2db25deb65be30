#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

class AppLocalizations;
class Session;

// The HR vocabulary (statuses, week days, adjustment types) and the rules of punches,
// attendance corrections and the kiosk, without widgets so they are checked as tables.
namespace HrLabels {

enum class Tone { green, amber, blue, red };

// Any status the table does not know reads as absent, in red.
QString attendanceLabel(const AppLocalizations &l10n, const QString &status);
Tone statusTone(const QString &status);
// Sunday first.
QStringList weekDays(const AppLocalizations &l10n);
// Every type other than "bonus" and "advance" reads as a deduction.
QString adjustmentLabel(const AppLocalizations &l10n, const QString &type);

// The statuses in the order of the editor's chips and the adjustment types in button order.
QStringList statuses();
QStringList adjustmentTypes();

} // namespace HrLabels

namespace PunchRules {

// Today's check-in of an employee row, in local time; none when there is no readable one.
std::optional<QDateTime> checkInOf(const json::object &employee);
// "HH:MM": fewer than two parts is no time; a part that is no integer counts as 0.
std::optional<QTime> expectedTime(const QString &text);
// The time "Another time" starts at: the shift time, unless it still lies ahead.
QTime sane(const std::optional<QTime> &expected, const QTime &now);
// Today (of `now`) at the chosen hour and minute.
QDateTime picked(const QDateTime &now, const QTime &time);

enum class PunchError { notYet, beforeCheckIn };
std::optional<PunchError> error(const QDateTime &picked, const QDateTime &now, bool checkingIn,
                                const std::optional<QDateTime> &checkIn);

// {} for "now", else {"at": the instant in UTC}.
json::object body(const std::optional<QDateTime> &at);
QString utcText(const QDateTime &at);

json::object adjustmentBody(const QString &type, double amount, const std::optional<QDate> &date,
                            const QString &reason, const std::optional<qint64> &cashAccountId);

} // namespace PunchRules

// What the employees table shows of a row.
namespace EmployeeRows {

struct RolesCell
{
    QString text;      // "—" when there is no login
    bool none = false; // no login: grey dash
    bool inactive = false;
};
RolesCell rolesCell(const AppLocalizations &l10n, const json::object &employee);

struct TodayCell
{
    QString text;
    std::optional<HrLabels::Tone> tone; // none: grey (no record today)
};
TodayCell todayCell(const AppLocalizations &l10n, const json::object &employee);

struct PunchState
{
    bool checkedIn = false;
    bool done = false;
};
PunchState punchState(const json::object &employee);

} // namespace EmployeeRows

namespace HrAccess {

enum class Tab { employees, attendance, payroll };
QList<Tab> tabsFor(const Session &session);
bool canUseKiosk(const Session &session);
bool canManageEmployees(const Session &session);
bool canRecordAttendance(const Session &session);

} // namespace HrAccess

namespace AttendanceRules {

bool worked(const QString &status);
// An instant text as a local time of day; none when missing or unreadable.
std::optional<QTime> timeOf(const std::optional<QString> &text);
// The record's day at that time of day, in UTC; none when the day is not readable.
std::optional<QString> at(const QString &recordDate, const QTime &time);
// employee.id, else employee_id.
std::optional<qint64> employeeId(const json::object &record);
// Equal times count as out before in.
bool outNotAfterIn(const std::optional<QTime> &in, const std::optional<QTime> &out);
std::optional<qint64> lateMinutes(const QString &text);

// The editor's body; none when the record's day cannot be read (the save then fails).
std::optional<json::object> body(const json::object &record, const QString &status, const std::optional<QTime> &in,
                                 const std::optional<QTime> &out, const QString &lateText);

// The tile's subtitle: the date when the name is the title, then the times and any lateness.
QString subtitle(const AppLocalizations &l10n, const json::object &record, bool showName);

} // namespace AttendanceRules

namespace KioskRules {

// A badge is the employee's uuid, then "." and whatever the server adds.
QString badgeUuid(const QString &badge);
json::object offlinePayload(qint64 employeeId, const QDateTime &at);

// An employee's day at the service as its employee list shows it: today's check-in and
// check-out stamps, each empty while there is none.
struct Day
{
    QString checkIn;
    QString checkOut;

    bool operator==(const Day &) const = default;
};

// The query that lists the employee whose name this is, with today's attendance.
json::object employeeQuery(const QString &name);
// The employee's day in the service's employee list; none when the list does not hold the
// employee. A stamp that reads as an instant is held in one form, so the same punch read twice
// compares equal however the service wrote it.
std::optional<Day> dayOf(const json::object &employees, qint64 employeeId);
// Whether the day read after a scan whose answer was lost holds a punch that the day read
// before the scan was sent did not: that punch is the scan's. One already there before, however
// close to the scan, is an earlier scan's.
bool punchedSince(const Day &before, const Day &after);

} // namespace KioskRules
