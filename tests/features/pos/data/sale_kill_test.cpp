#include "core/auth/session.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_service.h"
#include "core/utils/clock.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/cart_persistence.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/products/data/catalog_store.h"
#include "fake_server.h"
#include "invoice_routes.h"
#include "support/await_task.h"
#include "support/child_program.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

using TestSupport::await;
using namespace std::chrono_literals;

// The till is killed a moment after F12: before the sale left, while the server was booking
// it, or after its answer came. Started again, the cart it brings back must not sell the same
// goods a second time: a cart whose sale was sent is closed, one that never left is offered as
// it was. The child process is the till; this process is the server and the restart.
namespace {

constexpr auto kSaleKillFolder = "TAVLINO_SALE_KILL_FOLDER";
constexpr auto kSaleKillOrigin = "TAVLINO_SALE_KILL_ORIGIN";
constexpr auto kSaleKillToken = "TAVLINO_SALE_KILL_TOKEN";
constexpr auto kF12Line = "F12 ";
constexpr auto kDoneLine = "done";
constexpr qint64 kSaleKillWarehouse = 1;
constexpr qint64 kSaleKillTea = 10;
constexpr qint64 kSaleKillCoffee = 11;
constexpr double kTeaSold = 2;

json::array saleKillCatalogue()
{
    return json::array{json::object{{"id", kSaleKillTea}, {"name", "Tea"}, {"sell_price", 25}},
                       json::object{{"id", kSaleKillCoffee}, {"name", "Coffee"}, {"sell_price", 60}}};
}

Session saleKillSession()
{
    return Session(json::object{{"user", json::object{{"name", "Sara"}}}});
}

Product saleKillProduct(qint64 id)
{
    for (const json::value &row : saleKillCatalogue())
        if (row.as_object().at("id").as_int64() == id)
            return Product(row.as_object());
    return Product(json::object{});
}

QList<json::object> saleKillCash(double amount)
{
    return {json::object{{"method", "cash"}, {"amount", amount}}};
}

// What the till does on F12 once the payment is taken.
json::object saleKillCheckout(CartCubit &cart, InvoiceSubmitter &submitter, const QString &uuid)
{
    SubmitOptions options;
    options.uuid = uuid;
    json::object invoice = await(submitter.submit(cart.state(), saleKillCash(cart.state().totals().total()),
                                                  saleKillSession(), QString::fromLatin1(InvoiceSubmitter::kSaleType),
                                                  kSaleKillWarehouse, options));
    cart.completed(invoice);
    return invoice;
}

// The till's services over one database folder, as a start of the program builds them.
struct SaleKillTill
{
    SaleKillTill(const QString &folder, const QString &origin, const QString &token)
        : db(LocalDb::open(folder)), client(origin), clock(Clock::makeSystem()), sync(client, *db, *clock),
          catalog(*db), submitter(client, sync, *db, catalog, *clock)
    {
        client.setToken(token);
    }
    std::unique_ptr<CartCubit> cart()
    {
        return restoredCart(*db, *clock, saleKillSession(), QString::fromLatin1(CartPersistence::kPosKey));
    }

    std::unique_ptr<LocalDb> db;
    ApiClient client;
    std::unique_ptr<Clock> clock;
    SyncService sync;
    CatalogStore catalog;
    InvoiceSubmitter submitter;
};

} // namespace

