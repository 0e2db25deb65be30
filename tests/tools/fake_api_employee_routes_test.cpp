/*
 * Checks how the fake service handles employees together with their sign-in accounts, monthly
 * targets and the audit log. Employees are saved as multipart forms whose nested login object
 * creates or switches off a user account, so a save is judged both by its reply and by its effect
 * on the users table or on a real sign-in. The fixture's client makes the employee calls, and
 * sign-ins under test use a client of their own. The audit test replaces the table's rows with its
 * own before it filters them.
 */
#include "core/errors/api_exception.h"
#include "list_routes.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// Employee 3 of the seed is cashier Karim, whose sign-in account is user 3.
constexpr qint64 kKarimEmployee = 3;
// The same number as the employee's id but a different record: this one goes with the users table
// and /users, the other with /employees.
constexpr qint64 kKarimUser = 3;

class FakeEmployeeRoutesTest : public FakeApiRoutesTest
{
protected:
    // Sends the form and hands back the refusal, or nothing when the save went through. That lets
    // a test look at the status and the fields without a try block of its own.
    std::optional<ApiException> refusedSave(const QString &path, json::object fields)
    {
        try {
            await(client->multipart(path, std::move(fields)));
        } catch (const ApiException &error) {
            return error;
        }
        return std::nullopt;
    }

    // Walks the server's own users and returns a pointer to the matching row, not a copy, or null
    // when there is none. The address is compared exactly, capitals included.
    const json::object *userByEmail(const QString &email)
    {
        for (const json::value &row : server->state().rows("users"))
            if (const json::object *user = row.if_object(); user && Json::text(*user, "email") == email)
                return user;
        return nullptr;
    }

    // Uses a separate client, so the fixture's client keeps its own session. A refused sign-in
    // throws ApiException.
    json::object signInAs(const QString &email, const QString &password)
    {
        ApiClient guest(server->origin());
        return await(guest.post(QStringLiteral("/auth/login"), json::value(json::object{{"email", Json::jstr(email)},
                                                                                       {"password", Json::jstr(password)}})));
    }
};

TEST_F(FakeEmployeeRoutesTest, ANewEmployeeWithALoginCanSignInWithTheTypedPassword)
{
    // One request makes both the employee and the account, which is described by the nested login
    // object.
    const json::object reply = await(client->multipart(
        QStringLiteral("/employees"),
        json::object{{"name", "Omar"},
                     {"branch_id", 1},
                     {"salary_type", "daily"},
                     {"shift_start", "08:00"},
                     {"shift_end", "16:00"},
                     {"off_days", json::array{5, 6}},
                     {"is_active", true},
                     {"login", json::object{{"enabled", true},
                                            {"role_id", 3},
                                            {"branch_ids", json::array{1, 2}},
                                            {"email", "omar@shop.test"},
                                            {"password", "omarpass1"}}}}));
    const json::object &saved = reply.at("data").as_object();
    EXPECT_FALSE(Json::text(reply, "message").isEmpty());
    EXPECT_EQ(Json::text(saved, "salary_type"), QStringLiteral("daily"));
    // The lists must come back as arrays of numbers, in the order sent, although they travelled in
    // a form.
    EXPECT_EQ(saved.at("off_days"), (json::array{5, 6}));
    const json::object &login = saved.at("login").as_object();
    EXPECT_EQ(Json::text(login, "email"), QStringLiteral("omar@shop.test"));
    EXPECT_EQ(login.at("branch_ids"), (json::array{1, 2}));
    // The request sends no badge, so the service has to supply one.
    EXPECT_FALSE(Json::text(saved, "badge").isEmpty());

    // The reply alone cannot show that the typed password was stored, so it is used for a real
    // sign-in.
    const json::object session = signInAs(QStringLiteral("omar@shop.test"), QStringLiteral("omarpass1"));
    EXPECT_EQ(Json::text(session.at("data").as_object().at("user").as_object(), "email"), QStringLiteral("omar@shop.test"));
}

TEST_F(FakeEmployeeRoutesTest, RefusedSaves)
{
    // This address already belongs to the seeded cashier.
    const json::object taken{{"name", "Twin"},
                             {"login", json::object{{"enabled", true}, {"role_id", 3}, {"email", "cashier@tavlino.test"}}}};
    const std::optional<ApiException> duplicate = refusedSave(QStringLiteral("/employees"), taken);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->statusCode(), 422);
    // The key is the path into the nested object, so a form can put the error beside the login's
    // email field.
    EXPECT_TRUE(duplicate->errors().contains("login.email"));

    // The address is new, so what gets this refused is role 1. The saves that are accepted use
    // role 3.
    const json::object ownerRole{{"name", "Boss"}, {"login", json::object{{"enabled", true}, {"role_id", 1}, {"email", "boss@shop.test"}}}};
    EXPECT_EQ(refusedSave(QStringLiteral("/employees"), ownerRole)->statusCode(), 422);
    // A new employee with a phone number but no name.
    EXPECT_EQ(refusedSave(QStringLiteral("/employees"), json::object{{"phone", "0100"}})->statusCode(), 422);
    // The owner's own account is not switched off from the employee form.
    EXPECT_EQ(refusedSave(QStringLiteral("/employees/1"), json::object{{"login", json::object{{"enabled", false}}}})->statusCode(), 422);
    // Read from the state, as the status alone would not show whether the account had been changed
    // before the refusal.
    EXPECT_TRUE(Json::flag(*server->state().find("users", 1), "is_active"));
    // Nothing of a refused save is kept.
    EXPECT_EQ(userByEmail(QStringLiteral("boss@shop.test")), nullptr);
}

