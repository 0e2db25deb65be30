/*
 * Drives a SyncService against a fake server that can be told to fail, hold or reject requests,
 * and checks both ends: what the server received and what is left in the local database.
 * Operations queued with enqueue leave through push in batches and are removed from the outbox as
 * the server answers for them. Pull then goes entity by entity and page by page, and stores a
 * "since:" bookmark only once an entity is complete. The tests share the fixture's service, db,
 * server and clock, so server time, page size and planned failures must be set before the call
 * they are meant for.
 */
#include "core/errors/api_exception.h"
#include "support/await_task.h"
#include "support/sync_fixture.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using FakeApi::SyncControl::accepted;
using TestSupport::await;

namespace {

class SyncServiceTest : public SyncFixture
{
protected:
    std::vector<QString> pendingKeys() const
    {
        std::vector<QString> keys;
        for (const auto &record : service->pending())
            keys.push_back(record.key);
        return keys;
    }
};

// Half-open range: slice(keys, 50, 100) gives the 51st to the 100th key. The bounds are not
// checked, so from must not exceed to, nor to the size of keys.
std::vector<QString> slice(const std::vector<QString> &keys, std::size_t from, std::size_t to)
{
    return {keys.begin() + std::ptrdiff_t(from), keys.begin() + std::ptrdiff_t(to)};
}

} // namespace

// ---- the outbox ----

