#include "core/auth/session.h"
#include "core/network/api_client.h"
#include "core/sync/sync_service.h"
#include "fake_server.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/products/data/catalog_store.h"
#include "invoice_routes.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::await;

// The whole road of a sale without a screen: the catalogue pulled from the demo service, a cart
// checked out while the service is down, the sale kept offline, pushed by the next sync and
// recorded by the service once, whichever way it arrives.
TEST(OfflineSale, IsPushedByTheNextSyncAndRecordedOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeApi::Server server;
    server.start();
    ApiClient client(server.origin());
    client.setToken(server.state().issueToken(1));
    std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    FakeClock clock;
    SyncService sync(client, *db, clock);
    CatalogStore catalog(*db);
    InvoiceSubmitter submitter(client, sync, *db, catalog, clock);
    submitter.setPostTimeout(std::chrono::milliseconds(200));
    constexpr qint64 kWarehouse = 1;

    await(sync.pull());
    const std::optional<CodeMatch> found = await(catalog.findByCode(QStringLiteral("SKU-0002")));
    ASSERT_TRUE(found);
    const Product product = found->product;
    const double before = product.stockIn(kWarehouse);
    ASSERT_GE(before, 2);

    CartCubit cart(nullptr, false, clock);
    cart.setWarehouseId(kWarehouse);
    cart.add(product, 2);
    const QString uuid = cart.beginCheckout();
    const QList<json::object> payments{json::object{{"account_id", 1}, {"method", "cash"},
                                                    {"amount", cart.state().totals().total()}}};
    const Session session(json::object{{"user", json::object{{"name", "Cashier"}}}});

    server.inject("POST", "/invoices", FakeApi::Fault::stall());
    const json::object offline = await(submitter.submit(cart.state(), payments, session, QStringLiteral("sale"),
                                                        kWarehouse, {.uuid = uuid}));
    ASSERT_EQ(offline.at("created_offline"), true);
    cart.completed(offline);
    EXPECT_EQ(await(catalog.stock(product.id(), kWarehouse)), before - 2);
    EXPECT_EQ(sync.pendingCount(), 1);
    EXPECT_TRUE(FakeApi::InvoiceControl::invoices(server.state()).empty());

    server.clearFaults();
    EXPECT_EQ(await(sync.push()), 0);
    EXPECT_EQ(sync.pendingCount(), 0);
    EXPECT_EQ(db->count(LocalDb::offlineInvoices), 0);
    ASSERT_EQ(FakeApi::InvoiceControl::invoices(server.state()).size(), 1u);
    const json::object &recorded = FakeApi::InvoiceControl::invoices(server.state())[0].as_object();
    EXPECT_EQ(Json::text(recorded, "uuid"), uuid);
    EXPECT_EQ(Json::num(recorded, "total"), cart.state().lastInvoice()->at("total").to_number<double>());

    // The same sale arriving again by either path is still one sale.
    sync.queueOperation(uuid, QStringLiteral("invoice"), json::object{{"uuid", Json::jval(uuid)}, {"items", json::array{}}});
    EXPECT_EQ(await(sync.push()), 0);
    await(client.post(QStringLiteral("/invoices"), json::value(server.requestsTo("POST", "/invoices")[0].jsonObject())));
    EXPECT_EQ(FakeApi::InvoiceControl::countByUuid(server.state(), uuid), 1);

    // The next pull brings the service's own stock figure, which took the sale once.
    await(sync.pull());
    EXPECT_EQ(await(catalog.stock(product.id(), kWarehouse)), before - 2);
}
