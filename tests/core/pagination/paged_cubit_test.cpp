/*
 * Drives PagedCubit<int> through loads whose replies the test releases by hand. fetch() gives the
 * cubit a function that records each request in `calls` and returns a coroutine waiting on that
 * request's PendingReply. A test starts a load, may look at the state while the request is open,
 * then calls succeed() or fail() and awaits the cubit's task. Holding several requests open and
 * answering them out of order shows which reply may change the state.
 */
#include "core/pagination/paged_cubit.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A reply the test hands over when it chooses, so replies can arrive in any order.
struct PendingReply
{
    std::coroutine_handle<> waiter;
    std::optional<Paged<int>> answer;
    std::exception_ptr failure;

    // A failure counts as an outcome too, so a coroutine that starts waiting after fail() does not
    // suspend.
    bool ready() const { return answer || failure; }
    void resume()
    {
        // The handle is emptied before the coroutine runs, so the same suspension is never resumed
        // twice. With no waiter yet, the outcome just stays stored and await_ready() finds it
        // later.
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
    void succeed(Paged<int> page)
    {
        // The answer must be stored before resume(), because the coroutine continues inside that
        // call and reads it there.
        answer = std::move(page);
        resume();
    }
    void fail(const char *message)
    {
        failure = std::make_exception_ptr(std::runtime_error(message));
        resume();
    }
};

// Owns nothing: GCC 12 may destroy an awaiter temporary inside `co_await` twice, which would
// drop a shared reference too many. The coroutine's own parameter keeps the reply alive.
struct Awaiter
{
    PendingReply *reply;
    bool await_ready() const { return reply->ready(); }
    // There is room for one waiter per reply; a second coroutine waiting on it would overwrite the
    // first handle, which would then never be resumed.
    void await_suspend(std::coroutine_handle<> handle) { reply->waiter = handle; }
    void await_resume() const {}
};

QCoro::Task<Paged<int>> answerOf(std::shared_ptr<PendingReply> reply)
{
    Awaiter waiting{reply.get()};
    co_await waiting;
    // The failure is thrown from inside the coroutine, so it reaches the cubit as an exception
    // from awaiting its fetch. Past this check the answer is set, since waiting ends only once one
    // of the two is.
    if (reply->failure)
        std::rethrow_exception(reply->failure);
    co_return *reply->answer;
}

// One recorded request: the arguments the cubit passed, and the reply shared with the coroutine
// that waits for it.
struct FetchCall
{
    int page;
    int perPage;
    json::object filters;
    std::shared_ptr<PendingReply> reply;
};

Paged<int> pageOf(int number, QList<int> rows)
{
    Paged<int> page;
    page.data = std::move(rows);
    page.page = number;
    page.total = 100;
    page.lastPage = 10;
    return page;
}

class PagedCubitTest : public ::testing::Test
{
protected:
    // The returned function captures the fixture, so a cubit must not fetch after the fixture is
    // gone. The cubits here live inside the test bodies, which end first.
    PagedCubit<int>::Fetch fetch()
    {
        return [this](int page, int perPage, json::object filters) {
            auto reply = std::make_shared<PendingReply>();
            calls.push_back({page, perPage, std::move(filters), reply});
            return answerOf(reply);
        };
    }

    // Loads `number` and answers at once.
    void showPage(PagedCubit<int> &cubit, int number)
    {
        // A QCoro task runs at once up to its first suspension, so the request is already in
        // `calls` when load() returns and calls.back() is this one.
        QCoro::Task<> loading = cubit.load(number);
        calls.back().reply->succeed(pageOf(number, {number}));
        TestSupport::await(std::move(loading));
    }

    // Kept in the order the cubit asked, so calls.back() is the newest request.
    std::vector<FetchCall> calls;
};

// The state says loading from the start, before any request exists.
TEST_F(PagedCubitTest, StartsLoadingWithTheGivenFiltersAndFetchesNothing)
{
    PagedCubit<int> cubit(fetch(), json::object{{"type", "customer"}});
    EXPECT_TRUE(cubit.state().loading);
    EXPECT_FALSE(cubit.state().page.has_value());
    EXPECT_EQ(cubit.state().perPage, 10);
    EXPECT_EQ(Json::write(cubit.state().filters), R"({"type":"customer"})");
    EXPECT_TRUE(calls.empty());
}

TEST_F(PagedCubitTest, OnlyTheNewestRequestPublishesItsReply)
{
    PagedCubit<int> cubit(fetch());
    QCoro::Task<> first = cubit.load(1);
    QCoro::Task<> second = cubit.load(2);
    ASSERT_EQ(calls.size(), 2u);

    calls[1].reply->succeed(pageOf(2, {20, 21}));
    TestSupport::await(std::move(second));
    ASSERT_TRUE(cubit.state().page.has_value());
    EXPECT_EQ(cubit.state().page->page, 2);

    // Counting starts after page 2 is published, so a signal counted here could only come from the
    // outdated reply to page 1.
    int published = 0;
    QObject::connect(&cubit, &CubitBase::changed, [&] { ++published; });
    calls[0].reply->succeed(pageOf(1, {10}));
    TestSupport::await(std::move(first));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(cubit.state().page->data, (QList<int>{20, 21}));
    EXPECT_FALSE(cubit.state().loading);
}

// Both requests ask for page 1, so the page number cannot tell the replies apart; only the order
// of the calls can. Loading stays true after the first fails because the second is still open.
TEST_F(PagedCubitTest, ASupersededFailureIsDroppedToo)
{
    PagedCubit<int> cubit(fetch());
    QCoro::Task<> first = cubit.load(1);
    QCoro::Task<> second = cubit.load(1);
    calls[0].reply->fail("late");
    TestSupport::await(std::move(first));
    EXPECT_FALSE(cubit.state().error);
    EXPECT_TRUE(cubit.state().loading);

    calls[1].reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(second));
    EXPECT_FALSE(cubit.state().error);
    EXPECT_FALSE(cubit.state().loading);
}