TEST_F(SyncServiceTest, EnqueueWritesTheOperationWithALocalTimeStampAndReturnsItsKey)
{
    const QString given = TestSupport::await(service->enqueue("invoice", json::object{{"total", 125.5}}, QStringLiteral("checkout-1")));
    EXPECT_EQ(given, "checkout-1");
    const auto record = db->get(LocalDb::outbox, given);
    ASSERT_TRUE(record);
    // Compares the whole serialised record, so field order and stray fields count too. The stamp
    // is the fixture clock's local time, with milliseconds and no zone suffix.
    EXPECT_EQ(Json::write(*record),
              R"({"entity":"invoice","payload":{"total":125.5},"created_at":"2024-10-31T23:59:59.500"})");

    const QString made = TestSupport::await(service->enqueue("expense", json::object{}));
    static const QRegularExpression v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(v4.match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(service->pendingCount(), 2);
}

// The local clock is no queue: it goes back an hour when summer time ends, and many sales
// share a millisecond. Operations must still leave in the order they were queued.
TEST_F(SyncServiceTest, OperationsLeaveInQueueOrderWhenTheClockGoesBackOrStandsStill)
{
    // The first operation is stamped 23:59:59.900 and the other three 22:59:59.900. Sorting by
    // created_at would put the first one last and leave the order of the other three to chance.
    clock.setNow(QDateTime(QDate(2024, 10, 31), QTime(23, 59, 59, 900)));
    const QString first = TestSupport::await(service->enqueue("invoice", json::object{{"n", 1}}));
    clock.setNow(clock.now().addSecs(-3600));
    const QString second = TestSupport::await(service->enqueue("invoice", json::object{{"n", 2}}));
    const QString third = TestSupport::await(service->enqueue("expense", json::object{{"n", 3}}));
    const QString fourth = TestSupport::await(service->enqueue("attendance", json::object{{"n", 4}}));

    EXPECT_EQ(pendingKeys(), (std::vector<QString>{first, second, third, fourth}));
    EXPECT_EQ(await(service->push()), 0);
    ASSERT_EQ(pushedBatches().size(), 1u);
    EXPECT_EQ(pushedBatches()[0], (std::vector<QString>{first, second, third, fourth}));
}

// Queuing under a key that is already in the outbox is an update, not a new entry: the later
// payload wins, but the operation keeps its place ahead of those queued after it.
TEST_F(SyncServiceTest, RequeueingAKeyReplacesTheOperationInItsPlace)
{
    const QString sale = TestSupport::await(service->enqueue("invoice", json::object{{"try", 1}}, QStringLiteral("sale")));
    const QString other = TestSupport::await(service->enqueue("expense", json::object{}));
    TestSupport::await(service->enqueue("invoice", json::object{{"try", 2}}, sale));
    EXPECT_EQ(pendingKeys(), (std::vector<QString>{sale, other}));
    EXPECT_EQ(Json::write(db->get(LocalDb::outbox, sale)->at("payload")), R"({"try":2})");
}

// The offline invoice is stored under the same key as its operation, which is how discard finds
// it. An unknown key must not throw.
TEST_F(SyncServiceTest, DiscardDropsTheOperationAndItsOfflineInvoice)
{
    const QString sale = TestSupport::await(service->enqueue("invoice", json::object{}));
    db->put(LocalDb::offlineInvoices, sale, json::object{{"number", "OFF-1"}});
    service->discard(sale);
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_FALSE(db->get(LocalDb::offlineInvoices, sale));
    EXPECT_NO_THROW(service->discard("never-queued"));
}

// ---- push ----

TEST_F(SyncServiceTest, PushWithAnEmptyOutboxSendsNothing)
{
    // Push returns 0 both for an empty outbox and for one that was fully accepted, so only the
    // request log shows that nothing was sent.
    EXPECT_EQ(await(service->push()), 0);
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(SyncServiceTest, PushSends120OperationsAs50And50And20OldestFirst)
{
    const std::vector<QString> keys = enqueueSales(120);
    // Each sale gets an offline invoice under its own key, and one more is stored under a key the
    // outbox does not know. Only that one may survive the push, hence the count of 1 below.
    for (const QString &key : keys)
        db->put(LocalDb::offlineInvoices, key, json::object{{"local", true}});
    db->put(LocalDb::offlineInvoices, "unrelated", json::object{});
    // The counter is static and may already have been raised by other writes in this process, so
    // only its growth can be checked.
    const qint64 changesBefore = ApiClient::changes().value();

    EXPECT_EQ(await(service->push()), 0);

    const auto batches = pushedBatches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0], slice(keys, 0, 50));
    EXPECT_EQ(batches[1], slice(keys, 50, 100));
    EXPECT_EQ(batches[2], slice(keys, 100, 120));
    // On the wire the key is called uuid, and created_at is left out: it stays on the device.
    const json::object op = server->requestsTo("POST", SyncService::kPushPath)[0].jsonObject().at("operations").at(0).as_object();
    EXPECT_EQ(Json::write(op), QByteArray(R"({"uuid":")") + keys[0].toUtf8() + R"(","entity":"invoice","payload":{"number":0}})");

    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_EQ(db->count(LocalDb::offlineInvoices), 1);
    EXPECT_EQ(accepted(serverState()).size(), 120u);
    // Each accepted batch is a write: visible lists reload.
    EXPECT_EQ(ApiClient::changes().value(), changesBefore + 3);
}

TEST_F(SyncServiceTest, ARejectedOperationKeepsTheServersWordAndIsSentAgain)
{
    const std::vector<QString> keys = enqueueSales(3);
    const QByteArray before = Json::write(*db->get(LocalDb::outbox, keys[1]));
    FakeApi::SyncControl::reject(serverState(), keys[1], "rejected", "Product 7 no longer exists");

    EXPECT_EQ(await(service->push()), 1);
    EXPECT_EQ(pendingKeys(), std::vector<QString>{keys[1]});
    const json::object kept = *db->get(LocalDb::outbox, keys[1]);
    // chopped(1) takes off the closing brace of the old record so that the two new fields can
    // follow. The original fields must therefore survive byte for byte, in the same order.
    EXPECT_EQ(Json::write(kept), before.chopped(1) + R"(,"error":"Product 7 no longer exists","status":"rejected"})");

    // Sent again, unchanged apart from its stored error, on every later push.
    EXPECT_EQ(await(service->push()), 1);
    ASSERT_EQ(pushedBatches().size(), 2u);
    EXPECT_EQ(pushedBatches()[1], std::vector<QString>{keys[1]});

    FakeApi::SyncControl::unreject(serverState(), keys[1]);
    EXPECT_EQ(await(service->push()), 0);
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_EQ(accepted(serverState()).size(), 3u);
}

// A successful reply proves nothing about an operation it passes over. Only those it reports on by
// key may leave the outbox; the others wait for the next push.
TEST_F(SyncServiceTest, OperationsTheReplyDoesNotMentionStayUntouched)
{
    const std::vector<QString> keys = enqueueSales(3);
    // A reply about one operation only, another about a key already discarded by hand.
    server->route("POST", SyncService::kPushPath, [&](const FakeApi::Request &, FakeApi::State &) {
        // After the one useful entry come two the client has to get past: a key the outbox does
        // not hold and an element that is not an object. Neither may create a record.
        return FakeApi::Response::ok(json::array{
            json::object{{"uuid", Json::jstr(keys[0])}, {"status", "ok"}, {"message", nullptr}},
            json::object{{"uuid", "gone"}, {"status", "duplicate"}, {"message", nullptr}},
            "not a map",
        });
    });
    // Two operations are still queued although the result is 1, so push does not simply return the
    // pending count.
    EXPECT_EQ(await(service->push()), 1);
    EXPECT_EQ(pendingKeys(), slice(keys, 1, 3));
    EXPECT_FALSE(db->get(LocalDb::outbox, keys[1])->contains("error"));
    EXPECT_FALSE(db->get(LocalDb::outbox, "gone"));
}

// One way to make the second batch fail. arm prepares the server before the push, and status is
// what the resulting ApiException must carry: 0 when no HTTP answer arrived.
struct BatchFailure
{
    const char *name;
    std::function<void(FlakyServer &)> arm;
    int status;
};

void PrintTo(const BatchFailure &failure, std::ostream *out)
{
    *out << failure.name;
}

class SyncPushFailureTest : public SyncServiceTest, public ::testing::WithParamInterface<BatchFailure>
{};

// The second of three batches fails: the first stays applied, the third is never sent.
TEST_P(SyncPushFailureTest, AFailedBatchEndsThePushWithEarlierBatchesApplied)
{
    const std::vector<QString> keys = enqueueSales(120);
    GetParam().arm(*server);

    // EXPECT_THROW would hide the exception object, and its status code matters here. FAIL()
    // covers a push that wrongly succeeds.
    try {
        await(service->push());
        FAIL() << "the push should fail";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), GetParam().status);
    }
    EXPECT_EQ(pendingKeys(), slice(keys, 50, 120));
    EXPECT_EQ(accepted(serverState()).size(), 50u);
    // keys[100] opens the third batch, so its absence from all the bytes received shows that the
    // push stopped at the failure.
    for (const QByteArray &body : server->wire())
        EXPECT_FALSE(body.contains(keys[100].toUtf8())) << "the third batch went out";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SyncPushFailureTest,
    ::testing::Values(
        BatchFailure{"ServerError", [](FlakyServer &s) { FakeApi::SyncControl::failPush(s.state(), 2, 500); }, 500},
        // Cut from the second request on: the network library may retry a request by itself.
        BatchFailure{"NetworkDown", [](FlakyServer &s) { s.failRequest(2, FlakyServer::Failure::Drop, -1); }, 0}),
    [](const ::testing::TestParamInfo<BatchFailure> &info) { return std::string(info.param.name); });

