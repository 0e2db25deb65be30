/*
 * Checks what becomes of a sale when it is submitted, with a real database file and real HTTP to a
 * fake service in the same process. An accepted sale returns the server's invoice, a refused one
 * raises its error, and one that the server could not answer is queued in the outbox and stored as
 * an offline invoice. Each test prepares faults on the server, submits, and then looks at four
 * places: the posts received, the server's invoices, the local outbox and offline records, and the
 * local stock. Retries under the same uuid must never sell or move stock twice.
 */
#include "features/pos/data/invoice_submitter.h"

#include "core/auth/session.h"
#include "core/errors/api_exception.h"
#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/sync/sync_service.h"
#include "features/products/data/catalog_store.h"
#include "invoice_routes.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/json_keys.h"
#include "fake_server.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using TestSupport::await;

namespace {

constexpr qint64 kSubmitWarehouse = 1;
constexpr qint64 kTea = 10;     // tracks stock, 14 % tax
constexpr qint64 kCoffee = 11;  // tracks stock
constexpr qint64 kWashing = 12; // a service
constexpr qint64 kBag = 13;     // does not track stock

json::array catalogue()
{
    return json::array{
        json::object{{"id", kTea}, {"name", "Tea"}, {"sell_price", 25}, {"tax_rate", 14}},
        json::object{{"id", kCoffee}, {"name", "Coffee"}, {"sell_price", 60}},
        json::object{{"id", kWashing}, {"name", "Washing"}, {"type", "service"}, {"sell_price", 30}},
        json::object{{"id", kBag}, {"name", "Bag"}, {"track_stock", false}, {"sell_price", 1}},
    };
}

// The submitter on a real database file, posting over real HTTP to the fake service, which holds
// the same small catalogue. The clock and the uuids are fixed.
class InvoiceSubmitterTest : public ::testing::Test
{
protected:
    // Cases of one test run through SetUp and TearDown each, on a fresh database and service.
    void SetUp() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        clock.setNow(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0, 125), Qt::UTC));
        FakeApi::State state;
        state.table("users") = json::array{json::object{{"id", 1}, {"name", "Sara"}}};
        state.table("warehouses") = json::array{json::object{{"id", kSubmitWarehouse}, {"branch_id", 1}}};
        state.table("products") = catalogue();
        state.table("contacts") = json::array{json::object{{"id", 5}, {"name", "Mona"}}};
        state.table("stock") = json::array{json::object{{"product_id", kTea}, {"warehouse_id", kSubmitWarehouse}, {"quantity", 20}}};
        server = std::make_unique<FakeApi::Server>(std::move(state));
        server->start();
        client = std::make_unique<ApiClient>(server->origin());
        client->setToken(server->state().issueToken(1));

        db = LocalDb::open(m_dir->path());
        for (const json::value &product : catalogue())
            db->putRow(LocalDb::products, product.as_object());
        // All four products get 20 locally, even the service and the untracked bag, so that a move
        // which should not happen is visible.
        for (qint64 id : {kTea, kCoffee, kWashing, kBag})
            db->put(LocalDb::stock, LocalDb::stockKey(id, kSubmitWarehouse), LocalDb::stockRecord(20));
        sync = std::make_unique<SyncService>(*client, *db, clock);
        catalog = std::make_unique<CatalogStore>(*db);
        submitter = makeSubmitter(*client);
    }

    // Takes things down in the reverse of the order they were built. The submitter was given the
    // sync service, the catalogue and the database, so it goes before them, and the folder goes
    // last, once the database file is closed.
    void TearDown() override
    {
        submitter.reset();
        catalog.reset();
        sync.reset();
        db.reset();
        client.reset();
        server.reset();
        m_dir.reset();
    }

    // Takes the client as a parameter so that a test can send the posts elsewhere while the
    // database, the catalogue and the sync service stay the same.
    std::unique_ptr<InvoiceSubmitter> makeSubmitter(ApiClient &through)
    {
        auto made = std::make_unique<InvoiceSubmitter>(
            through, *sync, *db, *catalog, clock, [this] { return QStringLiteral("pay-%1").arg(++ids); });
        // Generous, so that a slow machine never turns an answered post into an offline sale;
        // the stall cases shorten it.
        made->setPostTimeout(std::chrono::milliseconds(10000));
        return made;
    }

    static CartState cartOf(QList<CartLine> lines, std::optional<json::object> contact = std::nullopt,
                            double discount = 0, std::optional<QString> notes = std::nullopt)
    {
        CartState::Fields fields;
        fields.lines = std::move(lines);
        fields.contact = std::move(contact);
        fields.discount = discount;
        fields.notes = std::move(notes);
        return CartState(std::move(fields));
    }

    // The product must be in the local store, as the result is used without a check. For anything
    // else a test builds its line by hand.
    CartLine line(qint64 id, double quantity) const
    {
        const std::optional<json::object> map = db->get(LocalDb::products, id);
        return CartLine(Product(*map), {.quantity = quantity, .unitPrice = Json::num(*map, "sell_price")});
    }

    static QList<json::object> cash(double amount)
    {
        return {json::object{{"account_id", 3}, {"method", "cash"}, {"amount", amount}}};
    }

    // Runs the event loop until the submission is over and passes its exception on, so tests can
    // catch failures as from a plain call.
    json::object submit(const CartState &state, QList<json::object> payments, SubmitOptions options,
                        const QString &type = QStringLiteral("sale"))
    {
        return await(submitter->submit(state, std::move(payments), session, type, kSubmitWarehouse, std::move(options)));
    }

    // The stock on this device, not the server's, which is kept separately.
    double localStock(qint64 id) const { return await(catalog->stock(id, kSubmitWarehouse)); }
    qint64 outboxCount() const { return db->count(LocalDb::outbox); }
    qint64 offlineCount() const { return db->count(LocalDb::offlineInvoices); }
    qsizetype serverInvoices() { return qsizetype(FakeApi::InvoiceControl::invoices(server->state()).size()); }
    // Holds every post that reached the server, including those it answered with an error.
    QList<FakeApi::Request> posts() const { return server->requestsTo("POST", "/invoices"); }

    Session session{json::object{{"user", json::object{{"name", "Sara"}}}}};
    // SetUp does not reset this, so payment ids run on from one case to the next within a test.
    int ids = 0;
    FakeClock clock;
    std::unique_ptr<FakeApi::Server> server;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<CatalogStore> catalog;
    std::unique_ptr<InvoiceSubmitter> submitter;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};


} // namespace

