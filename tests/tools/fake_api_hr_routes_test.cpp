/*
 * Sends role, employee, punch, badge, correction and sync requests to the fake API through a
 * client and checks the answers. Replies come back as JSON from await() or post(), while refusal()
 * hands back the ApiException of a request the server turns down. Some tests also look into
 * server->state() to see what was stored, not just what was answered. Calls within a test build on
 * each other, so their order matters: the same punch request means check-in or check-out depending
 * on what came before it.
 */
#include "core/errors/api_exception.h"
#include "hr_routes.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// Cashier Karim of the seed: shift 10:00 to 18:00, signed in as user 3.
constexpr qint64 kKarim = 3;
// Has to equal the badge the seed gives this employee, because the scan test expects his name back
// for it.
constexpr const char *kKarimBadge = "8ab77947-9c96-47ad-a0ad-f12229c6d546.8b9347cb1a601505";

class FakeHrRoutesTest : public FakeApiRoutesTest
{
protected:
    // Asks the server again on each call, so a check made after a punch sees the new state. It
    // looks at one page of up to 100 rows and returns a copy of the match. An id that is not there
    // gives an empty object, on which a later at() throws and fails the test.
    json::object employee(qint64 id)
    {
        const json::object reply = await(client->get(QStringLiteral("/employees"), {{"per_page", 100}}));
        for (const json::value &row : reply.at("data").as_array())
            if (Json::integer(row.as_object(), "id") == id)
                return row.as_object();
        return {};
    }
};

} // namespace

TEST_F(FakeHrRoutesTest, RolesComeWithTheCatalogueInTheRequestsLanguage)
{
    json::object reply = await(client->get(QStringLiteral("/roles")));
    const json::array &roles = reply.at("data").as_array();
    ASSERT_EQ(roles.size(), 4u);
    EXPECT_TRUE(Json::flag(roles[0].as_object(), "is_owner"));
    EXPECT_EQ(Json::integer(roles[2].as_object(), "users_count"), 2) << "two cashiers";
    const json::array &catalogue = reply.at("catalogue").as_array();
    EXPECT_EQ(Json::text(catalogue[0].as_object(), "label"), "Sales");
    client->setAcceptLanguage(QStringLiteral("ar"));
    // Assigning to reply replaces the data that roles and catalogue refer to, so neither may be
    // used from here on. The Arabic label is therefore read from the new reply.
    reply = await(client->get(QStringLiteral("/roles")));
    EXPECT_EQ(Json::text(reply.at("catalogue").as_array()[0].as_object(), "label"), QStringLiteral("المبيعات"));
}

TEST_F(FakeHrRoutesTest, RolesAreMadeChangedAndDeletedButTheOwnerStays)
{
    const json::object made = post("/roles", {{"name", " Guard "}, {"description", ""}, {"permissions", json::array{"x.y", "sales.view"}}});
    const qint64 id = Json::integer(made.at("data").as_object(), "id");
    EXPECT_EQ(Json::text(made.at("data").as_object(), "name"), "Guard");
    await(client->put(QStringLiteral("/roles/%1").arg(id), json::object{{"name", "Gate"}, {"permissions", json::array{"sales.view"}}}));
    // Points into the server's own state, so it is read before the role is deleted further down.
    const json::object *role = server->state().find("roles", id);
    ASSERT_TRUE(role);
    EXPECT_EQ(Json::write(role->at("permissions")), R"(["sales.view"])");
    EXPECT_TRUE(refusal("/roles", {{"name", "  "}}));
    try {
        await(client->del(QStringLiteral("/roles/1")));
        // Reached only if the delete did not throw. The failure is recorded and the test still
        // goes on to delete its own role.
        ADD_FAILURE() << "the owner role was deleted";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 422);
    }
    await(client->del(QStringLiteral("/roles/%1").arg(id)));
    EXPECT_FALSE(server->state().find("roles", id));
}

