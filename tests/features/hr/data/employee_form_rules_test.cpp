/*
 * Checks how an employee form draft is filled, edited and turned into the parts of a save request.
 * EmployeeForm::start builds the draft from an optional employee, a login default and a session,
 * the edits stand in for what a user changes, and fields gives the json object to send. The table
 * test pushes that object through the client to a fake server and compares the multipart parts
 * received, so the flattening of nested keys is covered too. The smaller tests look at the draft,
 * the json or the role list directly and need no server.
 */
#include "features/hr/data/employee_form_rules.h"

#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/sessions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Parts = QList<std::pair<QString, QString>>;

// A session that may use branches 1 and 2, standing in branch 2.
Session formSession(const QStringList &permissions)
{
    json::object data = TestSessions::withPermissions(permissions).data();
    data["branches"] = json::array{json::object{{"id", 1}, {"name", "Main"}}, json::object{{"id", 2}, {"name", "Maadi"}}};
    // Branch 2 is second in the list, so a new draft that starts on 2 shows that the default comes
    // from the current branch and not from the first entry.
    data["current_branch_id"] = 2;
    return Session(std::move(data));
}

// The employee differs from the form's defaults on purpose: branch 1 while the session stands in
// 2, two days off instead of one, other shift times and 10 grace minutes. A default that replaced
// a stored value would show up in the expected parts.
json::object employeeWithLogin(bool owner, bool active)
{
    return json::object{{"id", 7},
                        {"name", "Sara"},
                        {"phone", "01012345678"},
                        {"base_salary", 5000.0},
                        {"branch_id", 1},
                        {"off_days", json::array{5, 6}},
                        {"shift_start", "10:00"},
                        {"shift_end", "18:00"},
                        {"grace_minutes", 10},
                        {"is_active", true},
                        {"login", json::object{{"id", 9},
                                               {"email", "sara@shop.test"},
                                               {"is_owner", owner},
                                               {"is_active", active},
                                               {"role", json::object{{"id", 3}, {"name", "Cashier"}}},
                                               {"branch_ids", json::array{1}}}}};
}

// One row of the table: the inputs of EmployeeForm::start, an edit to the draft, and the parts
// that must arrive.
struct PartsCase
{
    const char *name;
    // Empty means a new employee, which also decides the expected path: /employees instead of
    // /employees/7.
    std::optional<json::object> employee;
    // Sets the login switch for a new employee. A stored login wins over it: the last case passes
    // true with a switched-off login and still expects login[enabled] as 0.
    bool loginDefault;
    QStringList permissions;
    // May be empty, so it has to be tested before the call; calling an empty std::function throws.
    std::function<void(EmployeeForm::Draft &)> edit;
    // A list and not a map, so the order of the parts counts and one part too many fails the case.
    Parts expected;
};

const QStringList kManager{"employees.manage", "users.manage"};