TEST_F(FakeEmployeeRoutesTest, SwitchingTheLoginOffBlocksItsSignIn)
{
    // The form carries the employee as still active, so the account is what gets switched off and
    // not the employee.
    await(client->multipart(QStringLiteral("/employees/%1").arg(kKarimEmployee),
                            json::object{{"name", "Karim"}, {"is_active", true}, {"login", json::object{{"enabled", false}}}}));
    EXPECT_FALSE(Json::flag(*server->state().find("users", kKarimUser), "is_active", true));
    // These are the cashier's right credentials, so the sign-in fails because of the switched-off
    // account.
    EXPECT_THROW(signInAs(QStringLiteral("cashier@tavlino.test"), QStringLiteral("cashier1234")), ApiException);

    const json::object shown = await(client->get(QStringLiteral("/employees/%1").arg(kKarimEmployee)));
    // This route puts the employee one level deeper, under "employee" with "kpis" beside it, while
    // a save returns the employee directly as the data.
    const json::object &employee = shown.at("data").as_object().at("employee").as_object();
    // The account stays linked to the employee after it is switched off.
    EXPECT_EQ(Json::integer(employee, "user_id"), kKarimUser);
    EXPECT_FALSE(Json::flag(employee.at("login").as_object(), "is_active", true));
}

TEST_F(FakeEmployeeRoutesTest, ProfileTargetAndKeyFigures)
{
    // The current month, such as "2026-03" for any day in March 2026. It is worked out on the day
    // because the request for the employee below names no period, and the figures have to be for
    // the month the target was set in.
    const QString period = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    await(client->post(QStringLiteral("/employees/%1/target").arg(kKarimEmployee),
                       json::value(json::object{{"period", Json::jstr(period)}, {"sales_target", 20000.0}})));
    const json::object shown = await(client->get(QStringLiteral("/employees/%1").arg(kKarimEmployee)));
    const json::object &kpis = shown.at("data").as_object().at("kpis").as_object();
    EXPECT_EQ(Json::text(kpis, "period"), period);
    EXPECT_DOUBLE_EQ(Json::num(kpis, "sales_target"), 20000.0);
    // Checked for presence alone, with no value expected.
    EXPECT_TRUE(kpis.contains("target_progress"));

    const json::object profile = await(client->get(QStringLiteral("/users/%1/profile").arg(kKarimUser)));
    const json::object &data = profile.at("data").as_object();
    EXPECT_EQ(Json::text(data.at("user").as_object(), "email"), QStringLiteral("cashier@tavlino.test"));
    for (const char *key : {"sales", "purchases", "returns"})
        EXPECT_TRUE(data.at("stats").as_object().at(key).is_object()) << key;
    // A target that is text and not a number must be refused.
    EXPECT_THROW(await(client->post(QStringLiteral("/employees/%1/target").arg(kKarimEmployee),
                                    json::value(json::object{{"period", Json::jstr(period)}, {"sales_target", "lots"}}))),
                 ApiException);
}

TEST_F(FakeEmployeeRoutesTest, TheAuditLogFiltersByActionsAndThePersonInvolved)
{
    json::array &audit = server->state().table("audit");
    // This is the server's live table. It is emptied so that the exact lists of ids below depend
    // on these four rows alone.
    audit.clear();
    audit.push_back(json::object{{"id", 1}, {"action", "login"}, {"subject_type", "user"}, {"subject_id", 3}, {"created_at", "2026-12-01T08:00:00Z"}});
    audit.push_back(json::object{{"id", 2}, {"action", "pin_failed"}, {"subject_type", "user"}, {"subject_id", 3}, {"created_at", "2026-12-01T09:00:00Z"}});
    // User 3 did this action, while in rows 1 and 2 user 3 is the subject. The filters below tell
    // the two apart.
    audit.push_back(json::object{{"id", 3}, {"action", "created"}, {"user_id", 3}, {"subject_type", "invoice"}, {"subject_id", 5}, {"created_at", "2026-12-01T10:00:00Z"}});
    audit.push_back(json::object{{"id", 4}, {"action", "login"}, {"subject_type", "user"}, {"subject_id", 2}, {"created_at", "2026-12-01T11:00:00Z"}});
    // Returns the ids in the order served, so the checks cover sorting as well as filtering.
    const auto ids = [this](json::object query) {
        QList<qint64> found;
        const json::object reply = await(client->get(QStringLiteral("/audit"), std::move(query)));
        for (const json::value &row : reply.at("data").as_array())
            found.append(Json::integer(row.as_object(), "id"));
        return found;
    };
    // The actions keep rows 1, 2 and 4, and row 4 then drops out because it concerns user 2. The
    // newer row 2 comes first.
    EXPECT_EQ(ids({{"actions", "login,pin_failed"}, {"involves", 3}}), (QList<qint64>{2, 1}));
    // Matches the one who acted: rows 1 and 2 name user 3 as the subject and are left out.
    EXPECT_EQ(ids({{"user_id", 3}}), (QList<qint64>{3}));
    EXPECT_EQ(ids({}), (QList<qint64>{4, 3, 2, 1}));
}

} // namespace
