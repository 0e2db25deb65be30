/*
 * Plays the part of an offline client that syncs with the fake service: push sends queued
 * operations, pull fetches rows changed since a bookmark. SyncControl works on the server's State
 * directly and scripts what the requests then meet, such as a rejection, a failing batch, a fixed
 * server time or a page size, so it has to be called before the request it should affect. What a
 * push left behind is read through accepted.
 */
#include "core/errors/api_exception.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "sync_routes.h"

using FakeApi::SyncControl::accepted;
using TestSupport::await;

namespace {

class FakeSyncTest : public FakeApiTest
{
protected:
    void SetUp() override
    {
        FakeApiTest::SetUp();
        signIn();
    }

    // Returns one result for each operation, in the order sent, which lets the tests pair them by
    // index.
    json::array push(json::array operations)
    {
        const json::object reply = await(client->post("/sync/push", json::object{{"operations", std::move(operations)}}));
        return reply.at("data").as_array();
    }

    // A null bookmark asks for everything. The reply is returned whole, as the server time stands
    // outside the data.
    json::object pull(const char *entity, json::value since = nullptr, int page = 1)
    {
        return await(client->get("/sync/pull", json::object{{"entity", entity}, {"since", since}, {"page", page}}));
    }

    // Builds a complete operation. Tests replace the payload to make an invalid one.
    static json::object op(const char *uuid, json::value payload = json::object{{"total", 10}})
    {
        return json::object{{"uuid", uuid}, {"entity", "invoice"}, {"payload", std::move(payload)}};
    }
};

} // namespace

TEST_F(FakeSyncTest, PushAcceptsAnOperationOnceHoweverOftenItComes)
{
    EXPECT_EQ(Json::write(push({op("a"), op("b")})),
              R"([{"uuid":"a","status":"ok","message":null},{"uuid":"b","status":"ok","message":null}])");
    // The answer was lost and the client sends the same operations again.
    EXPECT_EQ(Json::write(push({op("b"), op("a")})),
              R"([{"uuid":"b","status":"ok","message":null},{"uuid":"a","status":"ok","message":null}])");
    // Four operations arrived but two were kept, in the order of their first arrival. The repeated
    // ones are still answered with "ok", so that the client can clear its queue.
    ASSERT_EQ(accepted(server->state()).size(), 2u);
    EXPECT_EQ(accepted(server->state())[0].at("uuid"), "a");
    EXPECT_EQ(Json::write(accepted(server->state())[1].at("payload")), R"({"total":10})");
}

TEST_F(FakeSyncTest, PushAnswersScriptedRejectionsAndRefusesIncompleteOperations)
{
    // The rejection is tied to the operation's uuid, so it has to be scripted before "a" is sent.
    FakeApi::SyncControl::reject(server->state(), "a", "rejected", "Shift closed");
    // Three different refusals in one batch: a scripted one, a payload that is text instead of an
    // object, and an operation without uuid or payload. A bad entry doesn't stop the others from
    // being answered.
    const json::array results = push({op("a"), op("b", "not a map"), json::object{{"entity", "invoice"}}});
    EXPECT_EQ(Json::write(results[0]), R"({"uuid":"a","status":"rejected","message":"Shift closed"})");
    EXPECT_EQ(results[1].at("status"), "invalid");
    EXPECT_EQ(results[2].at("status"), "invalid");
    EXPECT_TRUE(accepted(server->state()).empty());
}

TEST_F(FakeSyncTest, PushRefusesMoreThanFiftyOperationsAndCanFailAScriptedBatch)
{
    json::array many;
    // 51 operations, one above the limit. The whole batch is refused, and the count at the end
    // shows that none of them was stored.
    for (int i = 0; i < 51; ++i)
        many.push_back(op(std::to_string(i).c_str()));
    EXPECT_THROW(push(many), ApiException);

    // Counts pushes from here on: the first passes, the second fails with 503, and the third
    // passes again.
    FakeApi::SyncControl::failPush(server->state(), 2, 503, "Maintenance");
    EXPECT_NO_THROW(push({op("first")}));
    try {
        push({op("second")});
        FAIL();
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 503);
    }
    EXPECT_NO_THROW(push({op("third")}));
    // "first" and "third"; the failed batch left nothing behind.
    EXPECT_EQ(accepted(server->state()).size(), 2u);
}

