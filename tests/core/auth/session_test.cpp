/*
 * Checks how a Session answers questions from the JSON map it wraps: which branch, warehouse and
 * cash account apply, what the user may do, and which ids and flags count as valid. Sessions are
 * built from JSON text, so odd forms such as 3.9, 4.0 or "true" in quotes go through the real
 * parser. Most readers fall back to an empty value when a member is missing, while the token and
 * the store id throw.
 */
#include "core/auth/session.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

Session sessionOf(const char *text)
{
    return Session(Json::parseObject(QByteArray(text)));
}

} // namespace

TEST(Session, BranchPrecedence)
{
    struct Case { const char *map; std::optional<qint64> branch; std::optional<qint64> firstBranch; };
    // The current branch wins over the user's default (4 over 2), and the default wins over list
    // order (2, although 4 comes first). With neither, branchId() is empty but branch() still
    // gives the first listed one, 7. A fractional 3.9 is cut to 3.
    const Case cases[] = {
        {R"({"current_branch_id":4,"user":{"default_branch_id":2},"branches":[{"id":2},{"id":4}]})", 4, 4},
        {R"({"user":{"default_branch_id":2},"branches":[{"id":4},{"id":2}]})", 2, 2},
        {R"({"user":{},"branches":[{"id":7},{"id":2}]})", std::nullopt, 7},
        {R"({"current_branch_id":3.9,"branches":[]})", 3, std::nullopt},
    };
    for (const Case &c : cases) {
        const Session s = sessionOf(c.map);
        EXPECT_EQ(s.branchId(), c.branch) << c.map;
        const auto b = s.branch();
        EXPECT_EQ(b ? Session::idOf(Json::find(*b, "id")) : std::nullopt, c.firstBranch) << c.map;
    }
    // Without a known branch the list is empty; it does not fall back to all warehouses.
    EXPECT_TRUE(sessionOf(R"({"warehouses":[{"id":1,"branch_id":1}]})").branchWarehouses().isEmpty());
}

TEST(Session, DefaultWarehouseAndCashAccount)
{
    // Warehouse 10 is marked as default but belongs to branch 2, so it must not be chosen for
    // branch 4. Warehouse 12 does belong, since 4.0 reads as 4.
    const Session s = sessionOf(R"({"current_branch_id":4,
        "warehouses":[{"id":10,"branch_id":2,"is_default":true},{"id":11,"branch_id":4},
                      {"id":12,"branch_id":4.0,"is_default":"true"},{"id":13,"branch_id":4,"is_default":true}],
        "cash_accounts":[{"id":20,"branch_id":2},{"id":21},{"id":22,"branch_id":4}]})");
    EXPECT_EQ(s.branchWarehouseIds(), (QList<qint64>{11, 12, 13}));
    EXPECT_EQ(s.defaultWarehouseId(), 13); // "true" as text is not a default mark
    // Account 21 names no branch and so counts for every branch; account 20 belongs to another
    // one.
    EXPECT_EQ(s.branchCashAccounts().size(), 2);
    // The branch's own account wins over the shared 21, although 21 comes first in the list.
    EXPECT_EQ(s.defaultCashAccountId(), 22);

    // With no default mark the first warehouse of the branch is taken, and with no account of its
    // own the branch uses the shared one.
    const Session noDefault = sessionOf(R"({"current_branch_id":4,
        "warehouses":[{"id":11,"branch_id":4},{"id":12,"branch_id":4}],"cash_accounts":[{"id":21}]})");
    EXPECT_EQ(noDefault.defaultWarehouseId(), 11);
    EXPECT_EQ(noDefault.defaultCashAccountId(), 21);
    EXPECT_EQ(sessionOf("{}").defaultCashAccountId(), std::nullopt);
}

