#pragma once

#include "fake_server.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace FakeApi {

// Employees, their punches and attendance records, and the roles with the permission catalogue.
namespace AttendanceControl {

struct Outcome
{
    std::optional<json::object> record; // the day's record after the punch
    int status = 422;
    QString refusal;                    // in English; the route answers it in the request's words
    QString direction;                  // "in" or "out"
};

// One punch of an employee at `at` (local time): a check-in on a day without one, else the
// check-out; a third punch, a future time or a check-out before the check-in is refused.
Outcome punch(State &state, qint64 employeeId, const QDateTime &at);

// The day's record of an employee; none when there is none.
const json::object *recordOf(const State &state, qint64 employeeId, const QDate &day);

} // namespace AttendanceControl

namespace EmployeeControl {

// An employee as the list shows it: its sign-in account as `login` (no `user_id`) and `today`.
json::object view(const State &state, const json::object &employee, const QDate &today);

} // namespace EmployeeControl

} // namespace FakeApi
