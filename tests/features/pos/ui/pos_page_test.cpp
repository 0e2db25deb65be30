// The till against the fake service: codes and picks become lines, and a sale is finished
// online, offline, refused or cut short, with its toasts, printing and drawer.

#include "pos_page_fixture.h"

#include "app/router/page_stack.h"
#include "core/errors/texts.h"
#include "core/l10n/bidi.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/fit_label.h"
#include "core/widgets/key_bindings.h"
#include "features/pos/texts.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/held_strip.h"
#include "features/pos/ui/products_pane.h"
#include "features/pos/ui/summary_parts.h"
#include "features/pos/ui/summary_payment.h"
#include "invoice_routes.h"
#include "support/await_signal.h"
#include "support/escpos_decoder.h"
#include "support/local_db_conditions.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

using TestSupport::await;

namespace {

constexpr qint64 kPepsiCans = 30;  // barcodes 6224567010102, 6224567010119; 12 EGP
constexpr qint64 kTomatoes = 13;   // weighed, SKU 00101, 12 EGP a kg
constexpr qint64 kPotatoes = 14;   // weighed, SKU 00102
const QByteArray kPosKick = QByteArray::fromHex("1b700019fa");

Product posWith(const Product &base, std::initializer_list<std::pair<const char *, json::value>> changes)
{
    json::object map = base.json();
    for (const auto &[key, value] : changes)
        map[key] = value;
    return Product(std::move(map));
}

} // namespace

TEST_F(PosPageTest, CodesBecomeLinesLikeScans)
{
    struct Case
    {
        const char *name;
        const char *settings;   // store settings
        QString code;
        qint64 productId;       // 0: nothing is added
        double quantity;
        QString toast;
    };
    const QList<Case> cases{
        {"a seeded barcode", nullptr, QStringLiteral("6224567010102"), kPepsiCans, 1, {}},
        {"a scale code, weight mode", nullptr, QStringLiteral("2000101015003"), kTomatoes, 1.5, {}},
        {"a scale code, price mode", R"({"scale_barcode_mode":"price"})", QStringLiteral("2000101015003"), kTomatoes,
         1.25, {}},
        {"a scale code with the store's prefix", R"({"scale_barcode_prefix":"27"})", QStringLiteral("2700101007503"),
         kTomatoes, 0.75, {}},
        {"one search hit is picked", nullptr, QStringLiteral("Karkade"), 37, 1, {}},
        {"nothing found", nullptr, QStringLiteral("99999999"), 0, 0,
         QStringLiteral("This product is not registered: 99999999")},
        {"two search hits", nullptr, QStringLiteral("330"), 0, 0, QStringLiteral("This product is not registered: 330")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        signIn({}, c.settings);
        {
            // A name of its own: the seeded juices share theirs with their sizes.
            json::object juice = product(37).json();
            juice["name"] = "Karkade 1 L";
            services.db->putRow(LocalDb::products, juice);
        }
        open();
        await(view()->code(c.code));
        settle();
        if (c.productId) {
            ASSERT_EQ(cart().state().lines().size(), 1) << toastTexts().join(" | ").toStdString();
            EXPECT_EQ(cart().state().lines()[0].product().id(), c.productId);
            EXPECT_DOUBLE_EQ(cart().state().lines()[0].quantity(), c.quantity);
            EXPECT_FALSE(top()) << "no dialog for a code";
        } else {
            EXPECT_TRUE(cart().state().lines().isEmpty());
            EXPECT_TRUE(toastTexts().contains(c.toast)) << toastTexts().join(" | ").toStdString();
        }
    }
}

TEST_F(PosPageTest, AWeighedProductAsksForItsWeightOnlyWhenTapped)
{
    signIn();
    open();
    // Its own barcode (a pack code, not a scale label) adds 1 times the multiplier at once.
    {
        LocalDb::Transaction tx(*services.db);
        json::object potatoes = product(kPotatoes).json();
        potatoes["barcodes"] = json::array{json::object{{"barcode", "6220000000144"}}};
        services.db->putRow(LocalDb::products, potatoes);
        tx.commit();
    }
    cart().setMultiplier(2);
    await(view()->code(QStringLiteral("6220000000144")));
    settle();
    ASSERT_EQ(cart().state().lines().size(), 1);
    EXPECT_DOUBLE_EQ(cart().state().lines()[0].quantity(), 2);
    EXPECT_FALSE(top());

    // Tapped, it asks; a dismissed question adds nothing.
    view()->pick(product(kTomatoes));
    ASSERT_TRUE(until([&] { return top() != nullptr; }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return !top(); }));
    EXPECT_EQ(cart().state().lines().size(), 1);
    view()->pick(product(kTomatoes));
    answerPrompt(QStringLiteral("0.75"));
    ASSERT_EQ(cart().state().lines().size(), 2);
    EXPECT_EQ(cart().state().lines()[0].product().id(), kTomatoes);
    EXPECT_DOUBLE_EQ(cart().state().lines()[0].quantity(), 0.75);
}