TEST(Session, PermissionsHaveNoOwnerBypass)
{
    const Session owner = sessionOf(R"({"user":{"is_owner":true}})");
    EXPECT_TRUE(owner.isOwner());
    EXPECT_FALSE(owner.can(QStringLiteral("sales.create")));
    EXPECT_FALSE(owner.canAny({QStringLiteral("sales.create")}));

    // The number 1 does not make an owner; only a JSON true does.
    const Session cashier = sessionOf(R"({"user":{"is_owner":1},"permissions":["sales.create","sales.view"]})");
    EXPECT_FALSE(cashier.isOwner());
    EXPECT_TRUE(cashier.can(QStringLiteral("sales.view")));
    // Names are compared whole, so a prefix grants nothing.
    EXPECT_FALSE(cashier.can(QStringLiteral("sales")));
    EXPECT_TRUE(cashier.canAny({QStringLiteral("reports.sales"), QStringLiteral("sales.create")}));
    EXPECT_FALSE(cashier.canAny({}));
}

TEST(Session, SettingFlags)
{
    const Session s = sessionOf(R"({"tenant":{"settings":
        {"a":false,"b":0,"c":"0","d":"false","e":"no","f":true,"g":null,"h":1,"i":""}}})");
    // Only false, 0, "0" and "false" switch a flag off. Null, an empty text and a missing member
    // leave it on.
    for (const char *off : {"a", "b", "c", "d"})
        EXPECT_FALSE(s.flag(off)) << off;
    for (const char *on : {"e", "f", "g", "h", "i", "missing"})
        EXPECT_TRUE(s.flag(on)) << on;
}

TEST(Session, MergeReplacesTopLevelMembersWhole)
{
    const Session s = sessionOf(R"({"token":"t","tenant":{"id":1,"name":"A","settings":{"x":1}},"user":{"name":"U"}})");
    // The merge is shallow: the new tenant has just an id, so the old name and settings go with
    // the old object, while the untouched user stays.
    const Session merged = s.merge(Json::parseObject(R"({"tenant":{"id":2},"current_branch_id":5})"));
    EXPECT_EQ(merged.tenantId(), 2);
    EXPECT_TRUE(merged.settings().empty());
    EXPECT_EQ(merged.storeName(), QString());
    EXPECT_EQ(merged.userName(), QStringLiteral("U"));
    EXPECT_EQ(merged.branchId(), 5);
    EXPECT_EQ(s.tenantId(), 1); // the original stays as it was
    // A replaced member keeps its place and a new one goes to the end.
    EXPECT_EQ(Json::write(merged.data()),
              R"({"token":"t","tenant":{"id":2},"user":{"name":"U"},"current_branch_id":5})");
}

TEST(Session, MissingMembers)
{
    const Session empty;
    EXPECT_THROW(empty.token(), Session::MissingMember);
    EXPECT_THROW(empty.tenantId(), Session::MissingMember);
    EXPECT_TRUE(empty.settings().empty());
    EXPECT_TRUE(empty.branches().isEmpty());
    EXPECT_EQ(empty.branch(), std::nullopt);
    // A member of the wrong type reads as an empty object and does not throw.
    EXPECT_TRUE(sessionOf(R"({"tenant":[1,2],"user":"x"})").tenant().empty());
}

// Ids come as the service writes them; one beyond the 64-bit range names nothing and must not be
// squeezed into some other id (or into the store id that decides whose data the device keeps).
TEST(Session, IdsAreReadWholeAndRefusedBeyondTheRange)
{
    struct Case { const char *json; std::optional<qint64> id; };
    // Fractions are cut toward zero, so -3.5 gives -3 and not -4. 9007199254740993 is 2^53 + 1,
    // which a detour through double would turn into ...992. 9223372036854775808 is one above the
    // largest signed value and must be refused, not wrapped to a negative id.
    const Case cases[] = {
        {"7", 7},
        {"7.9", 7},
        {"-3.5", -3},
        {"\"12\"", 12},
        {"9007199254740993", 9007199254740993},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"1e19", std::nullopt},
        {"-1e19", std::nullopt},
        {"9.3e18", std::nullopt},
        {"\"1e30\"", std::nullopt},
        {"\"x\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case &c : cases) {
        const json::value value = Json::parse(QByteArray(c.json));
        EXPECT_EQ(Session::idOf(&value), c.id) << c.json;
    }
    EXPECT_EQ(Session::idOf(nullptr), std::nullopt);
    // An id out of range counts as missing, so no wrong store id can come out of it.
    EXPECT_THROW(sessionOf(R"({"tenant":{"id":1e19}})").tenantId(), Session::MissingMember);
}