TEST_F(PagedCubitTest, AFailedReloadKeepsThePageShown)
{
    PagedCubit<int> cubit(fetch());
    showPage(cubit, 2);

    QCoro::Task<> reload = cubit.refresh();
    EXPECT_TRUE(cubit.state().loading);
    EXPECT_EQ(cubit.state().page->page, 2);
    calls.back().reply->fail("HTTP 500");
    TestSupport::await(std::move(reload));

    EXPECT_FALSE(cubit.state().loading);
    ASSERT_TRUE(cubit.state().error);
    EXPECT_EQ(cubit.state().page->page, 2);
    EXPECT_THROW(std::rethrow_exception(cubit.state().error), std::runtime_error);

    // The next load clears the failure as soon as it starts.
    QCoro::Task<> again = cubit.load(1);
    EXPECT_FALSE(cubit.state().error);
    calls.back().reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(again));
}

TEST_F(PagedCubitTest, AFailedFirstLoadLeavesNoPage)
{
    PagedCubit<int> cubit(fetch());
    QCoro::Task<> loading = cubit.load();
    calls.back().reply->fail("offline");
    TestSupport::await(std::move(loading));
    EXPECT_FALSE(cubit.state().page.has_value());
    EXPECT_TRUE(cubit.state().error);
    EXPECT_FALSE(cubit.state().loading);
}

// The first reply calls itself page 3 although page 1 was asked for. The next refresh asks for 3,
// so it follows the number in the shown page, not the last one requested.
TEST_F(PagedCubitTest, RefreshReloadsTheShownPageOrTheFirst)
{
    PagedCubit<int> cubit(fetch());
    QCoro::Task<> first = cubit.refresh();
    EXPECT_EQ(calls.back().page, 1);
    calls.back().reply->succeed(pageOf(3, {3}));
    TestSupport::await(std::move(first));

    QCoro::Task<> again = cubit.refresh();
    EXPECT_EQ(calls.back().page, 3);
    calls.back().reply->succeed(pageOf(3, {3}));
    TestSupport::await(std::move(again));
}

// The new size is in the state before the reply arrives. Page 4 at the old size would start at a
// different row at 25 per page, so the request goes to page 1.
TEST_F(PagedCubitTest, APageSizeChangeGoesBackToTheFirstPage)
{
    PagedCubit<int> cubit(fetch());
    showPage(cubit, 4);

    QCoro::Task<> loading = cubit.setPerPage(25);
    EXPECT_EQ(cubit.state().perPage, 25);
    EXPECT_TRUE(cubit.state().loading);
    EXPECT_EQ(calls.back().page, 1);
    EXPECT_EQ(calls.back().perPage, 25);
    calls.back().reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(loading));
    EXPECT_EQ(cubit.state().perPage, 25);
}

// Each call changes the filters left by the one before: two keys are added, an empty string
// removes `search`, and null removes `category_id`. The comparison is on written JSON, so key
// order counts as well.
TEST_F(PagedCubitTest, FiltersMergeAndEmptyValuesRemoveTheirKey)
{
    PagedCubit<int> cubit(fetch(), json::object{{"sort", "name"}});
    showPage(cubit, 3);

    QCoro::Task<> searching = cubit.setFilters(json::object{{"search", "milk"}, {"category_id", 5}});
    EXPECT_EQ(calls.back().page, 1);
    EXPECT_EQ(Json::write(calls.back().filters), R"({"sort":"name","search":"milk","category_id":5})");
    calls.back().reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(searching));

    QCoro::Task<> cleared = cubit.setFilter(QStringLiteral("search"), "");
    EXPECT_EQ(Json::write(calls.back().filters), R"({"sort":"name","category_id":5})");
    calls.back().reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(cleared));

    QCoro::Task<> nulled = cubit.setFilters(json::object{{"category_id", nullptr}, {"low_stock", true}});
    EXPECT_EQ(Json::write(calls.back().filters), R"({"sort":"name","low_stock":true})");
    EXPECT_EQ(Json::write(cubit.state().filters), R"({"sort":"name","low_stock":true})");
    calls.back().reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(nulled));
}

TEST_F(PagedCubitTest, AClosedOrDeletedHolderDropsThePendingReply)
{
    PagedCubit<int> cubit(fetch());
    QCoro::Task<> loading = cubit.load();
    cubit.close();
    calls.back().reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(loading));
    EXPECT_FALSE(cubit.state().page.has_value());

    // The cubit is destroyed while its load is suspended. There is nothing left to inspect, so the
    // check is that the task still runs to its end without throwing.
    auto gone = std::make_unique<PagedCubit<int>>(fetch());
    QCoro::Task<> orphan = gone->load();
    gone.reset();
    calls.back().reply->succeed(pageOf(1, {1}));
    TestSupport::await(std::move(orphan));
}

} // namespace