TEST_F(PosPageTest, F3SetsTheLastProductsQuantityAndZeroRemovesIt)
{
    signIn();
    open();
    cart().add(product(kPepsiCans), 1);
    cart().add(product(31), 1);
    cart().add(product(kPepsiCans), 1);
    settle();
    ASSERT_EQ(cart().state().lines().size(), 2);
    key(Qt::Key_F3);
    ASSERT_TRUE(until([&] { return top() != nullptr; }));
    EXPECT_EQ(top()->findChild<QLineEdit *>(QStringLiteral("promptField"))->text(), QStringLiteral("2"));
    answerPrompt(QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(cart().state().lines()[cart().lastIndex()].quantity(), 5);

    key(Qt::Key_F3);
    answerPrompt(QStringLiteral("0"));
    ASSERT_EQ(cart().state().lines().size(), 1);
    EXPECT_EQ(cart().state().lines()[0].product().id(), 31);
}

TEST_F(PosPageTest, AFinishedSaleEmptiesTheCartPrintsAndOpensTheDrawerForCash)
{
    signIn();
    printSettings(R"({"mode":"network","address":"127.0.0.1:9100","cash_drawer":true,"auto_print":false})");
    open();
    cart().add(product(kPepsiCans), 2);
    settle();
    finish();
    ASSERT_TRUE(until([&] { return !printed.isEmpty(); }));
    EXPECT_TRUE(cart().state().lines().isEmpty());
    ASSERT_TRUE(cart().state().lastInvoice());
    EXPECT_FALSE(Json::flag(*cart().state().lastInvoice(), "created_offline"));
    EXPECT_EQ(FakeApi::InvoiceControl::invoices(server->state()).size(), 1u);
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Sale completed")));
    EXPECT_EQ(printed, QList<QByteArray>{kPosKick}) << "cash opens the drawer; nothing printed without a press";

    // The toast's Print prints the invoice.
    QAbstractButton *print = toastAction(QStringLiteral("Print"));
    ASSERT_TRUE(print);
    print->click();
    ASSERT_TRUE(until([&] { return printed.size() == 2; }));
    EXPECT_TRUE(printed[1].startsWith("\x1b@")) << "an ESC/POS receipt";

    // Card only: no drawer.
    clearToasts();
    printed.clear();
    cart().add(product(kPepsiCans), 1);
    settle();
    key(Qt::Key_F6);
    finish();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Sale completed")); }));
    settle();
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(Json::text(FakeApi::InvoiceControl::invoices(server->state())[1].as_object().at("payments").as_array()[0].as_object(), "method"),
              QStringLiteral("card"));
}

// The payment rows follow a change of the cart two frames later, after the line and the bill: a
// finish pressed before they are drawn still pays the bill as it stands now.
TEST_F(PosPageTest, AFinishBeforeThePaymentRowsAreDrawnPaysTheBillAsItStands)
{
    signIn();
    open();
    cart().add(product(kPepsiCans), 1);
    settle();
    cart().add(product(kPepsiCans), 2);
    const double total = cart().state().totals().total();
    // Delivered at once, as the window system hands it over: nothing drawn in between.
    QTest::keyClick(window->windowHandle(), Qt::Key_F12);
    ASSERT_TRUE(until([&] { return FakeApi::InvoiceControl::invoices(server->state()).size() == 1; }));
    const json::object sale = FakeApi::InvoiceControl::invoices(server->state())[0].as_object();
    // Cash is rounded: what is paid and what is let go make the bill.
    EXPECT_DOUBLE_EQ(Fmt::toDouble(Json::find(sale.at("payments").as_array()[0].as_object(), "amount"))
                         + Fmt::toDouble(Json::find(sale, "rounding")),
                     total);
}

// A quick amount above the bill finishes the sale at once; the toast tells the change to give.
TEST_F(PosPageTest, AQuickAmountAboveTheBillToastsTheChangeToHandBack)
{
    signIn();
    printSettings(R"({"mode":"network","address":"127.0.0.1:9100","auto_print":false})");
    open();
    cart().add(product(kPepsiCans), 1);
    settle();
    const QList<QPushButton *> chips = view()->summary()->payment()->quickChips();
    ASSERT_GE(chips.size(), 2);
    const double handed = chips[1]->text().remove(u',').toDouble();
    chips[1]->click();
    ASSERT_TRUE(until([&] { return cart().state().lines().isEmpty() && !toastTexts().isEmpty(); }));
    // What the bill took (after any cash rounding) and what goes back make up what was handed.
    const json::array &invoices = FakeApi::InvoiceControl::invoices(server->state());
    ASSERT_EQ(invoices.size(), 1u);
    const double paid = Json::num(invoices[0].as_object().at("payments").as_array()[0].as_object(), "amount");
    ASSERT_GT(handed, paid);
    const QString expected = QStringLiteral("Sale completed • Change: ") + Fmt::money(handed - paid);
    EXPECT_TRUE(toastTexts().contains(expected)) << expected.toStdString() << " in " << toastTexts().join(" | ").toStdString();
}

TEST_F(PosPageTest, PrintingAfterTheSalePrintsAtOnceWithoutAnAction)
{
    signIn();
    printSettings(R"({"mode":"network","address":"127.0.0.1:9100","auto_print":true})");
    open();
    cart().add(product(kPepsiCans), 1);
    settle();
    ASSERT_TRUE(view()->summary()->printAfterSale());
    finish();
    ASSERT_TRUE(until([&] { return !printed.isEmpty(); }));
    EXPECT_FALSE(toastAction(QStringLiteral("Print")));
    EXPECT_FALSE(printed.contains(kPosKick)) << "the drawer setting is off";
}

// A receipt printer set up while the till is open prints the next sale: the box follows the
// saved settings, and the receipt reaches the printer's raw port whole.
TEST_F(PosPageTest, APrinterSetUpWhileTheTillIsOpenPrintsTheNextSale)
{
    signIn();
    printSettings("{}");
    PrinterService::Transports network;
    network.network = PrinterService::platformTransports().network;
    network.networkPieces = PrinterService::platformTransports().networkPieces;
    network.documentsFolder = documents.path();
    services.printer = std::make_unique<PrinterService>(*services.db, network);
    open();
    SummaryPanel *panel = view()->summary();
    ASSERT_FALSE(panel->printAfterSale()) << "no printer yet";

    TestPrinters::LoopbackPrinter printer;
    PrintSettings settings;
    settings.mode = PrinterMode::network;
    settings.address = printer.address();
    await(services.printer->saveSettings(settings));
    settle();
    EXPECT_TRUE(panel->printAfterSale());
    EXPECT_TRUE(panel->printToggle()->box()->isChecked());

    cart().add(product(kPepsiCans), 1);
    settle();
    finish();
    const QByteArray cut = QByteArray::fromHex("1d5630");
    ASSERT_TRUE(until([&] { return printer.received.endsWith(cut); }));
    EXPECT_EQ(printer.connections, 1);
    const EscPosDecoder::Print receipt = EscPosDecoder::decode(printer.received);
    ASSERT_FALSE(receipt.commands.isEmpty());
    EXPECT_EQ(receipt.commands.first(), QStringLiteral("init"));
    EXPECT_EQ(receipt.commands.last(), QStringLiteral("cut 48"));
    ASSERT_FALSE(receipt.rasters.isEmpty());
    EXPECT_EQ(receipt.rasters.first().width(), 576) << "the 80 mm roll's width";
    EXPECT_FALSE(toastAction(QStringLiteral("Print"))) << "printed at once, no action offered";
}

// A printer slow to take the receipt does not keep the change shut in the drawer: the kick goes
// out while the receipt's job is still open.
TEST_F(PosPageTest, ACashSaleOpensTheDrawerWithoutWaitingForTheReceipt)
{
    signIn();
    printSettings(R"({"mode":"network","address":"127.0.0.1:9100","auto_print":true,"cash_drawer":true})");
    QObject release;
    QList<QByteArray> sent;
    bool receiptOpen = false;
    PrinterService::Transports transports;
    transports.network = [&release, &sent, &receiptOpen](QString, QByteArray bytes) -> QCoro::Task<void> {
        sent << bytes;
        if (!bytes.startsWith("\x1b@"))
            co_return;
        receiptOpen = true;
        co_await TestSupport::nextEmission(&release, &QObject::objectNameChanged);
        receiptOpen = false;
    };
    transports.documentsFolder = documents.path();
    services.printer = std::make_unique<PrinterService>(*services.db, transports);
    open();
    cart().add(product(kPepsiCans), 1);
    settle();
    finish();
    ASSERT_TRUE(until([&] { return receiptOpen; }));
    settle();
    EXPECT_TRUE(sent.contains(kPosKick)) << "the drawer waits for the receipt";
    release.setObjectName(QStringLiteral("taken"));
    ASSERT_TRUE(until([&] { return !receiptOpen; }));
    EXPECT_EQ(sent.count(kPosKick), 1);
}

TEST_F(PosPageTest, AServerThatFailsOrStallsKeepsTheSaleOffline)
{
    for (const bool stall : {false, true}) {
        SCOPED_TRACE(stall ? "stall" : "503");
        TearDown();
        SetUp();
        signIn();
        printSettings(R"({"mode":"network","address":"127.0.0.1:9100","auto_print":false})");
        open();
        services.submitter->setPostTimeout(std::chrono::milliseconds(300));
        server->inject("POST", "/invoices",
                       stall ? FakeApi::Fault::stall() : FakeApi::Fault::answer(503, R"({"message":"Down"})"));
        // The cases share one device, and with it the outbox.
        const qint64 pending = services.sync->pendingCount();
        cart().add(product(kPepsiCans), 1);
        settle();
        finish();
        ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved offline, will upload when online")); }));
        EXPECT_TRUE(cart().state().lines().isEmpty());
        EXPECT_EQ(services.sync->pendingCount(), pending + 1);
        ASSERT_TRUE(cart().state().lastInvoice());
        EXPECT_TRUE(Json::flag(*cart().state().lastInvoice(), "created_offline"));
        EXPECT_TRUE(Json::text(*cart().state().lastInvoice(), "local_number").startsWith(QStringLiteral("OFF-")));
        QAbstractButton *print = toastAction(QStringLiteral("Print"));
        ASSERT_TRUE(print);
        print->click();
        ASSERT_TRUE(until([&] { return !printed.isEmpty(); }));
        EXPECT_TRUE(printed[0].startsWith("\x1b@")) << "the offline invoice went to the receipt printer";
    }
}

// The disk fills up between two sales: the cashier reads what is wrong and where, nothing is
// sent, the sale stays in the cart under its checkout id and the sale kept offline before it
// stays in the outbox. With room again the same sale goes through, once.
TEST_F(PosPageTest, AFullDiskIsToldPlainlyAndKeepsTheSaleAndTheOutbox)
{
    signIn();
    open();
    server->inject("POST", "/invoices", FakeApi::Fault::answer(503, R"({"message":"Down"})").times(1));
    cart().add(product(kPepsiCans), 1);
    settle();
    finish();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Saved offline, will upload when online")); }));
    const auto queued = services.sync->pending();
    ASSERT_EQ(queued.size(), 1u);
    clearToasts();

    // Lines enough that what the sale keeps before it leaves needs pages of its own.
    const qint64 goods[] = {30, 32, 33, 35, 36, 37, 38, 41, 43, 44, 45, 46};
    for (const qint64 id : goods)
        cart().add(product(id), 1);
    settle();
    LocalDbConditions::fill(*services.db);
    const int postedBefore = invoicesPosted();
    finish();
    const QString told = ErrorsTexts(l10nOf(window.get())).errorDbFull(Bidi::isolatedLtr(services.db->folder()));
    ASSERT_TRUE(until([&] { return toastTexts().contains(told); })) << toastTexts().join(" | ").toStdString();
    EXPECT_TRUE(told.contains(services.db->folder()));
    EXPECT_EQ(invoicesPosted(), postedBefore) << "nothing leaves that could not be kept";
    EXPECT_EQ(cart().state().lines().size(), qsizetype(std::size(goods)));
    ASSERT_TRUE(cart().state().checkoutId());
    const QString uuid = *cart().state().checkoutId();
    const auto stillQueued = services.sync->pending();
    ASSERT_EQ(stillQueued.size(), 1u);
    EXPECT_EQ(stillQueued[0].key, queued[0].key);
    EXPECT_EQ(stillQueued[0].value, queued[0].value);

    LocalDbConditions::unfill(*services.db);
    clearToasts();
    finish();
    ASSERT_TRUE(until([&] { return cart().state().lines().isEmpty(); }));
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Sale completed")));
    const QList<FakeApi::Request> posts = server->requestsTo("POST", "/invoices");
    ASSERT_EQ(posts.size(), postedBefore + 1);
    EXPECT_EQ(Json::text(posts.last().jsonObject(), "uuid"), uuid);
    EXPECT_EQ(services.sync->pendingCount(), 1);
}

// Another program holds the database when the cashier finishes: the sale is refused with the
// cause and folder named, nothing is sent, and the cart stays on screen under its checkout id.
// Once the other program lets go, the draft is written with no further touch of the cart, so a
// device that dies then brings the same cart back under the same id; finished, it is sold once.
TEST_F(PosPageTest, ALockedDatabaseKeepsTheRefusedSaleAndWritesItsDraftOnceFree)
{
    signIn();
    open();
    cart().add(product(kPepsiCans), 1);
    settle();
    clock->advance(CartPersistence::kWriteDelayMs);
    const QString key = CartPersistence::metaKey(QString::fromLatin1(CartPersistence::kPosKey), cubit->session()->branchId());
    ASSERT_EQ(services.db->getMeta<json::object>(key)->at("lines").as_array().size(), 1u);

    LocalDbConditions::hold(*services.db);
    cart().add(product(32), 1);
    settle();
    clock->advance(CartPersistence::kWriteDelayMs);
    finish();
    const QString told = ErrorsTexts(l10nOf(window.get())).errorDbLocked(Bidi::isolatedLtr(services.db->folder()));
    ASSERT_TRUE(until([&] { return toastTexts().contains(told); })) << toastTexts().join(" | ").toStdString();
    EXPECT_EQ(invoicesPosted(), 0) << "nothing leaves that could not be kept";
    ASSERT_EQ(cart().state().lines().size(), 2);
    ASSERT_TRUE(cart().state().checkoutId());
    const QString uuid = *cart().state().checkoutId();
    clock->advance(5 * CartPersistence::kRetryDelayMs);

    LocalDbConditions::release(*services.db);
    clock->advance(CartPersistence::kRetryDelayMs);
    {
        // The device dies here; the next start reads the file as it is.
        const std::unique_ptr<LocalDb> restarted = LocalDb::open(services.db->folder());
        const std::optional<CartState> kept = CartPersistence(*restarted, key, *clock).load();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->lines().size(), 2);
        EXPECT_EQ(kept->checkoutId(), uuid);
    }

    clearToasts();
    finish();
    ASSERT_TRUE(until([&] { return cart().state().lines().isEmpty(); }));
    const QList<FakeApi::Request> posts = server->requestsTo("POST", "/invoices");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(Json::text(posts[0].jsonObject(), "uuid"), uuid);
}