// The reply is an HTTP success but names no operation. Taking its count as acceptance could drop
// sales the server never stored, so both must stay queued.
TEST_F(SyncServiceTest, APushReplyWithoutAResultListFailsAndKeepsTheOutbox)
{
    enqueueSales(2);
    server->route("POST", SyncService::kPushPath, [](const FakeApi::Request &, FakeApi::State &) {
        return FakeApi::Response::ok(json::object{{"accepted", 2}});
    });
    EXPECT_THROW(await(service->push()), SyncReplyError);
    EXPECT_EQ(service->pendingCount(), 2);
}

// ---- pull ----

TEST_F(SyncServiceTest, PullFillsEveryStoreInOrderAndBookmarksEachEntity)
{
    FakeApi::SyncControl::setServerTime(serverState(), "2024-11-01T08:00:00.000Z");
    await(service->pull());

    // Stock comes last, after the products and warehouses its rows refer to. The number after # is
    // the page.
    EXPECT_EQ(pullRequests(), QStringList({"categories#1", "brands#1", "units#1", "branches#1", "warehouses#1",
                                           "accounts#1", "products#1", "contacts#1", "employees#1", "stock#1"}));
    for (const FakeApi::Request &request : server->requestsTo("GET", SyncService::kPullPath))
        EXPECT_FALSE(request.queryValue("since")) << "a first pull sends no bookmark";
    EXPECT_EQ(db->count(LocalDb::categories), 2);
    EXPECT_EQ(Json::write(*db->get(LocalDb::products, 11)), R"({"id":11,"name":"Coffee","sell_price":60})");
    // A stock row is keyed by product id and warehouse id joined with a colon, and only the
    // quantity is stored under that key.
    EXPECT_EQ(Json::write(*db->get(LocalDb::stock, "10:1")), R"({"quantity":7})");
    // Bookmarks hold the server's time, so a wrong device clock cannot make the next pull miss
    // changes. The last-sync mark below is the device's local time instead.
    for (const QString &entity : SyncService::pullOrder())
        EXPECT_EQ(db->getMeta<QString>("since:" + entity), "2024-11-01T08:00:00.000Z") << entity.toStdString();
    EXPECT_EQ(db->getMeta<QString>(SyncService::kLastSyncKey), "2024-10-31T23:59:59.500");

    // The next pull asks only for what changed since.
    server->clearRequests();
    FakeApi::SyncControl::setServerTime(serverState(), "2024-11-01T09:00:00.000Z");
    // Updated at 08:30, between the 08:00 bookmark and the new server time of 09:00, so the second
    // pull has to deliver it.
    serverState().table("products").push_back(
        json::object{{"id", 12}, {"name", "Cocoa"}, {"updated_at", "2024-11-01T08:30:00.000Z"}});
    await(service->pull());
    for (const FakeApi::Request &request : server->requestsTo("GET", SyncService::kPullPath))
        EXPECT_EQ(request.queryValue("since"), "2024-11-01T08:00:00.000Z");
    EXPECT_EQ(db->count(LocalDb::products), 3);
    EXPECT_EQ(db->getMeta<QString>("since:products"), "2024-11-01T09:00:00.000Z");
}