std::vector<PartsCase> partsCases()
{
    using P = std::pair<QString, QString>;
    // The spaces around the name must be gone on arrival: "  Omar " is sent as "Omar".
    const auto named = [](EmployeeForm::Draft &d) { d.c[QStringLiteral("name")] = QStringLiteral("  Omar "); };
    return {
        {"new employee: defaults, empty optional fields absent, no login part when switched off",
         std::nullopt, false, kManager, named,
         {P{"name", "Omar"}, P{"grace_minutes", "15"}, P{"branch_id", "2"}, P{"salary_type", "monthly"},
          P{"shift_start", "09:00"}, P{"shift_end", "17:00"}, P{"off_days[0]", "5"}, P{"is_active", "1"},
          P{"login[enabled]", "0"}}},
        {"every day off cleared and grace emptied: neither is sent",
         std::nullopt, false, {"employees.manage"},
         [named](EmployeeForm::Draft &d) {
             named(d);
             // A new draft has day 5 off. Taking it away leaves an empty list, which gives no
             // off_days part at all.
             EmployeeForm::toggleOffDay(d, 5, false);
             // Clearing the default 15 drops the part; it is not sent as blank or as 0.
             d.c[QStringLiteral("grace_minutes")] = QString();
         },
         {P{"name", "Omar"}, P{"branch_id", "2"}, P{"salary_type", "monthly"}, P{"shift_start", "09:00"},
          P{"shift_end", "17:00"}, P{"is_active", "1"}}},
        {"new login: role, the main branch alone, email and password",
         std::nullopt, true, kManager,
         [named](EmployeeForm::Draft &d) {
             named(d);
             d.roleId = 4;
             // The address is trimmed on the way out, while the password below keeps its spaces
             // because they may belong to it.
             d.email = QStringLiteral(" omar@shop.test ");
             d.password = QStringLiteral(" secret1 ");
         },
         {P{"name", "Omar"}, P{"grace_minutes", "15"}, P{"branch_id", "2"}, P{"salary_type", "monthly"},
          P{"shift_start", "09:00"}, P{"shift_end", "17:00"}, P{"off_days[0]", "5"}, P{"is_active", "1"},
          P{"login[enabled]", "1"}, P{"login[role_id]", "4"}, P{"login[branch_ids][0]", "2"},
          P{"login[email]", "omar@shop.test"}, P{"login[password]", " secret1 "}}},
        {"new login with an empty password and a second branch chosen",
         std::nullopt, true, kManager,
         [named](EmployeeForm::Draft &d) {
             named(d);
             d.roleId = 4;
             d.email = QStringLiteral("omar@shop.test");
             // Branch 1 joins the main branch 2 instead of replacing it. The parts then run 2, 1:
             // the order of choosing, not of the ids.
             EmployeeForm::toggleAllowedBranch(d, 1, true);
         },
         {P{"name", "Omar"}, P{"grace_minutes", "15"}, P{"branch_id", "2"}, P{"salary_type", "monthly"},
          P{"shift_start", "09:00"}, P{"shift_end", "17:00"}, P{"off_days[0]", "5"}, P{"is_active", "1"},
          P{"login[enabled]", "1"}, P{"login[role_id]", "4"}, P{"login[branch_ids][0]", "2"},
          P{"login[branch_ids][1]", "1"}, P{"login[email]", "omar@shop.test"}}},
        {"existing login kept on: no email or password",
         employeeWithLogin(false, true), false, kManager, {},
         {P{"name", "Sara"}, P{"phone", "01012345678"}, P{"base_salary", "5000"}, P{"grace_minutes", "10"},
          P{"branch_id", "1"}, P{"salary_type", "monthly"}, P{"shift_start", "10:00"}, P{"shift_end", "18:00"},
          P{"off_days[0]", "5"}, P{"off_days[1]", "6"}, P{"is_active", "1"}, P{"login[enabled]", "1"},
          P{"login[role_id]", "3"}, P{"login[branch_ids][0]", "1"}}},
        {"existing login switched off: only enabled, as 0",
         employeeWithLogin(false, true), false, kManager, [](EmployeeForm::Draft &d) { d.login = false; },
         {P{"name", "Sara"}, P{"phone", "01012345678"}, P{"base_salary", "5000"}, P{"grace_minutes", "10"},
          P{"branch_id", "1"}, P{"salary_type", "monthly"}, P{"shift_start", "10:00"}, P{"shift_end", "18:00"},
          P{"off_days[0]", "5"}, P{"off_days[1]", "6"}, P{"is_active", "1"}, P{"login[enabled]", "0"}}},
        {"the owner's login is never sent",
         employeeWithLogin(true, true), false, kManager, {},
         {P{"name", "Sara"}, P{"phone", "01012345678"}, P{"base_salary", "5000"}, P{"grace_minutes", "10"},
          P{"branch_id", "1"}, P{"salary_type", "monthly"}, P{"shift_start", "10:00"}, P{"shift_end", "18:00"},
          P{"off_days[0]", "5"}, P{"off_days[1]", "6"}, P{"is_active", "1"}}},
        {"without users.manage no login part, even for an employee with one",
         employeeWithLogin(false, true), false, {"employees.manage"}, {},
         {P{"name", "Sara"}, P{"phone", "01012345678"}, P{"base_salary", "5000"}, P{"grace_minutes", "10"},
          P{"branch_id", "1"}, P{"salary_type", "monthly"}, P{"shift_start", "10:00"}, P{"shift_end", "18:00"},
          P{"off_days[0]", "5"}, P{"off_days[1]", "6"}, P{"is_active", "1"}}},
        {"a switched-off login starts off and sends only enabled",
         employeeWithLogin(false, false), true, kManager, {},
         {P{"name", "Sara"}, P{"phone", "01012345678"}, P{"base_salary", "5000"}, P{"grace_minutes", "10"},
          P{"branch_id", "1"}, P{"salary_type", "monthly"}, P{"shift_start", "10:00"}, P{"shift_end", "18:00"},
          P{"off_days[0]", "5"}, P{"off_days[1]", "6"}, P{"is_active", "1"}, P{"login[enabled]", "0"}}},
    };
}

class EmployeeFormPartsTest : public FakeApiTest
{
};

