/*
 * Runs the fake API's payroll routes from booking adjustments through generating a month to paying
 * it, and checks the sums, the list's filters and the refusals. Adjustments only reach a salary
 * when generate runs after them, so the tests book first, generate next and then read the rows
 * back through list() and rowOf(). Once paid, a row is out of reach of later runs, which is why
 * the order of pay and generate matters in the tests.
 */
#include "core/errors/api_exception.h"
#include "fake_server.h"
#include "payroll_routes.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// Manager Mona of the seed: 9,000 a month, two absent days in November 2026.
constexpr qint64 kMona = 2;

class FakePayrollRoutesTest : public FakeApiRoutesTest
{
protected:
    // Returns the whole reply, so callers can check meta (total, last_page) as well as the rows in
    // data.
    json::object list(json::object query)
    {
        return await(client->get(QStringLiteral("/payrolls"), std::move(query)));
    }
    // Reads the month afresh on each call, so values from before and after a run can be compared.
    // Only the first 100 rows are searched, and an employee without a row gives an empty object.
    json::object rowOf(qint64 employee, const char *period = "2026-11")
    {
        const json::object reply = list({{"period", period}, {"per_page", 100}});
        for (const json::value &row : reply.at("data").as_array())
            if (Json::integer(row.as_object(), "employee_id") == employee)
                return row.as_object();
        return {};
    }
};

} // namespace

TEST_F(FakePayrollRoutesTest, AMonthIsWorkedOutFromSalaryAttendanceAndAdjustments)
{
    post(QStringLiteral("/employees/2/adjustments"), {{"type", "bonus"}, {"amount", 500}, {"date", "2026-11-30"}, {"reason", "Eid"}});
    post(QStringLiteral("/employees/2/adjustments"), {{"type", "advance"}, {"amount", 1000}, {"date", "2026-11-10"}});
    // Dated one day after the month ends, while the bonus above is dated on its last day. The
    // first must stay out of November and the second must count.
    post(QStringLiteral("/employees/2/adjustments"), {{"type", "deduction"}, {"amount", 50}, {"date", "2026-12-01"}});
    post(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}});

    const json::object reply = list({{"period", "2026-11"}, {"per_page", 100}});
    EXPECT_EQ(reply.at("data").as_array().size(), 6u) << "every active employee";
    const json::object mona = rowOf(kMona);
    EXPECT_EQ(Json::text(mona, "status"), "draft");
    EXPECT_EQ(Json::text(*Json::objectAt(mona, "employee"), "name"), "منى المديرة");
    EXPECT_EQ(Json::num(mona, "base"), 9000);
    // The late day is already among these ten, so days_late below is a part of this number and not
    // an addition to it.
    EXPECT_EQ(Json::num(mona, "days_present"), 10) << "present and late days";
    EXPECT_EQ(Json::num(mona, "days_late"), 1);
    EXPECT_EQ(Json::num(mona, "days_absent"), 2);
    // 9000 / 30 = 300 a day, times two absent days = 600.
    EXPECT_EQ(Json::num(mona, "absence_deduction"), 600) << "a thirtieth of the salary per absent day";
    EXPECT_EQ(Json::num(mona, "bonuses"), 500);
    EXPECT_EQ(Json::num(mona, "deductions"), 0) << "December's deduction is not November's";
    EXPECT_EQ(Json::num(mona, "advances"), 1000);
    // 9000 base - 600 absence + 500 bonus - 1000 advance = 7900.
    EXPECT_EQ(Json::num(mona, "net"), 7900);

    const json::object detail = await(client->get(QStringLiteral("/payrolls/%1").arg(Json::integer(mona, "id")))).at("data").as_object();
    EXPECT_EQ(Json::num(detail, "daily_rate"), 300);
    // The bonus and the advance of November. The deduction of December is missing here just as it
    // is from the sums.
    ASSERT_EQ(Json::arrayAt(detail, "items")->size(), 2u);
    EXPECT_EQ(Json::text(Json::arrayAt(detail, "items")->at(0).as_object(), "reason"), "Eid");

    // Filters, search, sort and paging the list reads.
    EXPECT_EQ(list({{"period", "2026-11"}, {"search", "Laila"}}).at("data").as_array().size(), 1u);
    // Generate ran for November only, and asking for another month answers with an empty list
    // instead of an error.
    EXPECT_EQ(list({{"period", "2026-10"}}).at("data").as_array().size(), 0u);
    // Six rows at two a page make three pages. Mona has the highest net pay, so the descending
    // sort must put her first.
    const json::object sorted = list({{"period", "2026-11"}, {"sort", "net"}, {"dir", "desc"}, {"page", 1}, {"per_page", 2}});
    EXPECT_EQ(Json::integer(sorted.at("data").as_array().at(0).as_object(), "employee_id"), kMona);
    EXPECT_EQ(Json::integer(*Json::objectAt(sorted, "meta"), "total"), 6);
    EXPECT_EQ(Json::integer(*Json::objectAt(sorted, "meta"), "last_page"), 3);
}