// Two seeded categories and ten new ones make 12 rows, so pages of 5, 5 and 2. Employees have none
// and a last_page of 0. The page count is known only from a reply, so page 1 is requested even
// then, and the loop must end after it.
TEST_F(SyncServiceTest, PullFollowsLastPageAndStopsAfterPageOneWhenItIsZero)
{
    json::array &categories = serverState().table("categories");
    for (int id = 3; id <= 12; ++id)
        categories.push_back(json::object{{"id", id}, {"name", "c" + std::to_string(id)}});
    FakeApi::SyncControl::setPageSize(serverState(), 5); // 12 categories: last_page 3; no employees: 0

    await(service->pull());
    const QStringList pulls = pullRequests();
    EXPECT_EQ(pulls.filter("categories").join(' '), "categories#1 categories#2 categories#3");
    EXPECT_EQ(pulls.filter("employees").join(' '), "employees#1");
    EXPECT_EQ(db->count(LocalDb::categories), 12);
}

// A deletion arrives as an ordinary row with deleted_at set and is turned into a removal. For
// stock the server's figure wins outright: the local 3 becomes 5, with no merging of the offline
// sale.
TEST_F(SyncServiceTest, PulledDeletionsRemoveRowsAndPulledStockOverwritesLocalMoves)
{
    db->put(LocalDb::products, 42, json::object{{"id", 42}, {"name", "Old"}});
    // Sold offline since the last pull.
    db->put(LocalDb::stock, LocalDb::stockKey(42, 1), LocalDb::stockRecord(3));
    serverState().table("products").push_back(
        json::object{{"id", 42}, {"name", "Old"}, {"deleted_at", "2024-11-01T07:00:00Z"}});
    serverState().table("stock").push_back(json::object{{"product_id", 42}, {"warehouse_id", 1}, {"quantity", 5}});

    await(service->pull());
    EXPECT_FALSE(db->get(LocalDb::products, 42));
    EXPECT_EQ(Json::write(*db->get(LocalDb::stock, "42:1")), R"({"quantity":5})");
}

