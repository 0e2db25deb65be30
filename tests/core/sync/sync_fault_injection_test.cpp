#include "core/sync/sync_cubit.h"

#include "support/await_task.h"
#include "support/fake_connectivity.h"
#include "support/sync_fixture.h"

#include <map>

using TestSupport::await;
using namespace std::chrono_literals;

// Whatever request of a push-and-pull the network eats, and however (before the server saw
// it, or after it acted but before the answer came back), running the sync again until it
// succeeds must leave the server with every operation exactly once, the outbox empty and the
// local stores equal to the server's. N runs over every request of a clean sync.
namespace {

constexpr int kOperations = 120; // three batches
constexpr int kMaxRetries = 10;

class SyncFaultInjectionTest : public SyncFixture, public ::testing::WithParamInterface<FlakyServer::Failure>
{
protected:
    // The shipped demo store, in pages large enough to keep the request count small.
    FakeApi::State serverSeed() override
    {
        FakeApi::State state = FakeApi::State::fromSeedDir(FakeApi::State::defaultSeedDir());
        FakeApi::SyncControl::setPageSize(state, 250);
        return state;
    }

    // Runs one attempt through the state holder, as the application does.
    bool syncOnce()
    {
        FakeConnectivity connectivity;
        SyncCubit cubit(*service, connectivity, clock);
        await(cubit.syncNow());
        return cubit.state().lastSync.has_value();
    }

    void expectConverged(const std::vector<QString> &keys, int n)
    {
        std::map<QString, int> seen;
        for (const json::value &op : FakeApi::SyncControl::accepted(serverState()))
            ++seen[Json::qstr(op.at("uuid").as_string())];
        EXPECT_EQ(seen.size(), keys.size()) << "N=" << n;
        for (const QString &key : keys)
            EXPECT_EQ(seen[key], 1) << "N=" << n << " operation " << key.toStdString();
        EXPECT_EQ(service->pendingCount(), 0) << "N=" << n;
        EXPECT_EQ(db->count(LocalDb::products), qint64(serverState().table("products").size())) << "N=" << n;
        EXPECT_EQ(db->count(LocalDb::stock), qint64(serverState().table("stock").size())) << "N=" << n;
        EXPECT_TRUE(db->getMeta<QString>(SyncService::kLastSyncKey)) << "N=" << n;
    }
};

} // namespace

TEST_P(SyncFaultInjectionTest, EveryOperationArrivesExactlyOnceWhicheverRequestFails)
{
    int n = 1;
    for (;; ++n) {
        // A fresh device and server for every N.
        TearDown();
        SetUp();
        // How long a stalled request keeps the client waiting. A dropped connection or a lost
        // reply fails at once: they keep a timeout no loaded machine reaches on a request the
        // server answers, or a sync with nothing broken would fail.
        client->setDefaultTimeout(GetParam() == FlakyServer::Failure::Stall ? 1s : 30s);
        const std::vector<QString> keys = enqueueSales(kOperations);
        server->failRequestAndResends(n, GetParam());

        bool synced = syncOnce();
        if (!server->fired()) {
            ASSERT_TRUE(synced);
            expectConverged(keys, n);
            break; // N is past the last request: nothing left to break
        }
        EXPECT_FALSE(synced) << "the failure at N=" << n << " never reached the client";
        for (int retry = 0; !synced && retry < kMaxRetries; ++retry)
            synced = syncOnce();
        ASSERT_TRUE(synced) << "no successful sync after the failure at N=" << n;
        expectConverged(keys, n);
        if (HasFailure())
            return;
    }
    // Three pushes and at least one page of each of the ten entities.
    EXPECT_GE(n, 3 + 10 + 1);
}

INSTANTIATE_TEST_SUITE_P(Failures, SyncFaultInjectionTest,
                         ::testing::Values(FlakyServer::Failure::Drop, FlakyServer::Failure::Stall,
                                           FlakyServer::Failure::LoseReply),
                         [](const ::testing::TestParamInfo<FlakyServer::Failure> &info) {
                             return ::testing::PrintToString(info.param);
                         });
