/*
 * Reads roles and the permission catalogue out of a service reply and applies the role editor's
 * rules to them. An edit starts from a role's keys in a PermissionSet, changes them singly or by
 * group, and ends in the JSON body to save. The set keeps the order of its keys, so every change
 * goes through its add and remove. After a creation, the ids noted beforehand are compared with a
 * fresh reply to find the new role.
 */
#include "features/staff/data/role_rules.h"

namespace {

constexpr std::string_view kRoleData = "data";
constexpr std::string_view kRoleCatalogue = "catalogue";
constexpr std::string_view kRolePermissions = "permissions";

} // namespace

namespace RoleRules {

QStringList PermissionGroup::keys() const
{
    QStringList out;
    for (const Permission &item : items)
        out << item.key;
    return out;
}

// A reply without a catalogue gives an empty list, and entries that are not objects are skipped
// instead of ending the read.
QList<PermissionGroup> catalogue(const json::object &reply)
{
    QList<PermissionGroup> groups;
    const json::array *list = Json::arrayAt(reply, kRoleCatalogue);
    if (!list)
        return groups;
    for (const json::value &entry : *list) {
        const json::object *group = entry.if_object();
        if (!group)
            continue;
        PermissionGroup out{Json::text(*group, "label"), {}};
        if (const json::array *items = Json::arrayAt(*group, "items")) {
            for (const json::value &item : *items)
                if (const json::object *permission = item.if_object())
                    out.items.append({Json::text(*permission, "key"), Json::text(*permission, "label")});
        }
        groups.append(std::move(out));
    }
    return groups;
}

// The roles are copied out, so the list stays usable after the reply is gone.
QList<json::object> roles(const json::object &reply)
{
    QList<json::object> out;
    if (const json::array *list = Json::arrayAt(reply, kRoleData))
        for (const json::value &entry : *list)
            if (const json::object *role = entry.if_object())
                out.append(*role);
    return out;
}

int total(const QList<PermissionGroup> &groups)
{
    int sum = 0;
    for (const PermissionGroup &group : groups)
        sum += int(group.items.size());
    return sum;
}

bool isOwner(const json::object &role)
{
    return Json::flag(role, "is_owner");
}

// An owner with an empty list and a total of 42 counts 42; another role with five listed keys
// counts 5, whatever the total.
int grantedCount(const json::object &role, int total)
{
    if (isOwner(role))
        return total;
    const json::array *keys = Json::arrayAt(role, kRolePermissions);
    return keys ? int(keys->size()) : 0;
}

// Going through add drops repeated keys and keeps the first place of each.
PermissionSet::PermissionSet(const QStringList &keys)
{
    for (const QString &key : keys)
        add(key);
}

PermissionSet PermissionSet::of(const json::object &role)
{
    QStringList keys;
    if (const json::array *list = Json::arrayAt(role, kRolePermissions))
        for (const json::value &key : *list)
            keys << Json::text(key);
    return PermissionSet(keys);
}

void PermissionSet::add(const QString &key)
{
    // Adding a held key must leave its place alone. Filling a group of a, b, c when a and c are
    // held relies on this and gives a, c, b.
    if (!m_keys.contains(key))
        m_keys.append(key);
}

void PermissionSet::remove(const QString &key)
{
    m_keys.removeAll(key);
}

void PermissionSet::set(const QString &key, bool on)
{
    on ? add(key) : remove(key);
}

GroupState groupState(const PermissionGroup &group, const PermissionSet &perms)
{
    qsizetype held = 0;
    for (const Permission &item : group.items)
        held += perms.contains(item.key) ? 1 : 0;
    // Tested before the zero case, so that an empty group, with 0 held of 0, comes out as all. Two
    // held of three gives some.
    if (held == group.items.size())
        return GroupState::all;
    return held == 0 ? GroupState::none : GroupState::some;
}

void toggleGroup(const PermissionGroup &group, PermissionSet &perms)
{
    // Decided once before the loop, because each change below alters the group's state and a later
    // look could reverse the direction halfway.
    const bool clear = groupState(group, perms) == GroupState::all;
    for (const Permission &item : group.items)
        perms.set(item.key, !clear);
}

// Sends the keys in the set's order. A key that came with the role but is in no catalogue group is
// sent back too, since group toggles never touch it.
json::object saveBody(const QString &name, const QString &description, const PermissionSet &perms)
{
    json::array keys;
    for (const QString &key : perms.keys())
        keys.push_back(Json::jval(key));
    json::object body;
    body["name"] = Json::jval(name.trimmed());
    body["description"] = Json::jval(description.trimmed());
    body[kRolePermissions] = std::move(keys);
    return body;
}

// Roles without a readable id are left out. Take this list before creating a role, as newRole
// compares against it.
QList<qint64> roleIds(const json::object &reply)
{
    QList<qint64> ids;
    for (const json::object &role : roles(reply))
        if (const std::optional<qint64> id = Json::intOpt(role, "id"))
            ids << *id;
    return ids;
}

// With ids 1 and 2 before and roles 1, 2 and 5 after, role 5 is returned. If nothing new is found
// the result is nullopt, which the caller has to handle.
std::optional<json::object> newRole(const QList<qint64> &before, const json::object &after)
{
    for (const json::object &role : roles(after)) {
        const std::optional<qint64> id = Json::intOpt(role, "id");
        if (id && !before.contains(*id))
            return role;
    }
    return std::nullopt;
}

} // namespace RoleRules