TEST_F(PosPageTest, ARefusedSaleKeepsTheCartAndItsIdForTheNextTry)
{
    signIn();
    open();
    server->inject("POST", "/invoices",
                   FakeApi::Fault::answer(422, R"({"message":"Refused","errors":{"items":["Price changed"]}})").times(1));
    cart().add(product(kPepsiCans), 1);
    settle();
    finish();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Price changed")); }));
    ASSERT_EQ(cart().state().lines().size(), 1);
    ASSERT_TRUE(cart().state().checkoutId());
    const QString uuid = *cart().state().checkoutId();
    EXPECT_EQ(services.sync->pendingCount(), 0);

    finish();
    ASSERT_TRUE(until([&] { return cart().state().lines().isEmpty(); }));
    const QList<FakeApi::Request> posts = server->requestsTo("POST", "/invoices");
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(Json::text(posts[0].jsonObject(), "uuid"), uuid);
    EXPECT_EQ(Json::text(posts[1].jsonObject(), "uuid"), uuid);
}

TEST_F(PosPageTest, NothingIsSentForMissingSerials)
{
    signIn();
    open();
    const Product phone = posWith(product(kPepsiCans), {{"track_serials", true}});
    cart().restore(CartState(CartState::Fields{
        .lines = {CartLine(phone, {.quantity = 3, .unitPrice = 12, .serials = {QStringLiteral("A1")}})}}));
    settle();
    finish();
    // The fixed wording, though two are missing.
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Type or scan 1 serials")))
        << toastTexts().join(" | ").toStdString();
    EXPECT_EQ(invoicesPosted(), 0);
    EXPECT_EQ(cart().state().lines().size(), 1);

}

