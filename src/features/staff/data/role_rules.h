#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Roles as the service sends them with their permission catalogue, and the editor's rules over
// them. The client keeps no list of permission keys of its own: everything comes from the reply.
namespace RoleRules {

struct Permission
{
    QString key;
    QString label;
};

struct PermissionGroup
{
    QString label;
    QList<Permission> items;

    QStringList keys() const;
};

// The catalogue of a GET /roles reply, in its order; a group without items is kept (empty).
QList<PermissionGroup> catalogue(const json::object &reply);
QList<json::object> roles(const json::object &reply);
int total(const QList<PermissionGroup> &groups);

// The count on a role's card: the owner holds every permission whatever its list says.
int grantedCount(const json::object &role, int total);
bool isOwner(const json::object &role);

// Keys in the order they were granted: the role's own order first, then each key as it is
// ticked. A key removed and ticked again goes to the end, as the service stores the list as sent.
class PermissionSet
{
public:
    PermissionSet() = default;
    explicit PermissionSet(const QStringList &keys);
    static PermissionSet of(const json::object &role);

    bool contains(const QString &key) const { return m_keys.contains(key); }
    void add(const QString &key);
    void remove(const QString &key);
    void set(const QString &key, bool on);
    const QStringList &keys() const { return m_keys; }

private:
    QStringList m_keys;
};

enum class GroupState { none, some, all };

// A group without items counts as all ticked: there is nothing left to tick.
GroupState groupState(const PermissionGroup &group, const PermissionSet &perms);
// Pressing the group row: a fully ticked group is cleared, any other gets its missing keys.
void toggleGroup(const PermissionGroup &group, PermissionSet &perms);

// POST or PUT body: trimmed name and description (empty text when blank), then the keys.
json::object saveBody(const QString &name, const QString &description, const PermissionSet &perms);

QList<qint64> roleIds(const json::object &reply);
// The role `createRole` reports: the first of the second list whose id the first list lacked.
std::optional<json::object> newRole(const QList<qint64> &before, const json::object &after);

} // namespace RoleRules