TEST_F(FakeSyncTest, PullServesChangedRowsPageByPageWithTheServerTime)
{
    FakeApi::SyncControl::setServerTime(server->state(), "2024-11-01T08:00:00.000Z");
    FakeApi::SyncControl::setPageSize(server->state(), 100);
    const json::object first = pull("stock");
    EXPECT_EQ(first.at("server_time"), "2024-11-01T08:00:00.000Z");
    const std::size_t seeded = server->state().table("stock").size();
    // Rounds up, so a part-filled last page counts: 250 rows would give (250 + 99) / 100 = 3
    // pages.
    EXPECT_EQ(first.at("data").at("last_page"), std::int64_t((seeded + 99) / 100));
    EXPECT_EQ(first.at("data").at("rows").as_array().size(), 100u);

    // Since a bookmark: only rows changed at or after it, deletions included.
    json::array &brands = server->state().table("brands");
    brands.push_back(json::object{{"id", 50}, {"name", "New"}, {"updated_at", "2024-11-01T09:00:00.000Z"}});
    // Has no updated_at at all, so the deletion time alone must bring it into the pull.
    brands.push_back(json::object{{"id", 51}, {"name", "Gone"}, {"deleted_at", "2024-11-01T09:30:00.000Z"}});
    brands.push_back(json::object{{"id", 52}, {"name", "Old"}, {"updated_at", "2024-10-01T00:00:00.000Z"}});
    const json::array rows = pull("brands", "2024-11-01T08:00:00.000Z").at("data").at("rows").as_array();
    // Row 52 was changed before the bookmark and stays out, as do the seeded brands.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("id"), 50);
    EXPECT_EQ(rows[1].at("id"), 51);

    const json::object empty = pull("employees", "2099-01-01T00:00:00.000Z");
    // No rows means zero pages, where an ordinary empty list reports one.
    EXPECT_EQ(empty.at("data").at("last_page"), 0);
    EXPECT_THROW(pull("secrets"), ApiException);
}

TEST_F(FakeSyncTest, APullSinceABookmarkComesInTableOrderAndSeesLaterChanges)
{
    // One row a page, so the order and the page count are put to the test even with two matching
    // rows.
    FakeApi::SyncControl::setPageSize(server->state(), 1);
    const auto touch = [&](qint64 id, const char *at) { (*server->state().findById("products", id))["updated_at"] = at; };
    const auto idsSince = [&] {
        std::vector<qint64> ids;
        // Reads on until the last page the reply names. An empty pull names 0, so the loop ends
        // after its first request.
        for (int page = 1;; ++page) {
            const json::object reply = pull("products", "2024-11-01T08:00:00.000Z", page);
            for (const json::value &row : reply.at("data").at("rows").as_array())
                ids.push_back(Json::integer(row.as_object(), "id"));
            if (page >= reply.at("data").at("last_page").to_number<int>())
                break;
        }
        return ids;
    };
    // Changed later rows first, and one before the bookmark.
    touch(9, "2024-11-01T10:00:00.000Z");
    touch(4, "2024-11-01T09:00:00.000Z");
    touch(6, "2024-10-01T00:00:00.000Z");
    // Row 9 was touched before row 4 and carries the later time, yet 4 comes first: the rows
    // follow the table, not the time of change. Row 6 lies before the bookmark.
    EXPECT_EQ(idsSince(), (std::vector<qint64>{4, 9}));

    // Between two syncs one row changes again and another is put back before the bookmark.
    touch(2, "2024-11-01T11:00:00.000Z");
    touch(9, "2024-09-01T00:00:00.000Z");
    // The same pull asked again must not reuse the earlier selection: row 2 has joined, row 9 has
    // dropped out, and row 4 stays.
    EXPECT_EQ(idsSince(), (std::vector<qint64>{2, 4}));
}