TEST_F(InvoiceSubmitterTest, PlainSaleSendsOnlyTheRequiredKeys)
{
    // 2 x 25 plus 14 % tax is 57. The customer gave 60, but only 57 is sent as payment, and the
    // change of 3 is not sent at all.
    const json::object invoice = submit(cartOf({line(kTea, 2)}), cash(57), {.change = 3, .uuid = "u-1"});
    const json::object body = posts().last().jsonObject();
    // Options left at their defaults are missing from the body rather than sent as null or zero.
    // The payment's uuid is added after the keys the caller gave.
    EXPECT_EQ(Json::write(body), R"({"uuid":"u-1","type":"sale","warehouse_id":1,"items":[{"product_id":10,"quantity":2,)"
                                 R"("unit_price":25}],"payments":[{"account_id":3,"method":"cash","amount":57,"uuid":"pay-1"}],)"
                                 R"("issued_at":"2024-05-01T09:30:00.125Z"})");
    EXPECT_EQ(Json::text(invoice, "number"), "INV-000001");
    EXPECT_EQ(Json::num(invoice, "total"), 57);
    EXPECT_EQ(Json::num(invoice, "change"), 3) << "the reply's invoice carries the change";
}

TEST_F(InvoiceSubmitterTest, OptionalKeysComeInOrderAndAWalkInIsNotSent)
{
    const CartState state = cartOf({line(kTea, 1)}, json::object{{"id", 5}, {"name", "Mona"}}, 5, QString());
    submit(state, cash(23.5), {.allowOversell = true, .rounding = 0.5, .supplierRef = "B-77"}, "purchase");
    EXPECT_EQ(jsonKeys(posts().last().jsonObject()),
              (QStringList{"uuid", "type", "warehouse_id", "allow_oversell", "rounding", "contact_id", "discount", "notes",
                           "supplier_ref", "items", "payments", "issued_at"}));
    EXPECT_EQ(Json::text(posts().last().jsonObject(), "notes"), "") << "an empty note is sent";

    // The answer of 503 forces an offline record, which is where the contact can be seen in full.
    server->inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(503, "Down")));
    const json::object walkIn{{"id", 1}, {"name", "Walk-in"}, {"is_walk_in", true}};
    const json::object offline = submit(cartOf({line(kTea, 1)}, walkIn), cash(28.5), {});
    // A contact marked as walk-in has an id, but it is left out of the body.
    EXPECT_FALSE(posts().last().jsonObject().contains("contact_id"));
    EXPECT_EQ(Json::write(offline.at("contact")), Json::write(walkIn)) << "the offline record keeps it";
}

