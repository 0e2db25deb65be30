/*
 * Runs a sync holder against a fake server, fake connectivity and a clock the tests move by hand,
 * and checks the status it publishes. A sync pushes the outbox first and pulls afterwards, and a
 * failed push skips the pull. Syncs are set off by direct calls, by start, by a connection report
 * or by the timer, and a second one does not run beside the first. Some tests hold a server
 * answer, stop the holder and then release the answer, to see what a late reply may still change.
 */
#include "core/sync/sync_cubit.h"

#include "core/errors/api_exception.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/sync_fixture.h"

#include <QTest>

using TestSupport::await;
using namespace std::chrono_literals;

namespace {

class SyncCubitTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: the cubit is built over the service it sets up.
        SyncFixture::SetUp();
        cubit = std::make_unique<SyncCubit>(*service, connectivity, clock);
        QObject::connect(cubit.get(), &CubitBase::changed, [this] { published.push_back(cubit->state()); });
    }

    void TearDown() override
    {
        // The cubit goes before the service it uses. It must also go before the published list,
        // which is declared after it and would otherwise be destroyed first while the handler
        // still refers to it.
        cubit.reset();
        SyncFixture::TearDown();
    }

    // Full sync attempts the server saw: each pull starts with the first entity.
    int pullsStarted() const { return int(pullRequests().filter("categories#1").size()); }

    // Runs the event loop until the sync ends, for five seconds at most. It returns at once if no
    // sync has begun, so call it only after something has started one. A timeout fails the test
    // but leaves only this helper, not the calling test.
    void waitUntilIdle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cubit->state().syncing; }, 5000));
    }

    FakeConnectivity connectivity;
    std::unique_ptr<SyncCubit> cubit;
    std::vector<SyncStatus> published;
};

} // namespace

TEST_F(SyncCubitTest, ASuccessfulSyncPublishesItsOutcome)
{
    const std::vector<QString> keys = enqueueSales(3);
    FakeApi::SyncControl::reject(serverState(), keys[0], "rejected", "Closed shift");
    // Taken before the sync, yet equal to its lastSync, because time stands still unless a test
    // moves it.
    const QDateTime end = clock.now();

    await(cubit->syncNow());

    // At least the start and the end are published; states in between are left open.
    ASSERT_GE(published.size(), 2u);
    EXPECT_TRUE(published.front().syncing);
    // Of three sales two are accepted. The rejected one stays in the outbox, so it counts as
    // pending as well as rejected.
    EXPECT_EQ(cubit->state(),
              (SyncStatus{.online = true, .syncing = false, .pending = 1, .rejected = 1, .lastSync = end}));
    EXPECT_EQ(pullsStarted(), 1);
}

TEST_F(SyncCubitTest, ASecondSyncWhileOneRunsReturnsAtOnce)
{
    enqueueSales(2);
    // A QCoro task runs on the call itself up to its first wait, so this sync is already under way
    // when the next line asks for another.
    QCoro::Task<> first = cubit->syncNow();
    QCoro::Task<> second = cubit->syncNow();
    EXPECT_TRUE(second.isReady());
    await(std::move(first));
    EXPECT_EQ(pushedBatches().size(), 1u);
    EXPECT_EQ(pullsStarted(), 1);
}

// One way for a sync to fail: arm prepares the server for it, and online is what the status must
// say afterwards.
struct Outcome
{
    const char *name;
    std::function<void(FlakyServer &)> arm;
    bool online;
};

void PrintTo(const Outcome &outcome, std::ostream *out)
{
    *out << outcome.name;
}

// The parameter interface is added on its own because the fixture already derives from the test
// base; TestWithParam would bring in a second one.
class SyncCubitFailureTest : public SyncCubitTest, public ::testing::WithParamInterface<Outcome>
{};