// The child half of the test below; skipped when run on its own.
TEST(SaleKillChild, SellThenWaitToBeKilled)
{
    const QString folder = qEnvironmentVariable(kSaleKillFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of SaleKillTest";
    SaleKillTill till(folder, qEnvironmentVariable(kSaleKillOrigin), qEnvironmentVariable(kSaleKillToken));
    std::unique_ptr<CartCubit> cart = till.cart();
    cart->add(saleKillProduct(kSaleKillTea), kTeaSold);
    const QString uuid = cart->beginCheckout();
    std::printf("%s%s\n", kF12Line, qPrintable(uuid));
    std::fflush(stdout);
    const json::object invoice = saleKillCheckout(*cart, till.submitter, uuid);
    // What the till shows now: "Sale completed", or "Saved offline" with its local number.
    std::printf("%s %s\n", kDoneLine, qPrintable(Json::text(invoice, "local_number")));
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

class SaleKillTest : public ::testing::TestWithParam<int>
{};

TEST_P(SaleKillTest, TheRestoredCartNeverSellsItsGoodsTwice)
{
    const int killAfterMs = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeApi::State state;
    state.table("users") = json::array{json::object{{"id", 1}, {"name", "Sara"}}};
    state.table("warehouses") = json::array{json::object{{"id", kSaleKillWarehouse}, {"branch_id", 1}}};
    state.table("products") = saleKillCatalogue();
    FakeApi::Server server(std::move(state));
    server.start();
    // The server books the sale on arrival and answers 300 ms later: kills at 50 and 200 ms
    // fall between the two.
    server.inject(QStringLiteral("POST"), QStringLiteral("/invoices"), FakeApi::Fault::delayed(300ms));
    const QString token = server.state().issueToken(1);
    {
        auto db = LocalDb::open(dir.path());
        for (const json::value &product : saleKillCatalogue())
            db->putRow(LocalDb::products, product.as_object());
    }

    QProcess child;
    ASSERT_TRUE(ChildProgram::start(child, QStringLiteral("SaleKillChild.SellThenWaitToBeKilled"),
                                    {{kSaleKillFolder, dir.path()}, {kSaleKillOrigin, server.origin()}, {kSaleKillToken, token}}));

    QString uuid;
    const bool pressed = ChildProgram::pump([&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith(kF12Line))
                uuid = QString::fromLatin1(line.mid(int(qstrlen(kF12Line))));
        }
        return !uuid.isEmpty() || child.state() != QProcess::Running;
    }, 30s);
    ASSERT_TRUE(pressed && !uuid.isEmpty()) << child.readAllStandardError().toStdString();
    ChildProgram::pump([] { return false; }, std::chrono::milliseconds(killAfterMs));
    child.kill(); // SIGKILL: no destructor, no clean close of the database
    ASSERT_TRUE(child.waitForFinished(10000));

    // The program starts again.
    const bool booked = FakeApi::InvoiceControl::countByUuid(server.state(), uuid) == 1;
    SaleKillTill till(dir.path(), server.origin(), token);
    std::unique_ptr<CartCubit> cart = till.cart();
    const bool closed = settleRestoredCart(*cart, till.submitter);
    if (booked) {
        EXPECT_TRUE(closed) << "the server holds the sale, yet its cart came back open";
    }
    if (closed) {
        EXPECT_TRUE(cart->state().lines().isEmpty());
    }
    if (!cart->state().lines().isEmpty()) {
        // Offered as it was: the cashier adds one more item and takes the payment.
        ASSERT_EQ(cart->state().lines().size(), 1);
        EXPECT_EQ(cart->state().lines().first().quantity(), kTeaSold);
        cart->add(saleKillProduct(kSaleKillCoffee), 1);
        saleKillCheckout(*cart, till.submitter, cart->beginCheckout());
    } else if (!closed) {
        // Killed before the checkout's draft reached the disk: nothing had left either, and the
        // cashier rings the customer's tea up again.
        EXPECT_FALSE(booked);
        EXPECT_EQ(till.db->count(LocalDb::outbox), 0);
        cart->add(saleKillProduct(kSaleKillTea), kTeaSold);
        saleKillCheckout(*cart, till.submitter, cart->beginCheckout());
    }
    till.submitter.setPostTimeout(5s);
    await(till.sync.push());

    double tea = 0;
    int withTea = 0;
    for (const json::value &invoice : FakeApi::InvoiceControl::invoices(server.state())) {
        bool has = false;
        for (const json::value &item : invoice.as_object().at("items").as_array()) {
            if (Json::intOpt(item.as_object(), "product_id") == kSaleKillTea) {
                tea += Json::num(item.as_object(), "quantity");
                has = true;
            }
        }
        withTea += has ? 1 : 0;
    }
    EXPECT_EQ(withTea, 1) << "kill after " << killAfterMs << " ms";
    EXPECT_EQ(tea, kTeaSold) << "kill after " << killAfterMs << " ms";
    EXPECT_EQ(till.db->count(LocalDb::outbox), 0);
}

INSTANTIATE_TEST_SUITE_P(AfterF12, SaleKillTest, ::testing::Values(0, 50, 200, 1000),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Kill" + std::to_string(info.param) + "ms";
                         });

// No server to reach: the sale is kept offline, and the till is switched off the moment it says
// so. Started again, the sale is in the outbox with its offline invoice, and its cart is closed.
TEST(SaleKillOffline, ASaleSavedOfflineIsThereAfterAKillRightAfterTheTillSaidSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        auto db = LocalDb::open(dir.path());
        for (const json::value &product : saleKillCatalogue())
            db->putRow(LocalDb::products, product.as_object());
    }
    QProcess child;
    ASSERT_TRUE(ChildProgram::start(child, QStringLiteral("SaleKillChild.SellThenWaitToBeKilled"),
                                    {{kSaleKillFolder, dir.path()},
                                     {kSaleKillOrigin, QStringLiteral("http://127.0.0.1:9")},
                                     {kSaleKillToken, QStringLiteral("t")}}));
    QString uuid;
    QString localNumber;
    const bool done = ChildProgram::pump([&] {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith(kF12Line))
                uuid = QString::fromLatin1(line.mid(int(qstrlen(kF12Line))));
            else if (line.startsWith(kDoneLine))
                localNumber = QString::fromLatin1(line.mid(int(qstrlen(kDoneLine)))).trimmed();
        }
        return !localNumber.isEmpty() || child.state() != QProcess::Running;
    }, 30s);
    child.kill(); // SIGKILL, as soon as the till said the sale was kept
    ASSERT_TRUE(done && !localNumber.isEmpty()) << child.readAllStandardError().toStdString();
    ASSERT_TRUE(child.waitForFinished(10000));

    SaleKillTill till(dir.path(), QStringLiteral("http://127.0.0.1:9"), QStringLiteral("t"));
    const std::optional<json::object> queued = till.db->get(LocalDb::outbox, uuid);
    ASSERT_TRUE(queued) << "the sale the till said it kept is gone";
    EXPECT_EQ(Json::text(*queued, "entity"), "invoice");
    const std::optional<json::object> receipt = till.db->get(LocalDb::offlineInvoices, uuid);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(Json::text(*receipt, "local_number"), localNumber);
    std::unique_ptr<CartCubit> cart = till.cart();
    settleRestoredCart(*cart, till.submitter);
    EXPECT_TRUE(cart->state().lines().isEmpty());
    EXPECT_EQ(till.db->count(LocalDb::outbox), 1);
}