TEST_F(PosPageTest, NothingIsSentWithoutAWarehouse)
{
    // The branch keeps no warehouse of its own: the finish fails before anything is sent.
    for (json::value &w : server->state().table("warehouses"))
        w.as_object()["branch_id"] = 99;
    signIn();
    ASSERT_FALSE(cubit->session()->defaultWarehouseId());
    open();
    cart().add(product(kPepsiCans), 1);
    settle();
    finish();
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("No warehouse is set for this branch, so the sale cannot be recorded")))
        << toastTexts().join(" | ").toStdString();
    EXPECT_EQ(invoicesPosted(), 0);
    EXPECT_EQ(cart().state().lines().size(), 1);
}

TEST_F(PosPageTest, ShortStockIsConfirmedByThoseWhoMayOversellAndRefusedOtherwise)
{
    for (const bool mayOversell : {true, false}) {
        SCOPED_TRACE(mayOversell ? "may oversell" : "may not");
        TearDown();
        SetUp();
        signIn(mayOversell ? QStringList{} : QStringList{QStringLiteral("sales.oversell")});
        open();
        const Product few = posWith(product(kPepsiCans), {{"stock", json::object{{"1", 1}}}});
        cart().restore(CartState(CartState::Fields{.lines = {CartLine(few, {.quantity = 3, .unitPrice = 12})}}));
        settle();
        finish();
        if (mayOversell) {
            ASSERT_TRUE(until([&] { return top() && top()->findChild<QAbstractButton *>(QStringLiteral("confirm")); }));
            top()->findChild<QAbstractButton *>(QStringLiteral("confirm"))->click();
            ASSERT_TRUE(until([&] { return cart().state().lines().isEmpty(); }));
            ASSERT_EQ(invoicesPosted(), 1);
            EXPECT_TRUE(Json::flag(server->requestsTo("POST", "/invoices")[0].jsonObject(), "allow_oversell"));
        } else {
            EXPECT_FALSE(top());
            EXPECT_TRUE(toastTexts().contains(QStringLiteral("More than in stock: ") + few.displayName()));
            EXPECT_EQ(invoicesPosted(), 0);
            EXPECT_EQ(cart().state().lines().size(), 1);
        }
    }
}

TEST_F(PosPageTest, AFailedDrawerKickOffersToTryAgainAndTheSaleStands)
{
    signIn();
    printSettings(R"({"mode":"network","address":"127.0.0.1:9100","cash_drawer":true,"auto_print":false})");
    open();
    failPrinter = true;
    cart().add(product(kPepsiCans), 1);
    settle();
    finish();
    ASSERT_TRUE(until([&] { return toastAction(QStringLiteral("Try again")) != nullptr; }));
    EXPECT_TRUE(cart().state().lines().isEmpty());
    EXPECT_EQ(FakeApi::InvoiceControl::invoices(server->state()).size(), 1u);
    failPrinter = false;
    toastAction(QStringLiteral("Try again"))->click();
    ASSERT_TRUE(until([&] { return printed == QList<QByteArray>{kPosKick}; }));
}