TEST_F(FakeHrRoutesTest, APunchGoesInThenOutThenIsRefused)
{
    EXPECT_TRUE(employee(kKarim).at("today").is_null());
    const json::object login = employee(kKarim).at("login").as_object();
    EXPECT_EQ(Json::text(login.at("role").as_object(), "name"), QStringLiteral("كاشير"));

    // An hour ahead of the clock must be refused and leave no record behind, or the first punch
    // below would already count as the check-out.
    const QDateTime future = QDateTime::currentDateTime().addSecs(3600);
    const std::optional<ApiException> ahead =
        refusal(QStringLiteral("/employees/3/punch"), {{"at", Json::jval(future.toUTC().toString(Qt::ISODate))}});
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->statusCode(), 422);

    // The same request is sent three times without a time: the first fills check_in, the second
    // check_out, and the third finds both taken.
    post(QStringLiteral("/employees/3/punch"));
    EXPECT_FALSE(Json::text(employee(kKarim).at("today").as_object(), "check_in").isEmpty());
    post(QStringLiteral("/employees/3/punch"));
    EXPECT_FALSE(Json::text(employee(kKarim).at("today").as_object(), "check_out").isEmpty());
    const std::optional<ApiException> third = refusal(QStringLiteral("/employees/3/punch"));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->message(), "Check-in and check-out are already recorded today.");
}

TEST_F(FakeHrRoutesTest, TheScanKnowsSeededBadgesOnly)
{
    const json::object reply = post(QStringLiteral("/attendance/scan"), {{"badge", kKarimBadge}});
    EXPECT_EQ(Json::text(reply.at("data").as_object().at("employee").as_object(), "name"), QStringLiteral("كريم الكاشير"));
    // Begins with the same eight characters as the seeded badge, so matching on the start of a
    // badge alone would not be enough.
    const std::optional<ApiException> unknown = refusal(QStringLiteral("/attendance/scan"), {{"badge", "8ab77947-0000.x"}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->statusCode(), 422);
    EXPECT_EQ(unknown->message(), "Unknown badge.");
}

TEST_F(FakeHrRoutesTest, CorrectionsReplaceTheDaysRecordAndTheListFilters)
{
    post(QStringLiteral("/employees/3/attendance"), {{"date", "2026-12-01"}, {"status", "leave"}});
    // Both ends of the range are the day itself, so from and to must be inclusive. The search
    // gives only a part of the employee's full name.
    const json::object reply = await(client->get(QStringLiteral("/attendance"),
                                                 {{"from", "2026-12-01"}, {"to", "2026-12-01"}, {"search", "كريم"}}));
    const json::array &rows = reply.at("data").as_array();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Json::text(rows[0].as_object(), "status"), "leave");
    EXPECT_TRUE(rows[0].as_object().at("check_in").is_null());
    EXPECT_EQ(Json::integer(rows[0].as_object().at("employee").as_object(), "id"), kKarim);

    // Check-out equals check-in here, which is the boundary case: a stay of no length is refused
    // too.
    const std::optional<ApiException> backwards = refusal(
        QStringLiteral("/employees/3/attendance"),
        {{"date", "2026-12-01"}, {"status", "present"}, {"check_in", "2026-12-01T08:00:00Z"}, {"check_out", "2026-12-01T08:00:00Z"}});
    EXPECT_TRUE(backwards);
}

TEST_F(FakeHrRoutesTest, APushedAttendanceIsAPunchAtItsOwnTime)
{
    // Two minutes in the past, so that the time of the scan can be told from the time of the push.
    // The payload carries it in UTC, while the record is looked up by the local date.
    const QDateTime scanned = QDateTime::currentDateTime().addSecs(-120);
    json::object payload{{"employee_id", kKarim}, {"method", "qr"}, {"at", Json::jval(scanned.toUTC().toString(Qt::ISODate))}};
    const json::object reply = post(QStringLiteral("/sync/push"),
                                    {{"operations", json::array{json::object{{"uuid", "op-1"}, {"entity", "attendance"}, {"payload", payload}}}}});
    EXPECT_EQ(Json::text(reply.at("data").as_array()[0].as_object(), "status"), "ok");
    const json::object *record = FakeApi::AttendanceControl::recordOf(server->state(), kKarim, scanned.date());
    ASSERT_TRUE(record);
    EXPECT_EQ(Json::text(*record, "check_in"), scanned.toUTC().toString(Qt::ISODate));
    // The uuid is the same as before, and that alone marks the operation as a repeat. Taken as a
    // new punch it would fill check_out, as a second punch does.
    post(QStringLiteral("/sync/push"),
         {{"operations", json::array{json::object{{"uuid", "op-1"}, {"entity", "attendance"}, {"payload", payload}}}}});
    EXPECT_TRUE(Json::text(*FakeApi::AttendanceControl::recordOf(server->state(), kKarim, scanned.date()), "check_out").isEmpty())
        << "pushed again, the punch is not recorded twice";
}