TEST_F(FakePayrollRoutesTest, DraftsAreRecomputedAndPaidSalariesKept)
{
    post(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}});
    const qint64 monaId = Json::integer(rowOf(kMona), "id");
    post(QStringLiteral("/payrolls/%1/pay").arg(monaId), {{"account_id", 1}, {"date", "2026-11-30"}});
    EXPECT_EQ(Json::text(rowOf(kMona), "paid_at"), "2026-11-30") << "booked at the month's end";
    // The same salary cannot be paid twice.
    EXPECT_EQ(refusal(QStringLiteral("/payrolls/%1/pay").arg(monaId), {{"account_id", 1}})->statusCode(), 422);

    post(QStringLiteral("/employees/2/adjustments"), {{"type", "bonus"}, {"amount", 100}, {"date", "2026-11-29"}});
    post(QStringLiteral("/employees/3/adjustments"), {{"type", "bonus"}, {"amount", 100}, {"date", "2026-11-29"}});
    // Read after the bonus was booked but before the run, because a draft is expected to change
    // only when generate runs.
    const double karimBefore = Json::num(rowOf(3), "net");
    // With an employee_id only that one draft is worked out again.
    post(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}, {"employee_id", 3}});
    EXPECT_EQ(Json::num(rowOf(3), "net"), karimBefore + 100);
    // Now the run covers the whole month, Mona included. Her bonus was booked after she was paid,
    // so it must not show in her row.
    post(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}});
    EXPECT_EQ(Json::num(rowOf(kMona), "bonuses"), 0) << "a paid salary stays as it was paid";
    EXPECT_EQ(list({{"period", "2026-11"}}).at("meta").as_object().at("total").as_int64(), 6) << "no second row";

    // Six salaries less Mona's, which is paid already, leaves five. The paid list then holds all
    // six.
    const json::object all = post(QStringLiteral("/payrolls/pay-all"), {{"period", "2026-11"}, {"account_id", 1}});
    EXPECT_EQ(Json::text(all, "message"), "Paid 5 salaries.");
    EXPECT_EQ(Json::integer(*Json::objectAt(list({{"period", "2026-11"}, {"status", "draft"}}), "meta"), "total"), 0);
    EXPECT_EQ(Json::integer(*Json::objectAt(list({{"period", "2026-11"}, {"status", "paid"}}), "meta"), "total"), 6);
}

TEST_F(FakePayrollRoutesTest, MassAdjustmentsAndRefusals)
{
    const json::object done = post(QStringLiteral("/payrolls/mass-adjust"),
                                   {{"type", "bonus"}, {"amount", 250}, {"employee_ids", json::array{2, 3, 999}}, {"date", "2026-11-30"}});
    EXPECT_EQ(Json::integer(*Json::objectAt(done, "data"), "count"), 2) << "an unknown employee is skipped";
    post(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}});
    EXPECT_EQ(Json::num(rowOf(3), "bonuses"), 250);

    // A request with one wrong field, and the name of the field the server must complain about.
    struct Case
    {
        const char *path;
        json::object body;
        const char *field;
    };
    // Covers an unknown type, an amount of zero, an empty list of employees, a thirteenth month
    // and an empty period.
    const Case cases[] = {
        {"/payrolls/mass-adjust", {{"type", "gift"}, {"amount", 5}, {"employee_ids", json::array{2}}}, "type"},
        {"/payrolls/mass-adjust", {{"type", "bonus"}, {"amount", 0}, {"employee_ids", json::array{2}}}, "amount"},
        {"/payrolls/mass-adjust", {{"type", "bonus"}, {"amount", 5}, {"employee_ids", json::array{}}}, "employee_ids"},
        {"/payrolls/generate", {{"period", "2026-13"}}, "period"},
        {"/payrolls/pay-all", {{"period", ""}}, "period"},
    };
    for (const Case &c : cases) {
        const std::optional<ApiException> error = refusal(QString::fromLatin1(c.path), c.body);
        // Stops the test if the request went through, since the lines below read the exception.
        ASSERT_TRUE(error) << c.path << " " << c.field;
        EXPECT_EQ(error->statusCode(), 422) << c.field;
        EXPECT_TRUE(error->errors().contains(c.field)) << c.field;
    }
    // Naming one unknown employee here is a 404, whereas mass-adjust above skips unknown ids and
    // carries on with the others.
    EXPECT_EQ(refusal(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}, {"employee_id", 999}})->statusCode(), 404);

    // Without the payroll right nothing is read or changed.
    signIn(3);
    // The same request succeeded earlier in this test, so the signed-in user is what makes the
    // difference.
    EXPECT_EQ(refusal(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}})->statusCode(), 403);
}