TEST_F(PosPageTest, ASaleThatReturnsAfterTheScreenWentStillEmptiesItsDraft)
{
    signIn();
    printSettings(R"({"mode":"network","address":"127.0.0.1:9100","cash_drawer":true,"auto_print":false})");
    open();
    server->inject("POST", "/invoices", FakeApi::Fault::hold());
    cart().add(product(kPepsiCans), 1);
    settle();
    view()->summary()->finish();
    ASSERT_TRUE(until([&] { return server->heldCount() == 1; }));
    const QString key = CartPersistence::metaKey(QString::fromLatin1(CartPersistence::kPosKey), cubit->session()->branchId());
    // The screen goes while the post is on its way.
    window.reset();
    settle();
    server->releaseHeld();
    ASSERT_TRUE(until([&] { return FakeApi::InvoiceControl::invoices(server->state()).size() == 1; }));
    CartPersistence persistence(*services.db, key, *clock);
    ASSERT_TRUE(until([&] {
        const std::optional<CartState> draft = persistence.load();
        return draft && draft->lines().isEmpty() && !draft->checkoutId();
    })) << "the sold cart must not wait in its draft to be sold again";
    EXPECT_TRUE(printed.isEmpty()) << "no drawer for a screen that is gone";

    // The next till starts empty, and nothing is sold twice.
    open();
    EXPECT_TRUE(cart().state().lines().isEmpty());
}

TEST_F(PosPageTest, TheTillsTitleIsInTheWindowsLanguageAndFollowsASwitch)
{
    signIn();
    for (const QLocale &locale : {TestUi::egyptian(), TestUi::standardArabic()}) {
        SCOPED_TRACE(locale.name().toStdString());
        AppTheme::apply(false);
        window = TestUi::window(locale);
        new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        // Made as the router makes it: by its page stack, before it stands in the window.
        auto *stack = new PageStack;
        box->addWidget(stack);
        stack->replace({{QStringLiteral("/pos"), Location(QStringLiteral("/pos")), {},
                         [this] { return page = new PosPage(services, *cubit, nullptr); }}});
        settle();
        auto *bar = page->findChild<DeskTopBar *>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->title(), PosTexts(AppLocalizations::forLocale(locale)).posTitle());
        EXPECT_NE(bar->title(), QStringLiteral("POS"));

        // A switch makes the till again in the new language; its cart waits in its draft.
        applyLanguage(window.get(), TestUi::english());
        settle();
        bar = stack->currentPage()->findChild<DeskTopBar *>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->title(), QStringLiteral("POS"));
        window.reset();
        page = nullptr;
        TestUi::settle();
    }
}

