#pragma once

#include "support/await_task.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_service.h"
#include "fake_clock.h"
#include "flaky_server.h"
#include "sync_routes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The sync engine on a real database file, talking over real HTTP to a fake service that
// holds a small catalogue (or the shipped demo seed) and can fail on the wire.
class SyncFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        clock.setNow(QDateTime(QDate(2024, 10, 31), QTime(23, 59, 59, 500)));
        server = std::make_unique<FlakyServer>(serverSeed());
        server->start();
        client = std::make_unique<ApiClient>(server->origin());
        client->setToken(server->state().issueToken(1));
        db = LocalDb::open(m_dir->path());
        service = std::make_unique<SyncService>(*client, *db, clock);
    }

    void TearDown() override
    {
        service.reset();
        db.reset();
        client.reset();
        server.reset();
        m_dir.reset();
    }

    // A few rows of every kind; tests add what they need.
    virtual FakeApi::State serverSeed()
    {
        FakeApi::State state;
        state.table("categories") = json::array{json::object{{"id", 1}, {"name", "Drinks"}},
                                                json::object{{"id", 2}, {"name", "Snacks"}}};
        state.table("products") = json::array{json::object{{"id", 10}, {"name", "Tea"}, {"sell_price", 25}},
                                              json::object{{"id", 11}, {"name", "Coffee"}, {"sell_price", 60}}};
        state.table("stock") = json::array{json::object{{"product_id", 10}, {"warehouse_id", 1}, {"quantity", 7}}};
        return state;
    }

    FakeApi::State &serverState() { return server->state(); }

    // The uuids of the operations in each push request the service received, in order.
    std::vector<std::vector<QString>> pushedBatches() const
    {
        std::vector<std::vector<QString>> batches;
        for (const FakeApi::Request &request : server->requestsTo("POST", SyncService::kPushPath)) {
            std::vector<QString> uuids;
            const json::object body = request.jsonObject();
            for (const json::value &op : body.at("operations").as_array())
                uuids.push_back(Json::qstr(op.at("uuid").as_string()));
            batches.push_back(std::move(uuids));
        }
        return batches;
    }

    // The entities pulled, one entry per request, with its page.
    QStringList pullRequests() const
    {
        QStringList pulls;
        for (const FakeApi::Request &request : server->requestsTo("GET", SyncService::kPullPath))
            pulls << request.queryValue("entity").value_or("?") + QLatin1Char('#')
                         + request.queryValue("page").value_or("?");
        return pulls;
    }

    std::vector<QString> enqueueSales(int count)
    {
        std::vector<QString> keys;
        for (int i = 0; i < count; ++i) {
            keys.push_back(TestSupport::await(service->enqueue("invoice", json::object{{"number", i}})));
            clock.advance(1);
        }
        return keys;
    }

    FakeClock clock;
    std::unique_ptr<FlakyServer> server;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<SyncService> service;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