// What counts is a whole-number value, however it is written: "4", 2.0 and 7.0 pass, while "abc",
// 4.5, null and a missing id do not. Accepted ids are normalised, so "4" and 2.0 give the key 4:2.
// Bad rows are skipped one by one and do not stop the good ones after them.
TEST_F(SyncServiceTest, RowsWithoutWholeNumberIdsAreSkipped)
{
    const json::array stock{
        json::object{{"product_id", "abc"}, {"warehouse_id", 1}, {"quantity", 1}},
        json::object{{"product_id", 4.5}, {"warehouse_id", 1}, {"quantity", 1}},
        json::object{{"product_id", 4}, {"warehouse_id", nullptr}, {"quantity", 1}},
        "not a map",
        json::object{{"product_id", "4"}, {"warehouse_id", 2.0}, {"quantity", 9}},
    };
    service->applyPage("stock", stock);
    db->waitForWrites();
    EXPECT_EQ(db->count(LocalDb::stock), 1);
    EXPECT_EQ(Json::write(*db->get(LocalDb::stock, "4:2")), R"({"quantity":9})");

    const json::array products{json::object{{"name", "no id"}}, json::object{{"id", "x"}}, json::object{{"id", 7.0}}};
    service->applyPage("products", products);
    db->waitForWrites();
    EXPECT_EQ(db->count(LocalDb::products), 1);
    EXPECT_TRUE(db->get(LocalDb::products, 7));

    // A bad row in a pulled page does not stop the sync or hold the bookmark back.
    serverState().table("stock").push_back(json::object{{"product_id", "SKU-1"}, {"warehouse_id", 1}, {"quantity", 1}});
    FakeApi::SyncControl::setServerTime(serverState(), "2024-11-01T08:00:00.000Z");
    EXPECT_NO_THROW(await(service->pull()));
    EXPECT_EQ(db->getMeta<QString>("since:stock"), "2024-11-01T08:00:00.000Z");
}