// The till keeps no place of its own for toasts: they stand at the window's top-left corner,
// over whatever of the till lies there, in every language.
TEST_F(PosPageTest, AToastStandsAtTheWindowsTopLeftCornerOverTheTill)
{
    signIn();
    const struct
    {
        const char *tag;
        QLocale locale;
        QSize size;
    } cases[] = {{"en 1024", TestUi::english(), {1024, 768}},
                 {"ar 1024", TestUi::egyptian(), {1024, 768}},
                 {"ar-SA 1600", TestUi::standardArabic(), {1600, 900}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        open(c.locale, c.size);
        cart().add(product(kPepsiCans), 1);
        cart().hold();
        cart().add(product(kPepsiCans), 2);
        settle();
        await(view()->code(QStringLiteral("00000000")));
        settle();
        const QList<ToastCard *> cards = Toaster::shown();
        ASSERT_EQ(cards.size(), 1) << toastTexts().join(" | ").toStdString();
        EXPECT_EQ(cards[0]->geometry(), QRect(16, 64, 360, cards[0]->height()));
        QWidget *top = window->childAt(cards[0]->geometry().center());
        EXPECT_TRUE(top == cards[0] || cards[0]->isAncestorOf(top)) << "above the till";
        TestToasts::hideAll();
        window.reset();
        page = nullptr;
        TestUi::settle();
    }
}

TEST_F(PosPageTest, AProductWhosePriceCannotBeReadIsRefusedByName)
{
    // Synced with a price the till cannot read: sold at the 0 it reads as, it would be given
    // away.
    for (const json::value &price : {json::value("abc"), json::value(-0.004)}) {
        SCOPED_TRACE(Json::writeStd(price));
        TearDown();
        SetUp();
        signIn();
        {
            json::object pepsi = product(kPepsiCans).json();
            pepsi["name"] = "Pepsi can";
            pepsi["sell_price"] = price;
            services.db->putRow(LocalDb::products, pepsi);
        }
        open();
        await(view()->code(QStringLiteral("6224567010102")));
        settle();
        EXPECT_TRUE(cart().state().lines().isEmpty());
        EXPECT_TRUE(toastTexts().contains(
            QStringLiteral("No valid price for \"Pepsi can\": it cannot be sold. Set its price first.")))
            << toastTexts().join(" | ").toStdString();
    }
}

// A price under half a cent is a price: a thousand screws at 0.004 are scanned in and sold
// for the 4.00 the cent rounding makes of them.
TEST_F(PosPageTest, AThousandScrewsUnderHalfACentEachSellForTheirRoundedTotal)
{
    signIn();
    {
        json::object screws = product(kPepsiCans).json();
        screws["name"] = "Screw";
        screws["sell_price"] = 0.004;
        screws["track_stock"] = false;
        screws["tax_rate"] = 0;
        services.db->putRow(LocalDb::products, screws);
    }
    open();
    cart().setMultiplier(1000);
    await(view()->code(QStringLiteral("6224567010102")));
    settle();
    ASSERT_EQ(cart().state().lines().size(), 1) << toastTexts().join(" | ").toStdString();
    EXPECT_EQ(cart().state().lines()[0].quantity(), 1000);
    EXPECT_EQ(cart().state().totals().total(), 4.00);
    finish();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Sale completed")); }))
        << toastTexts().join(" | ").toStdString();
    const QList<FakeApi::Request> posted = server->requestsTo(QStringLiteral("POST"), QStringLiteral("/invoices"));
    ASSERT_EQ(posted.size(), 1);
    const json::object sold = posted[0].jsonObject();
    const json::object &item = sold.at("items").as_array()[0].as_object();
    EXPECT_EQ(Json::num(item, "quantity"), 1000);
    EXPECT_EQ(Json::num(item, "unit_price"), 0.004);
    EXPECT_EQ(Json::num(sold.at("payments").as_array()[0].as_object(), "amount"), 4.00);
}

TEST_F(PosPageTest, ARestoredCartWhoseSaleWasSentIsClosedAndTheCashierIsTold)
{
    signIn();
    const QString key = CartPersistence::metaKey(QString::fromLatin1(CartPersistence::kPosKey), cubit->session()->branchId());
    const QString uuid = QStringLiteral("sent-before-the-kill");
    {
        // What a till killed while its sale was on the wire leaves: the cart's draft under its
        // checkout id, and the sale handed to the network.
        CartState::Fields fields;
        fields.lines = {CartLine(product(kPepsiCans), {.quantity = 2, .unitPrice = 12})};
        fields.checkoutId = uuid;
        CartPersistence(*services.db, key, *clock).save(CartState(std::move(fields)));
        const json::object body{{"uuid", Json::jval(uuid)}, {"type", "sale"}, {"warehouse_id", 1},
                                {"items", json::array{json::object{{"product_id", kPepsiCans}, {"quantity", 2},
                                                                   {"unit_price", 12}}}},
                                {"payments", json::array{}}};
        services.db->setMeta(QLatin1String(InvoiceSubmitter::kInFlightKey),
                             json::object{{"uuid", Json::jval(uuid)}, {"body", body},
                                          {"record", json::object{{"uuid", Json::jval(uuid)}}}});
    }
    open();
    EXPECT_TRUE(cart().state().lines().isEmpty()) << "a sold cart must not be offered for sale again";
    EXPECT_TRUE(toastTexts().contains(QStringLiteral(
        "The sale of the last cart was sent before the program closed: that cart is closed and will not be sold again.")))
        << toastTexts().join(" | ").toStdString();
    // Kept like an offline sale: the server takes its uuid once, whether or not it got it.
    EXPECT_TRUE(services.db->get(LocalDb::outbox, uuid));
    EXPECT_FALSE(services.db->getMeta<json::value>(QLatin1String(InvoiceSubmitter::kInFlightKey)));

    // Opened again, the till starts empty and says nothing more.
    clearToasts();
    open();
    EXPECT_TRUE(cart().state().lines().isEmpty());
    EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(" | ").toStdString();
}

// A scanner typing into the till's focused search field: the pane lists nothing for its digits,
// not even the first, and a sale that completes under the burst leaves the field empty. A
// person's key alone is listed once the scanner's keystroke gap is over.
namespace {

constexpr qint64 kBurstPepsiCans = 30;  // barcode 6224567010102
const QString kBurstPepsiCode = QStringLiteral("6224567010102");

// What the widgets under a root paint outside one of them (the search box, drawn with its field,
// over the pane's own background), as "class x,y wxh" in the root's coordinates.
class PanePaints final : public QObject
{
public:
    PanePaints(QWidget *root, QWidget *except) : m_root(root), m_except(except)
    {
        QList<QWidget *> all = root->findChildren<QWidget *>();
        all << root;
        for (QWidget *widget : all) {
            if (widget != except && !except->isAncestorOf(widget))
                widget->installEventFilter(this);
        }
    }

    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QRect area = static_cast<QPaintEvent *>(event)->rect();
        const QRect inRoot(widget->mapTo(m_root, area.topLeft()), area.size());
        if (!m_except->geometry().contains(inRoot)) {
            painted << QStringLiteral("%1 %2,%3 %4x%5")
                           .arg(QString::fromLatin1(widget->metaObject()->className()))
                           .arg(inRoot.x())
                           .arg(inRoot.y())
                           .arg(inRoot.width())
                           .arg(inRoot.height());
        }
        return false;
    }

private:
    QWidget *m_root;
    QWidget *m_except;
};

class TillScanBurstTest : public PosPageTest
{
protected:
    ProductsPane *openFocused()
    {
        signIn();
        open();
        ProductsPane *pane = view()->pane();
        pane->field()->setFocus();
        EXPECT_TRUE(until([&] { return QApplication::focusWidget() == pane->field(); }));
        EXPECT_TRUE(until([&] { return !view()->catalog().state().products().isEmpty(); }));
        return pane;
    }

    // Keys as the window system hands them over, `stepMs` apart by their stamps; "\r" is Enter.
    // With `settle`, the event loop runs after each key until the search catches up with the
    // field, as it does between a person's keys.
    void keys(const QString &text, qint64 stepMs, bool settle = false)
    {
        ProductsPane *pane = view()->pane();
        for (const QChar c : text) {
            const Qt::Key key = c == u'\r' ? Qt::Key_Return : Qt::Key(c.unicode());
            stamp += ulong(stepMs);
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key, Qt::NoModifier, QString(c));
                event.setTimestamp(stamp);
                QApplication::sendEvent(pane->field(), &event);
            }
            queries << view()->catalog().state().query();
            if (settle) {
                EXPECT_TRUE(until([&] { return view()->catalog().state().query() == pane->field()->text(); }));
            }
        }
    }

    // The till opened with `count` lines of a service (no stock to warn of), each priced pack
    // a line of its own.
    CartList *openWithLines(int count)
    {
        constexpr qint64 kGiftWrapping = 26;
        openFocused();
        for (int i = 0; i < count; ++i)
            cart().add(product(kGiftWrapping), 1, 15.0 + i);
        settle();
        auto *list = view()->findChild<CartList *>();
        EXPECT_EQ(list->rows().size(), count);
        return list;
    }

    // `check` in a till opened afresh for each place a scan may find it: an empty cart, a cart
    // with a line, and the first scan after a sale.
    void forEachScanStart(const std::function<void()> &check)
    {
        constexpr qint64 kCola = 31;
        struct Start
        {
            const char *name;
            std::function<void()> before;
        };
        const Start starts[] = {
            {"into an empty cart", [] {}},
            {"into a cart with a line", [&] { cart().add(product(kCola), 1); }},
            {"the first after a sale", [&] {
                 cart().add(product(kCola), 1);
                 cart().completed(json::object{{"id", 1}});
             }},
        };
        for (const Start &start : starts) {
            SCOPED_TRACE(start.name);
            TearDown();
            SetUp();
            openFocused();
            start.before();
            settle();
            check();
        }
    }

    // A scan's digits, short of its Enter, the window drawn after each as a scanner's keys give
    // it time to.
    void digitsDrawn(const QString &code)
    {
        for (const QChar digit : code) {
            keys(QString(digit), 4);
            QApplication::processEvents();
        }
    }

    QStringList queries; // the pane's search right after each key
    ulong stamp = 1000000;
};

} // namespace

