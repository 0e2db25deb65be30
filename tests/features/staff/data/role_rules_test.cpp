/*
 * Checks the rules behind the staff roles screen on one fixed server reply, without any widget or
 * network. Each test parses that reply afresh, takes the roles, ids or permission catalogue out of
 * it, and passes them to the RoleRules functions together with a PermissionSet. The set is what
 * the functions share: it holds keys in order, and that order shows up again in the body sent on
 * saving, so several expectations compare whole lists and not just membership.
 */
#include "features/staff/data/role_rules.h"

#include <gtest/gtest.h>

namespace {

using RoleRules::GroupState;
using RoleRules::PermissionGroup;
using RoleRules::PermissionSet;

// The reply holds the awkward cases on purpose: an owner with a short list of its own, a role
// holding a key the catalogue lacks, a role without any permission list, and a catalogue group
// with no items.
json::object rolesReply()
{
    return Json::parseObject(R"({
        "data": [
            {"id": 1, "name": "Owner", "is_owner": true, "permissions": ["sales.view"], "users_count": 1},
            {"id": 3, "name": "Cashier", "permissions": ["sales.view", "old.key", "sales.create"]},
            {"id": 4, "name": "Empty"}
        ],
        "catalogue": [
            {"label": "Sales", "items": [{"key": "sales.view", "label": "View"}, {"key": "sales.create", "label": "Sell"},
                                         {"key": "sales.return", "label": "Return"}]},
            {"label": "Nothing", "items": []},
            {"label": "Stock", "items": [{"key": "inventory.view", "label": "Stock"}]}
        ]})");
}

const PermissionGroup &roleGroup(const QList<PermissionGroup> &groups, int index)
{
    return groups.at(index);
}

} // namespace

TEST(RoleRules, CardCountsGiveTheOwnerTheWholeCatalogue)
{
    const json::object reply = rolesReply();
    const QList<PermissionGroup> catalogue = RoleRules::catalogue(reply);
    const int total = RoleRules::total(catalogue);
    ASSERT_EQ(total, 4);
    const QList<json::object> roles = RoleRules::roles(reply);
    ASSERT_EQ(roles.size(), 3);
    // The three sales keys and one stock key make a total of 4. The owner gets that total although
    // its list names one key; the cashier's 3 is the length of its list, old.key included.
    EXPECT_EQ(RoleRules::grantedCount(roles[0], total), 4) << "the owner's own list is not read";
    EXPECT_EQ(RoleRules::grantedCount(roles[1], total), 3) << "a key the catalogue lacks still counts";
    EXPECT_EQ(RoleRules::grantedCount(roles[2], total), 0);
}

TEST(RoleRules, GroupStatesFollowTheTicks)
{
    const QList<PermissionGroup> catalogue = RoleRules::catalogue(rolesReply());
    PermissionSet perms;
    EXPECT_EQ(RoleRules::groupState(roleGroup(catalogue, 0), perms), GroupState::none);
    perms.add("sales.view");
    EXPECT_EQ(RoleRules::groupState(roleGroup(catalogue, 0), perms), GroupState::some);
    perms.add("sales.create");
    perms.add("sales.return");
    EXPECT_EQ(RoleRules::groupState(roleGroup(catalogue, 0), perms), GroupState::all);
    // No key of an empty group can be missing, so it counts as full whatever the set holds.
    EXPECT_EQ(RoleRules::groupState(roleGroup(catalogue, 1), perms), GroupState::all) << "an empty group is full";
}

TEST(RoleRules, PressingAGroupFillsItOrClearsIt)
{
    const QList<PermissionGroup> catalogue = RoleRules::catalogue(rolesReply());
    PermissionSet perms({"sales.create", "inventory.view"});
    // A partly filled group is completed first: the two missing keys are appended. The second
    // press finds it full and removes its three keys, leaving the key of the other group alone.
    RoleRules::toggleGroup(roleGroup(catalogue, 0), perms);
    EXPECT_EQ(perms.keys(), (QStringList{"sales.create", "inventory.view", "sales.view", "sales.return"}))
        << "missing keys go last, in the group's order";
    RoleRules::toggleGroup(roleGroup(catalogue, 0), perms);
    EXPECT_EQ(perms.keys(), QStringList{"inventory.view"});
    RoleRules::toggleGroup(roleGroup(catalogue, 1), perms);
    EXPECT_EQ(perms.keys(), QStringList{"inventory.view"}) << "an empty group changes nothing";
}

TEST(RoleRules, TheSetKeepsUnknownKeysAndMovesAReAddedKeyLast)
{
    PermissionSet perms = PermissionSet::of(RoleRules::roles(rolesReply()).at(1));
    EXPECT_EQ(perms.keys(), (QStringList{"sales.view", "old.key", "sales.create"}));
    // Removing and adding again moves sales.view behind the others, while setting sales.create,
    // which is already held, leaves it in place.
    perms.set("sales.view", false);
    perms.set("sales.view", true);
    perms.set("sales.create", true);
    const json::object body = RoleRules::saveBody("  Cashier 2 ", "   ", perms);
    EXPECT_EQ(Json::write(body), R"({"name":"Cashier 2","description":"","permissions":["old.key","sales.create","sales.view"]})");
    EXPECT_EQ(Json::write(RoleRules::saveBody("New", "", PermissionSet())), R"({"name":"New","description":"","permissions":[]})");
}

TEST(RoleRules, TheNewRoleIsTheFirstUnknownIdOfTheSecondList)
{
    const QList<qint64> before = RoleRules::roleIds(rolesReply());
    EXPECT_EQ(before, (QList<qint64>{1, 3, 4}));
    // Both 9 and 10 are new; the answer is 9 because it comes first in the list.
    const json::object grown = Json::parseObject(R"({"data": [{"id": 1}, {"id": 9, "name": "A"}, {"id": 3}, {"id": 10}]})");
    const std::optional<json::object> found = RoleRules::newRole(before, grown);
    ASSERT_TRUE(found);
    EXPECT_EQ(Json::text(*found, "name"), "A");
    EXPECT_FALSE(RoleRules::newRole(before, rolesReply())) << "no new id: none";
}
