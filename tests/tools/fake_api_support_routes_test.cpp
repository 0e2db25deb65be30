/*
 * Covers support tickets and the audit log as the fake service answers them. Tickets are posted
 * through the client, with refusals read from ApiException, and the lists are fetched with
 * different filters and orders and reduced to a single column. The expected ids depend on the
 * seeded rows and their order, so a change to that seed shows up here.
 */
#include "core/errors/api_exception.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

class FakeSupportRoutesTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
    }

    // Reduces a reply to one field per row, in the order received. Numbers come out as text, which
    // is why ids are compared with strings such as "3".
    QStringList list(const char *path, json::object query, const char *field)
    {
        const json::object reply = await(client->get(QString::fromLatin1(path), std::move(query)));
        QStringList out;
        for (const json::value &row : reply.at("data").as_array())
            out << Json::text(row.as_object(), field);
        return out;
    }
};

TEST_F(FakeSupportRoutesTest, ATicketNeedsASubjectAndAMessage)
{
    struct Case
    {
        const char *name;
        json::object body;
        // The key under which the refusal must report its error.
        const char *field;
    };
    const Case cases[] = {
        {"blank subject", {{"subject", "   "}, {"body", "Help"}}, "subject"},
        {"no message", {{"subject", "Printer"}}, "body"},
        {"blank message", {{"subject", "Printer"}, {"body", "\n "}}, "body"},
    };
    for (const Case &c : cases) {
        try {
            await(client->post(QStringLiteral("/tickets"), json::value(c.body)));
            // Needed because a body that is accepted throws nothing and would otherwise go
            // unnoticed.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.statusCode(), 422) << c.name;
            EXPECT_TRUE(error.errors().contains(c.field)) << c.name;
        }
    }
    // Still the three seeded tickets, so none of the refused bodies was stored.
    EXPECT_EQ(server->state().rows("tickets").size(), 3u);

    const json::object reply = await(client->post(QStringLiteral("/tickets"),
                                                  json::value(json::object{{"subject", " Printer "}, {"body", " Jams "}})));
    EXPECT_FALSE(Json::text(reply, "message").isEmpty());
    const json::object &ticket = reply.at("data").as_object();
    // Subject and message are stored without the spaces around them.
    EXPECT_EQ(Json::text(ticket, "subject"), "Printer");
    EXPECT_EQ(Json::text(ticket, "body"), "Jams");
    EXPECT_EQ(Json::text(ticket, "status"), "open");
    // The key must be there with a null value: at would throw if a new ticket left it out.
    EXPECT_TRUE(ticket.at("reply").is_null());
}

TEST_F(FakeSupportRoutesTest, ListsAreNewestFirstUntilAnOrderIsAsked)
{
    // The order 3, 1, 2 shows that newest first doesn't simply mean the highest id first.
    EXPECT_EQ(list("/tickets", {}, "id"), (QStringList{"3", "1", "2"}));
    // Sorted by the text of the status, so "answered" comes before "closed" and "open".
    EXPECT_EQ(list("/tickets", {{"sort", "status"}, {"dir", "asc"}}, "status"), (QStringList{"answered", "closed", "open"}));
    EXPECT_EQ(list("/tickets", {{"status", "closed"}}, "id"), QStringList{"2"});
    // The date range limits the rows but leaves the default order in place, again not the order of
    // the ids.
    EXPECT_EQ(list("/audit", {{"from", "2026-12-12"}, {"to", "2026-12-13"}}, "id"), (QStringList{"4", "2", "3", "6", "5"}));
    EXPECT_EQ(list("/audit", {{"search", "instapay"}}, "id"), QStringList{});
    // The search finds the word inside a longer action name.
    EXPECT_EQ(list("/audit", {{"search", "pin"}}, "action"), QStringList{"pin_failed"});
}

} // namespace