// Only a server that could not be reached means offline. Failures never leave syncNow; the
// last successful sync and the rejected count stay as they were.
TEST_P(SyncCubitFailureTest, AFailedSyncBecomesStatus)
{
    const std::vector<QString> keys = enqueueSales(1);
    FakeApi::SyncControl::reject(serverState(), keys[0], "rejected", "No");
    // A good sync first, to give the failed one a lastSync and a rejected count that it could
    // wrongly change.
    await(cubit->syncNow());
    const SyncStatus before = cubit->state();
    ASSERT_EQ(before.rejected, 1);
    ASSERT_TRUE(before.lastSync);

    enqueueSales(2);
    // Ten minutes on, so a failed sync that stamped its own time would show up in lastSync.
    clock.setNow(clock.now().addSecs(600));
    GetParam().arm(*server);
    // Forgets the first sync's requests, so that the pull count below covers the failed sync
    // alone.
    server->clearRequests();
    EXPECT_NO_THROW(await(cubit->syncNow()));

    // Pending is 3: the rejected sale still in the outbox and the two new ones that were never
    // accepted.
    EXPECT_EQ(cubit->state(), (SyncStatus{.online = GetParam().online,
                                          .syncing = false,
                                          .pending = 3,
                                          .rejected = 1,
                                          .lastSync = before.lastSync}));
    EXPECT_EQ(pullsStarted(), 0) << "a failed push skips the pull";
}

// A 500 and an empty object both come from a server that was reached, so they expect online; a
// dropped request does not. The names become test name suffixes, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SyncCubitFailureTest,
    ::testing::Values(
        Outcome{"Unreachable", [](FlakyServer &s) { s.failRequest(1, FlakyServer::Failure::Drop, -1); }, false},
        Outcome{"ServerError", [](FlakyServer &s) { FakeApi::SyncControl::failPush(s.state(), 1, 500); }, true},
        Outcome{"OddReply",
                [](FlakyServer &s) {
                    s.route("POST", SyncService::kPushPath, [](const FakeApi::Request &, FakeApi::State &) {
                        return FakeApi::Response::ok(json::object{});
                    });
                },
                true}),
    [](const ::testing::TestParamInfo<Outcome> &info) { return std::string(info.param.name); });

TEST_F(SyncCubitTest, AnOddReplyLeavesTheOnlineFlagAsItWas)
{
    cubit->start();
    waitUntilIdle();
    // Starts from offline, since from online a reply that set the flag would look the same as one
    // that left it alone.
    connectivity.report({ConnectionKind::None});
    ASSERT_FALSE(cubit->state().online);
    server->route("POST", SyncService::kPushPath,
                  [](const FakeApi::Request &, FakeApi::State &) { return FakeApi::Response::ok(json::object{}); });
    enqueueSales(1);
    await(cubit->syncNow());
    EXPECT_FALSE(cubit->state().online);
}

TEST_F(SyncCubitTest, ConnectivityReportsSetOnlineAndAConnectionStartsASync)
{
    cubit->start();
    waitUntilIdle();
    ASSERT_EQ(pullsStarted(), 1);

    connectivity.report({ConnectionKind::None});
    EXPECT_FALSE(cubit->state().online);
    EXPECT_FALSE(cubit->state().syncing);

    // One real connection is enough, even with None reported beside it. The sync is already
    // running when the report returns.
    connectivity.report({ConnectionKind::None, ConnectionKind::Wifi});
    EXPECT_TRUE(cubit->state().online);
    EXPECT_TRUE(cubit->state().syncing);
    waitUntilIdle();
    EXPECT_EQ(pullsStarted(), 2);
}