// Pages are stored as they arrive, but the bookmark moves only when the entity is complete.
// Products 20 and 21 are therefore kept while the bookmark stays at October 1, and the next pull
// asks for the same range again, so product 22 is not missed.
TEST_F(SyncServiceTest, AFailedPullKeepsTheOldBookmarkAndLeavesLaterEntitiesForNextTime)
{
    db->setMeta("since:products", "2024-10-01T00:00:00.000Z");
    FakeApi::SyncControl::setServerTime(serverState(), "2024-11-01T08:00:00.000Z");
    FakeApi::SyncControl::setPageSize(serverState(), 1);
    for (int id = 20; id < 23; ++id)
        serverState().table("products").push_back(
            json::object{{"id", id}, {"name", "new"}, {"updated_at", "2024-10-15T00:00:00Z"}});
    // Products: pages 1 and 2 arrive, page 3 does not.
    server->failWhen([](const QHttpServerRequest &request, int) {
        // The failure is chosen by entity and page, because with one row a page the number of
        // requests before products depends on how many rows the earlier entities have.
        const QUrlQuery query(request.url());
        return query.queryItemValue("entity") == "products" && query.queryItemValue("page") == "3";
    }, FlakyServer::Failure::Drop);

    try {
        await(service->pull());
        FAIL() << "the pull should fail";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 0);
    }
    EXPECT_TRUE(db->get(LocalDb::products, 20));
    EXPECT_TRUE(db->get(LocalDb::products, 21));
    EXPECT_FALSE(db->get(LocalDb::products, 22));
    EXPECT_EQ(db->getMeta<QString>("since:products"), "2024-10-01T00:00:00.000Z");
    // Accounts precede products in the pull order and were complete, so their bookmark has moved.
    // Contacts follow products and were never requested. The last-sync mark stands for a whole
    // pull, so it is absent.
    EXPECT_EQ(db->getMeta<QString>("since:accounts"), "2024-11-01T08:00:00.000Z");
    EXPECT_FALSE(db->getMeta<QString>("since:contacts"));
    EXPECT_TRUE(pullRequests().filter("contacts").isEmpty());
    EXPECT_FALSE(db->getMeta<QString>(SyncService::kLastSyncKey));

    EXPECT_FALSE(db->get(LocalDb::meta, QStringLiteral("pull_page:products"))) << "no note of how far it got";

    // The next run, even after a restart, pulls the entity again from page 1 under the old
    // bookmark; its own first server time becomes the new one.
    server->heal();
    server->clearRequests();
    FakeApi::SyncControl::setServerTime(serverState(), "2024-11-02T09:00:00.000Z");
    // A new service over the same database acts as the restart: whatever the old object held in
    // memory is gone.
    service = std::make_unique<SyncService>(*client, *db, clock);
    await(service->pull());
    EXPECT_EQ(pullRequests().filter("products").join(' '), "products#1 products#2 products#3");
    for (const FakeApi::Request &request : server->requestsTo("GET", SyncService::kPullPath)) {
        if (request.queryValue("entity") == QStringLiteral("products")) {
            EXPECT_EQ(request.queryValue("since"), QStringLiteral("2024-10-01T00:00:00.000Z"));
        }
    }
    EXPECT_TRUE(db->get(LocalDb::products, 22));
    EXPECT_EQ(db->getMeta<QString>("since:products"), "2024-11-02T09:00:00.000Z");
}

// Earlier builds noted how far an unfinished pull got and went on from there. Such a note found
// in the file is not followed, whatever bookmark it was made under, and is removed.
TEST_F(SyncServiceTest, APageMarkLeftByAnEarlierBuildIsRemovedAndNotFollowed)
{
    db->setMeta("since:products", "2024-10-01T00:00:00.000Z");
    // This note looks current: its since equals the stored bookmark, and it claims page 2. The
    // request for page 1 below shows that it is ignored. The other two notes cover null fields and
    // a note that is itself null.
    db->setMeta("pull_page:products", json::object{{"since", "2024-10-01T00:00:00.000Z"},
                                                   {"server_time", "2024-10-20T00:00:00.000Z"},
                                                   {"page", 2}});
    db->setMeta("pull_page:stock", json::object{{"since", nullptr}, {"server_time", nullptr}, {"page", 1}});
    db->setMeta("pull_page:contacts", nullptr);
    FakeApi::SyncControl::setServerTime(serverState(), "2024-11-01T08:00:00.000Z");
    FakeApi::SyncControl::setPageSize(serverState(), 1);
    for (int id = 20; id < 23; ++id)
        serverState().table("products").push_back(
            json::object{{"id", id}, {"name", "new"}, {"updated_at", "2024-10-15T00:00:00Z"}});

    await(service->pull());
    EXPECT_EQ(pullRequests().filter("products").join(' '), "products#1 products#2 products#3");
    EXPECT_EQ(db->getMeta<QString>("since:products"), "2024-11-01T08:00:00.000Z");
    for (const char *key : {"pull_page:products", "pull_page:stock", "pull_page:contacts"})
        EXPECT_FALSE(db->get(LocalDb::meta, QString::fromLatin1(key))) << key;
}