TEST_F(InvoiceSubmitterTest, OutcomeOfEachKindOfReply)
{
    enum class Expect { Online, Offline, Raised };
    struct Case
    {
        const char *name;
        std::function<void(FakeApi::Server &)> arrange;
        Expect expect;
        int status; // of the raised failure
    };
    // The line between raising and saving offline is whether the server gave a decision. A 422, or
    // a 200 whose body says it failed, is a refusal, and queueing it would only repeat it. A 503,
    // a stall or a dropped connection leaves the sale undecided, so it is kept for a later push.
    const Case cases[] = {
        {"200", [](FakeApi::Server &) {}, Expect::Online, 0},
        {"422 scripted",
         [](FakeApi::Server &s) {
             s.inject("POST", "/invoices",
                              FakeApi::Fault::answer(FakeApi::Response::error(422, "Shift closed")));
         },
         Expect::Raised, 422},
        {"200 saying it failed",
         [](FakeApi::Server &s) {
             s.inject("POST", "/invoices", FakeApi::Fault::answer(200, R"({"ok":false,"message":"No"})"));
         },
         Expect::Raised, 200},
        {"503",
         [](FakeApi::Server &s) {
             s.inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(503, "Busy")));
         },
         Expect::Offline, 0},
        {"stalled past the deadline",
         [](FakeApi::Server &s) { s.inject("POST", "/invoices", FakeApi::Fault::stall()); }, Expect::Offline,
         0},
        {"connection dropped",
         [](FakeApi::Server &s) { s.inject("POST", "/invoices", FakeApi::Fault::drop()); }, Expect::Offline,
         0},
    };
    for (const Case &c : cases) {
        // The framework has already run SetUp once, so each case first clears that away. The last
        // case is cleared by the framework's own TearDown, which keeps the calls in pairs.
        TearDown();
        SetUp();
        c.arrange(*server);
        if (std::string_view(c.name).starts_with("stalled"))
            submitter->setPostTimeout(std::chrono::milliseconds(150));
        // Tea gives 57 with tax and the service 30 without, 87 together.
        const CartState state = cartOf({line(kTea, 2), line(kWashing, 1)});
        std::optional<json::object> invoice;
        // No HTTP status is -1, so a case that should raise and does not fails the comparison.
        int raised = -1;
        try {
            invoice = submit(state, cash(87), {.change = 1, .uuid = "3f2a9c1e-1111-4222-8333-444455556666"});
        } catch (const ApiException &e) {
            raised = e.statusCode();
        }
        switch (c.expect) {
        case Expect::Online:
            ASSERT_TRUE(invoice) << c.name;
            EXPECT_FALSE(invoice->contains("created_offline")) << c.name;
            // The server has the sale, so nothing may stay queued, yet the local stock still drops
            // from 20 to 18 without waiting for a sync.
            EXPECT_EQ(serverInvoices(), 1) << c.name;
            EXPECT_EQ(outboxCount(), 0) << c.name;
            EXPECT_EQ(offlineCount(), 0) << c.name;
            EXPECT_EQ(localStock(kTea), 18) << c.name;
            break;
        case Expect::Offline:
            ASSERT_TRUE(invoice) << c.name;
            EXPECT_EQ(invoice->at("created_offline"), true) << c.name;
            // The local number comes from the first six characters of the uuid, in capitals, so it
            // stays the same on a retry.
            EXPECT_EQ(Json::text(*invoice, "local_number"), "OFF-3F2A9C") << c.name;
            EXPECT_EQ(serverInvoices(), 0) << c.name;
            EXPECT_EQ(outboxCount(), 1) << c.name;
            EXPECT_EQ(Json::write(db->get(LocalDb::outbox, "3f2a9c1e-1111-4222-8333-444455556666")->at("payload")),
                      Json::write(posts().last().jsonObject()))
                << c.name << ": the outbox holds the body as posted";
            EXPECT_EQ(Json::write(*db->get(LocalDb::offlineInvoices, "3f2a9c1e-1111-4222-8333-444455556666")),
                      Json::write(*invoice))
                << c.name;
            EXPECT_EQ(localStock(kTea), 18) << c.name;
            break;
        case Expect::Raised:
            EXPECT_EQ(raised, c.status) << c.name;
            EXPECT_EQ(outboxCount(), 0) << c.name;
            EXPECT_EQ(offlineCount(), 0) << c.name;
            // Nothing was sold, so the stock must be untouched.
            EXPECT_EQ(localStock(kTea), 20) << c.name;
            break;
        }
        EXPECT_EQ(localStock(kWashing), 20) << c.name << ": a service never moves";
    }
}