TEST_F(TillScanBurstTest, TheBurstsDigitsAreNotSearched)
{
    ProductsPane *pane = openFocused();
    settle();
    // The search box and its field show the digits; nothing else in the pane changes.
    PanePaints paints(pane, pane->field()->parentWidget());
    QWidget *shown = pane->shownView();
    keys(kBurstPepsiCode + QStringLiteral("\r"), 4);
    EXPECT_EQ(queries, QStringList(kBurstPepsiCode.size() + 1, QString()))
        << "the first key waits for the next; the rest wait for the burst's end";
    ASSERT_TRUE(until([&] { return cart().state().lines().size() == 1; }));
    EXPECT_EQ(cart().state().lines()[0].product().id(), kBurstPepsiCans);
    settle();
    EXPECT_TRUE(pane->field()->text().isEmpty());
    EXPECT_TRUE(view()->catalog().state().query().isEmpty());
    EXPECT_EQ(pane->shownView(), shown);
    EXPECT_EQ(paints.painted.join(QStringLiteral(" | ")).toStdString(), "")
        << "the catalogue pane reads the same before and after the scan";
}

TEST_F(TillScanBurstTest, APersonsTypingIsSearched)
{
    struct Case
    {
        const char *name;
        QString typed;
        qint64 stepMs;
        bool settle;         // the event loop runs between the keys, as it does for a person's
        QStringList queries; // right after each key
    };
    const Case cases[] = {
        // The first key waits the scanner's gap, the later ones are listed as they come.
        {"slow keys", QStringLiteral("pep"), 200, true, {"", "pe", "pep"}},
        {"a key alone", QStringLiteral("p"), 200, false, {""}},
        // Fast keys too short for a code: held while they come, then listed once they stop.
        {"a quick pair", QStringLiteral("pe"), 10, false, {"", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        queries.clear();
        ProductsPane *pane = openFocused();
        keys(c.typed, c.stepMs, c.settle);
        EXPECT_EQ(queries, c.queries);
        ASSERT_TRUE(until([&] { return view()->catalog().state().query() == c.typed; }));
        EXPECT_EQ(pane->field()->text(), c.typed);
        EXPECT_TRUE(cart().state().lines().isEmpty());
    }
}

TEST_F(TillScanBurstTest, EnterInsideTheWaitActsOnTheFieldsText)
{
    // A code too short for the scanner is no scan: its Enter reaches the pane while the keys
    // still wait, and picks from the listing of all of them, not of the first.
    constexpr qint64 kDoritos = 57;
    ProductsPane *pane = openFocused();
    keys(QStringLiteral("Dor\r"), 10);
    ASSERT_TRUE(until([&] { return cart().state().lines().size() == 1; })) << toastTexts().join(" | ").toStdString();
    EXPECT_EQ(cart().state().lines()[0].product().id(), kDoritos);
    EXPECT_TRUE(pane->field()->text().isEmpty());
}

TEST_F(TillScanBurstTest, ASaleCompletedUnderABurstLeavesAnEmptyField)
{
    ProductsPane *pane = openFocused();
    cart().add(product(31), 1);
    keys(kBurstPepsiCode.left(10), 4);
    cart().completed(json::object{{"id", 1}});
    keys(kBurstPepsiCode.mid(10) + QStringLiteral("\r"), 4);
    ASSERT_TRUE(until([&] { return cart().state().lines().size() == 1; }));
    EXPECT_EQ(cart().state().lines()[0].product().id(), kBurstPepsiCans) << "the scan goes to the next sale";
    EXPECT_TRUE(pane->field()->text().isEmpty()) << "none of the burst's keys stay behind";
    EXPECT_TRUE(view()->catalog().state().browsing());
    EXPECT_NE(pane->shownView(), pane->emptyView());
    EXPECT_TRUE(pane->field()->hasFocus());
}

namespace {

// The widgets at or above `top` that are asked to lay themselves out again, by class, while it
// watches.
class LayoutRequests final : public QObject
{
public:
    explicit LayoutRequests(QWidget *top) : m_top(top) { qApp->installEventFilter(this); }
    ~LayoutRequests() override { qApp->removeEventFilter(this); }

    QStringList asked;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()
            && (watched == m_top || static_cast<QWidget *>(watched)->isAncestorOf(m_top)))
            asked << QString::fromLatin1(watched->metaObject()->className());
        return false;
    }

private:
    QWidget *m_top;
};

} // namespace

// A scan changes the cart's rows, the held carts' tab and the summary's figures; none of them
// changes the size of the column it stands in, so the till around them is not laid out again
// before the line is drawn (the first line in place of the empty picture included).
TEST_F(TillScanBurstTest, AScanLaysOutNothingAroundTheCartAndTheSummary)
{
    forEachScanStart([&] {
        const qsizetype lines = cart().state().lines().size();
        LayoutRequests requests(view());
        keys(kBurstPepsiCode + QStringLiteral("\r"), 4);
        ASSERT_TRUE(until([&] { return cart().state().lines().size() == lines + 1; }));
        settle();
        EXPECT_EQ(requests.asked.join(QStringLiteral(" ")).toStdString(), "");
        EXPECT_EQ(view()->findChild<CartList *>()->emptyView()->isVisible(), false);
    });
}

namespace {

// The cart rows that paint while it watches, in order.
class RowPaints final : public QObject
{
public:
    explicit RowPaints(CartList *list) : m_list(list) { qApp->installEventFilter(this); }
    ~RowPaints() override { qApp->removeEventFilter(this); }

    QList<const QWidget *> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_list->rows().contains(watched))
            painted << static_cast<const QWidget *>(watched);
        return false;
    }

private:
    CartList *m_list;
};

// The frame in which each watched part of the till is first painted while it watches: a frame
// is a drawing of the window, begun by the window's update request.
class FirstPaints final : public QObject
{
public:
    explicit FirstPaints(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~FirstPaints() override { qApp->removeEventFilter(this); }

    // `name`'s first frame once `part` or a widget inside it paints.
    void follow(const char *name, const std::function<QWidget *()> &part) { m_parts.push_back({name, part, -1}); }
    // -1 while not painted.
    int frameOf(const char *name) const
    {
        for (const Part &p : m_parts)
            if (QLatin1String(p.name) == QLatin1String(name))
                return p.frame;
        return -1;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched == m_window)
            ++m_frame;
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        for (Part &p : m_parts) {
            QWidget *part = p.part();
            if (p.frame < 0 && part && (widget == part || part->isAncestorOf(widget)))
                p.frame = m_frame;
        }
        return false;
    }

private:
    struct Part
    {
        const char *name;
        std::function<QWidget *()> part;
        int frame;
    };
    QWidget *m_window;
    std::vector<Part> m_parts;
    int m_frame = 0;
};