TEST_F(SyncCubitTest, StartTwiceKeepsOneSubscriptionAndOneTimerAndStopForgetsBoth)
{
    cubit->start();
    cubit->start(); // finds the first attempt still running
    EXPECT_EQ(connectivity.listeners(), 1);
    EXPECT_EQ(clock.pendingTimers(), 1u);
    waitUntilIdle();
    EXPECT_EQ(pullsStarted(), 1);

    cubit->stop();
    EXPECT_EQ(connectivity.listeners(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    connectivity.report({ConnectionKind::None});
    EXPECT_TRUE(cubit->state().online) << "no longer listening";

    cubit->start();
    EXPECT_EQ(connectivity.listeners(), 1);
    EXPECT_EQ(clock.pendingTimers(), 1u);
    waitUntilIdle();
    // One pull for each start that took effect: the doubled start added none.
    EXPECT_EQ(pullsStarted(), 2);
}

TEST_F(SyncCubitTest, RefreshPendingPublishesTheOutboxCount)
{
    enqueueSales(4);
    cubit->refreshPending();
    EXPECT_EQ(cubit->state().pending, 4);
    // Queueing four sales published nothing by itself; the single entry comes from refreshPending.
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(SyncCubitTest, AfterCloseARunningSyncCompletesWithoutPublishing)
{
    enqueueSales(2);
    QCoro::Task<> running = cubit->syncNow();
    cubit->close();
    // Counted after the close, so the state published when the sync began is not held against it.
    const std::size_t seen = published.size();
    await(std::move(running));
    EXPECT_EQ(published.size(), seen);
    EXPECT_EQ(service->pendingCount(), 0) << "the sync itself still ran";
    EXPECT_EQ(connectivity.listeners(), 0);
    cubit->start();
    EXPECT_EQ(connectivity.listeners(), 0) << "a closed holder does not start again";
}

// Sync work belongs to the session that started it: a stop (a sign-out, another user) drops the
// attempt in flight, and the next start syncs at once instead of finding the old one busy.
TEST_F(SyncCubitTest, StopDropsThePullInFlightAndTheNextStartSyncsAtOnce)
{
    // The seventh request of a sync is its page of products.
    server->inject("GET", SyncService::kPullPath, FakeApi::Fault::hold().after(6).times(1));
    cubit->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    cubit->stop();
    EXPECT_FALSE(cubit->state().syncing);

    // What the service holds by the time the next session syncs.
    serverState().table("products") = json::array{json::object{{"id", 12}, {"name", "Cocoa"}}};
    // The hold was good for one request only, so this sync's own page of products gets through.
    cubit->start();
    // The first attempt never finished, so a lastSync can only come from the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cubit->state().lastSync.has_value(); }, 5000));
    const qsizetype asked = pullRequests().size();

    // The old answer arrives only now, when the new session's records are already stored and could
    // be overwritten.
    ASSERT_TRUE(TestSupport::releaseHeldAndRead(*server, *client));
    EXPECT_EQ(db->count(LocalDb::products), 1) << "the dropped page wrote nothing";
    EXPECT_TRUE(db->get(LocalDb::products, 12));
    EXPECT_EQ(pullRequests().size(), asked) << "and the dropped attempt asks for nothing more";
    EXPECT_FALSE(cubit->state().syncing);
}

// A push answered after the stop still settles the outbox, since the service has the sales and
// keeps its word on the others, but the stopped attempt goes no further.
TEST_F(SyncCubitTest, APushAnsweredAfterTheStopSettlesTheOutboxAndGoesNoFurther)
{
    const std::vector<QString> keys = enqueueSales(3);
    FakeApi::SyncControl::reject(serverState(), keys[1], "rejected", "Closed shift");
    server->inject("POST", SyncService::kPushPath, FakeApi::Fault::hold().times(1));
    cubit->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    cubit->stop();

    ASSERT_TRUE(TestSupport::releaseHeldAndRead(*server, *client));
    // Three queued, two accepted and removed, so only the rejected sale is left.
    EXPECT_EQ(service->pendingCount(), 1) << "no sale lost, none sent twice";
    EXPECT_EQ(Json::text(*db->get(LocalDb::outbox, keys[1]), "status"), "rejected");
    EXPECT_TRUE(pullRequests().isEmpty());
    EXPECT_FALSE(cubit->state().syncing);
}

// The two-minute period runs on the clock: the test moves it instead of waiting.
TEST_F(SyncCubitTest, ThePeriodicTimerSyncsEveryTwoMinutesUntilStopped)
{
    cubit->start();
    waitUntilIdle();
    ASSERT_EQ(pullsStarted(), 1);

    // One tick short of the period nothing may run; the next tick completes it and starts the
    // sync.
    clock.advance(SyncCubit::kInterval.count() - 1);
    EXPECT_FALSE(cubit->state().syncing);
    clock.advance(1);
    EXPECT_TRUE(cubit->state().syncing);
    // The sync must end before the clock moves on, or the next period would find it busy and start
    // none.
    waitUntilIdle();
    clock.advance(SyncCubit::kInterval.count());
    waitUntilIdle();
    // One pull from start and one from each of the two periods.
    EXPECT_EQ(pullsStarted(), 3);

    cubit->stop();
    clock.advance(10 * SyncCubit::kInterval.count());
    EXPECT_FALSE(cubit->state().syncing);
    EXPECT_EQ(pullsStarted(), 3);
}

TEST_F(SyncCubitTest, AHolderThatDiesTakesItsTimerWithIt)
{
    cubit->start();
    waitUntilIdle();
    ASSERT_EQ(clock.pendingTimers(), 1u);
    // Destroyed without a stop, so the destructor itself has to cancel the timer; otherwise the
    // advance below would fire it for an object that is gone.
    cubit.reset();
    EXPECT_EQ(clock.pendingTimers(), 0u);
    clock.advance(SyncCubit::kInterval.count());
    EXPECT_EQ(pullsStarted(), 1);
}