// The cashier signs out while the sale's post is on its way, and a user of another store signs
// in: the device's data is cleared for that store, which then writes its own. Whatever the old
// store's service answers, nothing of the sale lands in the new store's data: no outbox record
// or offline invoice (the push would hand it to the wrong store), no stock move, and the new
// store's own note of its sale on its way is left alone.
TEST_F(InvoiceSubmitterTest, AnAnswerThatComesAfterAChangeOfStoreWritesNothingIntoTheNewStore)
{
    struct Case
    {
        const char *name;
        FakeApi::Fault held;
        // What reaches the till: none for the invoice, else the failure.
        const char *raised;
    };
    const Case cases[] = {
        // The old store's service holds the sale: the till completes it.
        {"accepted", FakeApi::Fault::hold(), nullptr},
        // Kept nowhere: the till is told and keeps its cart.
        {"server down", FakeApi::Fault::hold(FakeApi::Response::error(503, "Busy")), "storeChanged"},
        {"refused", FakeApi::Fault::hold(FakeApi::Response::error(422, "Shift closed")), "422"},
    };
    // Turns either kind of failure into one text that the table can name. The handler for
    // std::exception stands last, because a handler for a base class placed earlier would also
    // take the exceptions derived from it.
    const auto failureOf = [](const std::exception_ptr &failure) -> QString {
        try {
            std::rethrow_exception(failure);
        } catch (const AppException &e) {
            return appErrorName(e.kind());
        } catch (const ApiException &e) {
            return QString::number(e.statusCode());
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    };
    const QString uuid = QStringLiteral("5be0c3d2-2222-4333-8444-555566667777");
    const json::object newStoresSale{{"uuid", "its-own-checkout"}};
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        server->inject("POST", "/invoices", c.held.times(1));
        // The task is started but not awaited, which leaves the test free to change the store
        // while the post is under way.
        QCoro::Task<json::object> submitting = submitter->submit(
            cartOf({line(kTea, 2)}), cash(57), session, QStringLiteral("sale"), kSubmitWarehouse, {.uuid = uuid});
        // Waits until the server really holds the request. Clearing the database sooner would test
        // a sale that had not been posted yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000)) << c.name;

        // Plays the change of store: the old data goes, then the new store writes its own stock of
        // 7 and its own note of a sale under way. Both must come through unchanged.
        db->clear();
        db->put(LocalDb::stock, LocalDb::stockKey(kTea, kSubmitWarehouse), LocalDb::stockRecord(7));
        db->setMeta(InvoiceSubmitter::kInFlightKey, newStoresSale);

        server->releaseHeld();
        std::optional<json::object> invoice;
        std::exception_ptr failure;
        try {
            invoice = await(std::move(submitting));
        } catch (...) {
            failure = std::current_exception();
        }
        if (c.raised) {
            ASSERT_TRUE(failure) << c.name;
            // A refusal arrives as itself, because it needs no local record. The 503 would
            // normally lead to an offline sale, but that has no place to be stored any more, so
            // the caller gets a different error.
            EXPECT_EQ(failureOf(failure), c.raised) << c.name;
        } else {
            ASSERT_TRUE(invoice) << c.name << ": " << (failure ? failureOf(failure).toStdString() : "");
            EXPECT_EQ(Json::text(*invoice, "number"), "INV-000001") << c.name;
            EXPECT_EQ(serverInvoices(), 1) << c.name;
        }
        EXPECT_EQ(outboxCount(), 0) << c.name;
        EXPECT_EQ(offlineCount(), 0) << c.name;
        // Moving the stock of the old sale would have left 5 here.
        EXPECT_EQ(localStock(kTea), 7) << c.name << ": the new store's stock";
        EXPECT_EQ(db->getMeta<json::object>(InvoiceSubmitter::kInFlightKey), newStoresSale) << c.name;
    }
}