// Shows that the run and the paging hold for a staff larger than one page.
TEST_F(FakePayrollRoutesTest, AShopSizedStaff)
{
    FakeApi::PayrollControl::seedStaff(server->state(), 150, QDate(2026, 11, 1));
    post(QStringLiteral("/payrolls/generate"), {{"period", "2026-11"}});
    const json::object reply = list({{"period", "2026-11"}, {"status", "draft"}, {"per_page", 100}});
    // The staff comes to 150 in all, not 150 on top of the six employees the other tests see. At
    // 100 a page that makes two pages.
    EXPECT_EQ(Json::integer(*Json::objectAt(reply, "meta"), "total"), 150);
    EXPECT_EQ(Json::integer(*Json::objectAt(reply, "meta"), "last_page"), 2);
    // Counts the rows with at least one absent day, adding 1 for each. Only the first page of 100
    // is looked at.
    int absent = 0;
    for (const json::value &row : reply.at("data").as_array())
        absent += Json::integer(row.as_object(), "days_absent") > 0;
    EXPECT_GT(absent, 0) << "some seeded staff missed a day";
}

TEST_F(FakePayrollRoutesTest, OneEmployeesHistoryReadsNewestMonthFirst)
{
    // Generated out of order: the history's order comes from the months, not from storage.
    for (const char *period : {"2026-10", "2026-11", "2026-09"})
        post(QStringLiteral("/payrolls/generate"), {{"period", period}});
    // Keeps the order of the reply, so comparing the result with a list checks the sorting as well
    // as the content.
    const auto periodsOf = [](const json::object &reply) {
        QStringList periods;
        for (const json::value &row : reply.at("data").as_array())
            periods << Json::text(row.as_object(), "period");
        return periods;
    };

    // No period is given, which makes the list span all generated months of this employee.
    const json::object mona = list({{"employee_id", kMona}, {"per_page", 100}});
    EXPECT_EQ(periodsOf(mona), (QStringList{"2026-11", "2026-10", "2026-09"}));
    for (const json::value &row : mona.at("data").as_array())
        EXPECT_EQ(Json::integer(row.as_object(), "employee_id"), kMona) << "no one else's salary";
    EXPECT_EQ(Json::integer(*Json::objectAt(mona, "meta"), "total"), 3);

    // One query for the payroll list and the months it must return, in that order.
    struct Case
    {
        const char *what;
        json::object query;
        QStringList periods;
    };
    // Newest first is only the default, so an explicit sort overrides it. With two rows a page,
    // the three months leave 2026-09 for the second page.
    const Case cases[] = {
        {"a sort asked for holds", {{"employee_id", kMona}, {"sort", "period"}, {"dir", "asc"}}, {"2026-09", "2026-10", "2026-11"}},
        {"with a month, that month only", {{"employee_id", kMona}, {"period", "2026-10"}}, {"2026-10"}},
        {"paged, the newest page first", {{"employee_id", kMona}, {"per_page", 2}}, {"2026-11", "2026-10"}},
        {"an unknown employee has no history", {{"employee_id", 999}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(periodsOf(list(c.query)), c.periods) << c.what;
}