// Takes each row from draft to received request: start, edit, fields, send, then compare the path
// and the parts.
TEST_F(EmployeeFormPartsTest, PartsArriveAtTheServerInOrder)
{
    // The form rules take their permissions from the session built for each row below, not from
    // this sign-in.
    signIn(1);
    // Refuse every save, so each case reaches the server from the same seed.
    server->inject(QStringLiteral("POST"), QStringLiteral("/employees"),
                   FakeApi::Fault::answer(FakeApi::Response::error(422, QStringLiteral("checked"))));
    // An edit is posted to a path with the id in it, so it gets a refusal of its own beside the
    // one for new employees.
    server->inject(QStringLiteral("POST"), QStringLiteral("/employees/:id"),
                   FakeApi::Fault::answer(FakeApi::Response::error(422, QStringLiteral("checked"))));
    for (const PartsCase &row : partsCases()) {
        // Adds the row's name to a failure, which would otherwise show the same source position
        // for all rows.
        SCOPED_TRACE(row.name);
        const Session session = formSession(row.permissions);
        EmployeeForm::Draft draft = EmployeeForm::start(row.employee, row.loginDefault, session);
        if (row.edit)
            row.edit(draft);
        // The flag is worked out after the edit, from the draft as it will be sent. The owner's
        // login and a session without users.manage must both end with no login part.
        const json::object fields = EmployeeForm::fields(draft, EmployeeForm::canLogin(draft, session));
        // The 422 answer comes back as an exception. By then the server has recorded the request,
        // so lastRequest belongs to this row.
        EXPECT_THROW(TestSupport::await(client->multipart(EmployeeForm::savePath(draft), fields)), std::exception);
        const FakeApi::Request sent = server->lastRequest();
        EXPECT_EQ(sent.path, row.employee ? QStringLiteral("/employees/7") : QStringLiteral("/employees"));
        Parts got;
        for (const FakeApi::FormPart &part : sent.parts)
            got.append({part.name, QString::fromUtf8(part.data)});
        EXPECT_EQ(got, row.expected);
    }
}

// Pins the defaults at the draft itself, where a wrong one is easier to trace than in the sent
// parts.
TEST(EmployeeFormRules, StartingValuesOfANewEmployee)
{
    const EmployeeForm::Draft fresh = EmployeeForm::start(std::nullopt, false, formSession(kManager));
    EXPECT_EQ(fresh.start, QStringLiteral("09:00"));
    EXPECT_EQ(fresh.end, QStringLiteral("17:00"));
    EXPECT_EQ(fresh.c.value(QStringLiteral("grace_minutes")), QStringLiteral("15"));
    EXPECT_EQ(fresh.off, QList<int>{5});
    EXPECT_EQ(fresh.salaryType, QStringLiteral("monthly"));
    EXPECT_TRUE(fresh.active);
    EXPECT_FALSE(fresh.login);
    EXPECT_EQ(fresh.branch, 2);
    EXPECT_FALSE(EmployeeForm::hasId(fresh));
    // The login switch follows the second argument when there is no employee to read it from.
    EXPECT_TRUE(EmployeeForm::start(std::nullopt, true, formSession(kManager)).login);
}

// The main branch stays allowed whatever the user taps, so a login cannot end up without a branch
// here.
TEST(EmployeeFormRules, AllowedBranchChips)
{
    EmployeeForm::Draft d = EmployeeForm::start(std::nullopt, true, formSession(kManager));
    // Nothing chosen: the main branch reads as the one allowed.
    EXPECT_TRUE(EmployeeForm::branchChipSelected(d, 2));
    EXPECT_FALSE(EmployeeForm::branchChipSelected(d, 1));
    // Deselecting the main branch while it is the only one leaves it chosen and sent.
    EmployeeForm::toggleAllowedBranch(d, 2, false);
    EXPECT_TRUE(EmployeeForm::branchChipSelected(d, 2));
    // Passing true takes the place of the canLogin answer, so the login object is present and can
    // be read below.
    const json::object fields = EmployeeForm::fields(d, true);
    EXPECT_EQ(fields.at("login").as_object().at("branch_ids"), (json::array{2}));
    EmployeeForm::toggleAllowedBranch(d, 1, true);
    // The main branch is written into the list ahead of the added one, giving 2, 1.
    EXPECT_EQ(d.branches, (QList<qint64>{2, 1}));
}

// Three roles go in and two come out. Stock has no is_owner key and is kept, so a missing flag
// counts as not an owner.
TEST(EmployeeFormRules, OwnerRolesAreNeverOffered)
{
    const json::object reply{{"data", json::array{json::object{{"id", 1}, {"name", "Owner"}, {"is_owner", true}},
                                                  json::object{{"id", 3}, {"name", "Cashier"}, {"is_owner", false}},
                                                  json::object{{"id", 4}, {"name", "Stock"}}}}};
    const QList<json::object> roles = EmployeeForm::offeredRoles(reply);
    // Stops the test on a wrong size, since the next line indexes the list.
    ASSERT_EQ(roles.size(), 2);
    EXPECT_EQ(Json::integer(roles[0], "id"), 3);
    // A reply whose data is text and not an array gives an empty list instead of an exception.
    EXPECT_TRUE(EmployeeForm::offeredRoles(json::object{{"data", "nonsense"}}).isEmpty());
}

} // namespace