struct OddPage
{
    const char *name;
    json::value data;
};

void PrintTo(const OddPage &page, std::ostream *out)
{
    *out << page.name;
}

class SyncOddPullReplyTest : public SyncServiceTest, public ::testing::WithParamInterface<OddPage>
{};

// Without a list of rows and a numeric last_page, a broken reply cannot be told from an empty
// entity. The pull must throw before it moves the bookmark, and since categories come first,
// nothing else is requested.
TEST_P(SyncOddPullReplyTest, APageWithoutRowsOrPageCountFailsThePull)
{
    server->route("GET", SyncService::kPullPath, [](const FakeApi::Request &, FakeApi::State &) {
        return FakeApi::Response::json(json::object{{"ok", true}, {"server_time", "t"}, {"data", GetParam().data}});
    });
    EXPECT_THROW(await(service->pull()), SyncReplyError);
    EXPECT_FALSE(db->getMeta<QString>("since:categories"));
    EXPECT_EQ(pullRequests().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SyncOddPullReplyTest,
    ::testing::Values(OddPage{"NoData", nullptr}, OddPage{"NoRows", json::object{{"last_page", 1}}},
                      OddPage{"RowsNotAList", json::object{{"rows", json::object{}}, {"last_page", 1}}},
                      OddPage{"NoLastPage", json::object{{"rows", json::array{}}}},
                      OddPage{"LastPageNotANumber", json::object{{"rows", json::array{}}, {"last_page", "many"}}}),
    [](const ::testing::TestParamInfo<OddPage> &info) { return std::string(info.param.name); });

// ---- work that outlived its store ----

// The device is handed to another store (its database cleared) while a page of the previous
// store's pull is on its way: nothing of it is written after the clear, no bookmark either, and
// the pull asks for nothing more.
TEST_F(SyncServiceTest, APageThatArrivesAfterTheDatabaseWasClearedWritesNothing)
{
    // The seventh request of a pull is its page of products.
    server->inject("GET", SyncService::kPullPath, FakeApi::Fault::hold().after(6).times(1));
    // The task runs to its first suspension and then continues whenever the event loop turns, as
    // it does inside qWaitFor. Awaiting it here would wait for a reply that is released only
    // further down.
    QCoro::Task<> pulling = service->pull();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    db->clear();

    server->releaseHeld();
    EXPECT_THROW(await(std::move(pulling)), std::exception);
    EXPECT_EQ(db->count(LocalDb::products), 0);
    EXPECT_EQ(db->count(LocalDb::meta), 0) << "no bookmark, page mark or last sync";
    // Six entities of one page each and the held page of products make seven. Contacts, next in
    // order, are not requested.
    EXPECT_EQ(pullRequests().size(), 7);
}


// The page before has gone to the writer while the next is fetched: a clear made meanwhile
// comes after it in the writer's order, so the old store's page goes with the clear, and the
// page that arrives afterwards is not written at all.
TEST_F(SyncServiceTest, APageHandedToTheWriterBeforeAClearGoesWithTheClear)
{
    // The extra rows take products past one page, so page 1 is already with the writer while page
    // 2 is held back.
    for (int id = 1; id <= 150; ++id)
        serverState().table("products").push_back(json::object{{"id", id}, {"name", "old store's"}});
    // The eighth request of this pull is the second page of products.
    server->inject("GET", SyncService::kPullPath, FakeApi::Fault::hold().after(7).times(1));
    QCoro::Task<> pulling = service->pull();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    db->clear();
    server->releaseHeld();
    EXPECT_THROW(await(std::move(pulling)), SyncCancelled);

    db->waitForWrites();
    EXPECT_EQ(db->count(LocalDb::products), 0);
    EXPECT_EQ(db->count(LocalDb::meta), 0);
    // The snapshot is opened from the file path, so this checks what is on disk and not just what
    // db reports.
    const LocalDbSnapshot file(db->filePath());
    EXPECT_TRUE(file.findText(LocalDb::products).empty());
}