// What the window shows of `list`, pixels moved rather than drawn included, against what
// drawing it afresh gives.
void expectShownAsDrawn(QWidget *list)
{
    QWidget *window = list->window();
    const QRect area(list->mapTo(window, QPoint(0, 0)), list->size());
    const QImage shown = window->screen()
                             ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), drawn.size());
    QRect differs;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != drawn.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    EXPECT_TRUE(differs.isNull()) << "pixels differ within " << differs.x() << "," << differs.y() << " "
                                  << differs.width() << "x" << differs.height();
}

} // namespace

// A scan pushes the lines in view down by the new line's height: those already drawn are
// moved, not drawn again, so a long cart costs the screen no more than a short one. The scroll
// bar, a hair shorter, is drawn in the frame after the line's.
TEST_F(TillScanBurstTest, AScanIntoALongCartPaintsOnlyItsNewLine)
{
    constexpr int kLines = 30;
    CartList *list = openWithLines(kLines);
    QScrollBar *bar = nullptr;
    for (QScrollArea *area : list->findChildren<QScrollArea *>())
        if (area->viewport()->isAncestorOf(list->row(0)))
            bar = area->verticalScrollBar();
    ASSERT_TRUE(bar && bar->isVisible()) << "30 lines scroll";
    const int range = bar->maximum();
    RowPaints paints(list);
    digitsDrawn(kBurstPepsiCode);
    FirstPaints frames(view()->window());
    frames.follow("line", [&]() -> QWidget * { return list->rows().size() > kLines ? list->row(0) : nullptr; });
    frames.follow("bar", [&]() -> QWidget * { return bar; });
    keys(QStringLiteral("\r"), 4);
    ASSERT_TRUE(until([&] { return cart().state().lines().size() == kLines + 1; }));
    settle();
    ASSERT_EQ(list->rows().size(), kLines + 1);
    QStringList painted;
    for (const QWidget *row : std::as_const(paints.painted))
        painted << QString::number(list->rows().indexOf(row));
    EXPECT_EQ(painted.join(QLatin1Char(' ')).toStdString(), "0") << "only the new line, on top, is drawn";
    EXPECT_EQ(list->row(1)->geometry().top(), list->row(0)->geometry().bottom() + 2) << "the old lines sit under it";
    ASSERT_GE(frames.frameOf("line"), 1);
    EXPECT_EQ(frames.frameOf("bar"), frames.frameOf("line") + 1);
    EXPECT_GT(bar->maximum(), range);
    expectShownAsDrawn(list);
}

// The list moves the pixels already drawn when lines come and go: what the window shows after
// each change is what drawing the list afresh gives, hairlines between the rows included.
TEST_F(TillScanBurstTest, TheCartShowsWhatItDrawsAfterEachChange)
{
    CartList *list = openWithLines(30);
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    const auto scan = [&] {
        const qsizetype before = cart().state().lines().size();
        keys(kBurstPepsiCode + QStringLiteral("\r"), 4);
        EXPECT_TRUE(until([&] { return cart().state().lines().size() == before + 1; }));
    };
    const Case cases[] = {
        {"a scan on top", scan},
        {"the top line removed", [&] { cart().remove(0); }},
        {"a line in view removed", [&] { cart().remove(2); }},
        {"a line in view given a discount", [&] {
             const CartLine line = cart().state().lines()[1];
             cart().updateLine(1, line.withValues({.discount = 1}));
         }},
        {"a scan on top again", scan},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        settle();
        expectShownAsDrawn(list);
    }
}

// The line a scan adds is what the cashier looks for: it is drawn in a frame of its own, with
// the bill's new total and nothing else of the bill. The rest of the bill and the emptied search
// field follow in the next, and the payment rows and the held carts' tab in the one after, all
// showing the new total.
TEST_F(TillScanBurstTest, AScannedLineIsDrawnWithTheTotalBeforeTheRestOfTheBillAndThePayment)
{
    forEachScanStart([&] {
        auto *list = view()->findChild<CartList *>();
        auto *bill = view()->findChild<TotalCard *>();
        auto *held = view()->findChild<HeldStrip *>();
        SummaryPayment *payment = view()->summary()->payment();
        ASSERT_TRUE(list && bill && held && payment);
        auto *figure = bill->findChild<FitLabel *>();
        QLabel *details = nullptr;
        for (QLabel *label : bill->findChildren<QLabel *>())
            if (label->text() == bill->billLine())
                details = label;
        ASSERT_TRUE(figure && details);
        const qsizetype lines = cart().state().lines().size();
        QLineEdit *field = view()->pane()->field();
        digitsDrawn(kBurstPepsiCode);
        FirstPaints paints(view()->window());
        paints.follow("line", [&]() -> QWidget * { return list->rows().size() > lines ? list->row(0) : nullptr; });
        paints.follow("total", [&]() -> QWidget * { return figure; });
        paints.follow("details", [&]() -> QWidget * { return details; });
        paints.follow("held", [&]() -> QWidget * { return held; });
        paints.follow("payment", [&]() -> QWidget * { return payment; });
        paints.follow("field", [&]() -> QWidget * { return field; });
        keys(QStringLiteral("\r"), 4);
        EXPECT_TRUE(field->text().isEmpty()) << "the field holds nothing of the code at once";
        ASSERT_TRUE(until([&] { return cart().state().lines().size() == lines + 1; }));
        settle();
        ASSERT_GE(paints.frameOf("line"), 1);
        EXPECT_EQ(paints.frameOf("total"), paints.frameOf("line"));
        EXPECT_EQ(paints.frameOf("details"), paints.frameOf("line") + 1);
        EXPECT_EQ(paints.frameOf("field"), paints.frameOf("line") + 1);
        EXPECT_EQ(paints.frameOf("held"), paints.frameOf("line") + 2);
        EXPECT_EQ(paints.frameOf("payment"), paints.frameOf("line") + 2);
        EXPECT_DOUBLE_EQ(payment->state().inputs().total, cart().state().totals().total());
        const QString total = Fmt::money(cart().state().totals().total());
        EXPECT_TRUE(bill->totalText().startsWith(total)) << bill->totalText().toStdString();
        EXPECT_TRUE(held->tabs().value(0)->text().contains(total)) << held->tabs().value(0)->text().toStdString();
        expectShownAsDrawn(bill);
        expectShownAsDrawn(field);
    });
}
