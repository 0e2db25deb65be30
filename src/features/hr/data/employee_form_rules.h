#pragma once

#include "core/utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Session;

// What the employee form holds and sends, kept apart from its widgets so the fields of a save
// are checked as a table.
namespace EmployeeForm {

// The text fields, in the order they are sent.
QStringList textKeys();

struct Draft
{
    json::object e;
    std::optional<json::object> existingLogin;
    std::optional<qint64> roleId;
    QHash<QString, QString> c;
    QString start, end;
    QString email, password;
    QString salaryType;
    QList<int> off;
    std::optional<qint64> branch;
    bool active = true;
    bool login = false;
    QList<qint64> branches;
};

// A new employee when `employee` is none; the branch falls back to the user's current one.
Draft start(const std::optional<json::object> &employee, bool loginDefault, const Session &session);

bool hasId(const Draft &draft);
bool ownersLogin(const Draft &draft);
// The sign-in account may be managed here: never the owner's, never without users.manage.
bool canLogin(const Draft &draft, const Session &session);
// The multipart fields of a save, in the order the service reads them.
json::object fields(const Draft &draft, bool canLogin);
// "/employees" for a new employee, "/employees/<id>" otherwise.
QString savePath(const Draft &draft);

// The roles a login may be given: the owner's roles are never handed out here.
QList<json::object> offeredRoles(const json::object &reply);

// An allowed-branch chip is shown selected when its id is allowed, or, with nothing chosen
// yet, when it is the main branch.
bool branchChipSelected(const Draft &draft, qint64 id);
void toggleAllowedBranch(Draft &draft, qint64 id, bool selected);
void toggleOffDay(Draft &draft, int day, bool selected);

} // namespace EmployeeForm