TEST_F(InvoiceSubmitterTest, RefusedConnectionKeepsTheSaleOffline)
{
    QTcpServer closed;
    // Listening and closing again yields a port number that nothing answers on, so the connection
    // is refused at once instead of timing out.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ApiClient unreachable(QStringLiteral("http://127.0.0.1:%1").arg(port));
    submitter = makeSubmitter(unreachable);

    const json::object invoice = submit(cartOf({line(kCoffee, 3)}), cash(180), {.uuid = "abcdef12-0000"});
    EXPECT_EQ(invoice.at("created_offline"), true);
    EXPECT_EQ(outboxCount(), 1);
    EXPECT_EQ(localStock(kCoffee), 17);
}

TEST_F(InvoiceSubmitterTest, ServerRefusalOfTheBodyIsRaisedWithItsFieldErrors)
{
    // Built by hand, as this product is in neither the local store nor the server's catalogue.
    CartLine ghost(Product(json::object{{"id", 999}, {"name", "Ghost"}}), {.quantity = 1, .unitPrice = 5});
    try {
        submit(cartOf({ghost}), cash(5), {});
        // Without this the test would pass when no exception came at all.
        FAIL() << "a refused invoice must reach the caller";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.statusCode(), 422);
        EXPECT_TRUE(e.errors().contains("items"));
    }
    EXPECT_EQ(outboxCount(), 0);
    EXPECT_EQ(serverInvoices(), 0);
}

TEST_F(InvoiceSubmitterTest, RetryAfterAnOfflineSaveReturnsTheStoredRecord)
{
    // Stays in force for both submissions, so the second attempt fails at the server as well and
    // has to find the record of the first.
    server->inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(503, "Busy")));
    const CartState state = cartOf({line(kTea, 2)});
    const json::object first = submit(state, cash(60), {.change = 3, .uuid = "u-retry"});
    const json::object second = submit(state, cash(60), {.change = 7, .uuid = "u-retry"});

    EXPECT_EQ(Json::num(second, "change"), 7);
    // The change depends on what the customer hands over at each attempt, so it is the one value
    // that may differ. The rest of the record must match the first to the letter.
    json::object firstWithNewChange = first;
    firstWithNewChange["change"] = 7;
    EXPECT_EQ(Json::write(second), Json::write(firstWithNewChange)) << "the stored record, not a new one";
    EXPECT_EQ(outboxCount(), 1);
    EXPECT_EQ(offlineCount(), 1);
    EXPECT_EQ(localStock(kTea), 18) << "one stock move";
    EXPECT_EQ(posts().size(), 2) << "the retry did try the server first";
}

TEST_F(InvoiceSubmitterTest, RetryAfterQueueingButBeforeTheRecordWritesOnlyTheRecord)
{
    // The application stopped between queueing the sale (and moving its stock) and storing the
    // offline invoice.
    const CartState state = cartOf({line(kTea, 2)});
    // The queued body holds nothing but the uuid, so a second queueing would be seen, as it would
    // replace this with a full invoice.
    TestSupport::await(sync->enqueue("invoice", json::object{{"uuid", "u-cut"}}, QStringLiteral("u-cut")));
    server->inject("POST", "/invoices", FakeApi::Fault::stall());
    submitter->setPostTimeout(std::chrono::milliseconds(150));
    const json::object invoice = submit(state, cash(57), {.uuid = "u-cut"});
    // This uuid has fewer than six characters, so all of it is used.
    EXPECT_EQ(Json::text(invoice, "local_number"), "OFF-U-CUT");
    EXPECT_EQ(offlineCount(), 1);
    EXPECT_EQ(outboxCount(), 1);
    EXPECT_EQ(Json::write(db->get(LocalDb::outbox, "u-cut")->at("payload")), R"({"uuid":"u-cut"})")
        << "not queued again";
    // A sale found in the outbox is taken to have moved its stock already. This test queued it
    // directly without a move, which is why the figure is still 20 and not 18.
    EXPECT_EQ(localStock(kTea), 20) << "not moved again";
}

TEST_F(InvoiceSubmitterTest, PaymentsGetNewIdsOnEveryAttemptTheInvoiceKeepsItsOwn)
{
    // Limited to one answer, so the second submission reaches the normal handling.
    server->inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(422, "Try again")).times(1));
    const QList<json::object> payments{json::object{{"method", "cash"}, {"amount", 20}},
                                       json::object{{"method", "card"}, {"amount", 37}, {"reference", "A1"}}};
    const CartState state = cartOf({line(kTea, 2)});
    EXPECT_THROW(submit(state, payments, {.uuid = "u-same"}), ApiException);
    submit(state, payments, {.uuid = "u-same"});

    QStringList paymentIds;
    for (const FakeApi::Request &post : posts()) {
        const json::object body = post.jsonObject();
        EXPECT_EQ(Json::text(body, "uuid"), "u-same");
        for (const json::value &payment : body.at("payments").as_array())
            paymentIds << Json::text(payment.as_object(), "uuid");
    }
    // Two payments over two attempts use four ids: the refused post took pay-1 and pay-2, the
    // accepted one pay-3 and pay-4. The invoice's uuid stays the same in both, which is what marks
    // them as one sale.
    EXPECT_EQ(paymentIds, (QStringList{"pay-1", "pay-2", "pay-3", "pay-4"}));
    EXPECT_EQ(Json::write(posts().last().jsonObject().at("payments").at(1)),
              R"({"method":"card","amount":37,"reference":"A1","uuid":"pay-4"})");
}

TEST_F(InvoiceSubmitterTest, OfflineRecordCarriesTheReceiptFigures)
{
    server->inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(500, "Boom")));
    // 3 x 25 at 14 % = 85.50 and 1 x 15.75 at 0 %: a total of 101.25, paid in cash rounded by 0.25.
    CartLine coffee(Product(*db->get(LocalDb::products, kCoffee)), {.quantity = 1, .unitPrice = 15.75});
    const json::object record =
        submit(cartOf({line(kTea, 3), coffee}), {json::object{{"method", "cash"}, {"amount", "110"}}},
               {.change = 9, .rounding = 0.25, .uuid = "3f2a9c1e-aaaa"});
    EXPECT_EQ(Json::num(posts().last().jsonObject(), "rounding"), 0.25);
    EXPECT_EQ(jsonKeys(record), (QStringList{"uuid", "local_number", "type", "created_offline", "issued_at", "user",
                                           "contact", "subtotal", "discount_total", "rounding", "tax_total", "total",
                                           "paid", "change", "items", "payments"}));
    EXPECT_EQ(Json::text(record, "local_number"), "OFF-3F2A9C");
    // 75 for the tea and 15.75 for the coffee. Tax is 14 % of 75, or 10.50, and the rounding is
    // taken off: 90.75 + 10.50 - 0.25 = 101.
    EXPECT_EQ(Json::num(record, "subtotal"), 90.75);
    EXPECT_EQ(Json::num(record, "tax_total"), 10.5);
    EXPECT_EQ(Json::num(record, "total"), 101);
    // The amount was given as text, yet it is added up as a number. 110 - 101 leaves the change of
    // 9.
    EXPECT_EQ(Json::num(record, "paid"), 110);
    EXPECT_EQ(Json::write(record.at("user")), R"({"name":"Sara"})");
    EXPECT_TRUE(record.at("contact").is_null());
    EXPECT_EQ(Json::text(record, "issued_at"), "2024-05-01T09:30:00.125Z");
    EXPECT_EQ(Json::write(record.at("payments")), R"([{"method":"cash","amount":"110"}])") << "as given, no uuid";
    EXPECT_EQ(Json::write(record.at("items").at(0)),
              R"({"product_id":10,"name":"Tea","quantity":3,"unit_price":25,"discount":0,"tax_rate":14,"tax_amount":10.5,)"
              R"("total":85.5,"serials":[]})");
}

TEST_F(InvoiceSubmitterTest, StockMovesBySignOfTheInvoiceType)
{
    struct Case
    {
        const char *type;
        double tea;
    };
    // A sale and a return to the supplier take the 3 away from 20, a purchase and a customer's
    // return add them.
    for (const Case &c : {Case{"sale", 17}, Case{"purchase", 23}, Case{"purchase_return", 17}, Case{"sale_return", 23}}) {
        TearDown();
        SetUp();
        // All three kinds of product are in one invoice, so the ones that must not move are tested
        // beside one that does.
        submit(cartOf({line(kTea, 3), line(kWashing, 2), line(kBag, 4)}), {}, {}, QLatin1String(c.type));
        EXPECT_EQ(localStock(kTea), c.tea) << c.type;
        EXPECT_EQ(localStock(kWashing), 20) << c.type;
        EXPECT_EQ(localStock(kBag), 20) << c.type << ": does not track stock";
    }
}

TEST_F(InvoiceSubmitterTest, AcceptedSaleCompletesEvenWhenTheLocalStockCannotMove)
{
    // A stock record that does not read: moving it fails after the server took the sale.
    db->put(LocalDb::stock, LocalDb::stockKey(kTea, kSubmitWarehouse), json::value(5));
    json::object invoice;
    // Once the server has accepted the sale, an exception from the stock move must not reach the
    // caller, who would take the sale as failed.
    ASSERT_NO_THROW(invoice = submit(cartOf({line(kTea, 1)}), cash(28.5), {.change = 1.5, .uuid = "u-ok"}));
    EXPECT_EQ(Json::text(invoice, "uuid"), "u-ok");
    EXPECT_EQ(Json::num(invoice, "change"), 1.5);
    EXPECT_EQ(serverInvoices(), 1);
    EXPECT_EQ(outboxCount(), 0) << "nothing queued: the server has it";

    // A retry (the cashier did not see the result) is the same sale, never a second one.
    submit(cartOf({line(kTea, 1)}), cash(28.5), {.uuid = "u-ok"});
    EXPECT_EQ(serverInvoices(), 1);
}

// Queued for the server, the sale is made: a local stock record that does not read must not
// turn it into a failure the cashier answers by selling the cart again.
TEST_F(InvoiceSubmitterTest, OfflineSaleIsKeptEvenWhenTheLocalStockCannotMove)
{
    db->put(LocalDb::stock, LocalDb::stockKey(kTea, kSubmitWarehouse), json::value(5));
    server->inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(503, "Busy")));
    json::object invoice;
    ASSERT_NO_THROW(invoice = submit(cartOf({line(kTea, 1)}), cash(28.5), {.uuid = "u-off"}));
    EXPECT_EQ(invoice.at("created_offline"), true);
    EXPECT_EQ(outboxCount(), 1);
    EXPECT_EQ(offlineCount(), 1);
    submit(cartOf({line(kTea, 1)}), cash(28.5), {.uuid = "u-off"});
    EXPECT_EQ(outboxCount(), 1) << "the retry is the same sale";
}

TEST_F(InvoiceSubmitterTest, PostAfterAnEarlierOfflineAttemptDoesNotMoveStockTwice)
{
    // Only the first attempt fails. It saves the sale offline and moves the stock from 20 to 18.
    server->inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(503, "Busy")).times(1));
    const CartState state = cartOf({line(kTea, 2)});
    submit(state, cash(57), {.uuid = "u-twice"});
    ASSERT_EQ(localStock(kTea), 18);
    const json::object invoice = submit(state, cash(57), {.uuid = "u-twice"});
    EXPECT_EQ(Json::text(invoice, "number"), "INV-000001");
    // The server has now accepted the sale, which normally moves the stock, but this uuid already
    // did so offline. A second move would give 16.
    EXPECT_EQ(localStock(kTea), 18);
    EXPECT_EQ(serverInvoices(), 1);
}

// Needs no database or server, as the number depends on the uuid alone.
TEST(InvoiceSubmitterNumber, LocalNumberIsOffAndSixCapitals)
{
    EXPECT_EQ(InvoiceSubmitter::localNumber("3f2a9c1e-5b6d-4e7f-8a9b-0c1d2e3f4a5b"), "OFF-3F2A9C");
}
