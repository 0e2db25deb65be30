// The purchase screen over the fake service: what stops a save, the supplier's bill number, the
// stickers offered or printed afterwards, and how scans and picks become purchase lines.

#include "../pos/ui/pos_page_fixture.h"

#include "app/router/page_stack.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/key_bindings.h"
#include "features/pos/ui/line_editor.h"
#include "features/pos/ui/products_pane.h"
#include "features/pos/ui/summary_parts.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/variant_picker.h"
#include "features/purchases/ui/purchase_page.h"
#include "invoice_routes.h"

#include <QApplication>
#include <QCheckBox>

using TestSupport::await;

namespace {

constexpr qint64 kBuyTee = 38;       // tea, barcode 6224567010263, no expiry
constexpr qint64 kBuyTeeGroup = 1;   // its group
constexpr qint64 kBuyCans = 30;      // tracks expiry
constexpr qint64 kBuyTomatoes = 13;  // weighed, SKU 00101
constexpr qint64 kBuySupplier = 9;

} // namespace

// Puts a purchase screen on top of the point-of-sale fixture. A test calls signInBuyer() first and
// openPurchase() next. buyer(), buyCart() and the helpers built on them dereference the page
// without a check, so they may be used only while it is open.
class PurchasePageTest : public PosPageTest
{
protected:
    void TearDown() override
    {
        purchase = nullptr;
        PosPageTest::TearDown();
    }

    void signInBuyer(QStringList without = {}, const char *settings = nullptr)
    {
        signIn(std::move(without), settings);
        // Removes the purchase draft stored for this branch, so that a test does not start with
        // lines left from before. The key is built from the session's branch id, which is why this
        // comes after signIn().
        services.db->remove(LocalDb::meta,
                            CartPersistence::metaKey(QString::fromLatin1(CartPersistence::kPurchaseKey),
                                                     cubit->session()->branchId()));
    }

    // Builds the window by hand and returns once the page has settled. The layout and the page
    // belong to the window through Qt's parent tree, so window.reset() is enough to close the
    // screen.
    PurchasePage *openPurchase(const QLocale &locale = TestUi::english(), QSize size = {1024, 768})
    {
        AppTheme::apply(locale.language() == QLocale::English);
        window = TestUi::window(locale, size);
        new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
        auto *box = new QVBoxLayout(window.get());
        box->setContentsMargins(0, 0, 0, 0);
        purchase = new PurchasePage(services, *cubit, nullptr, window.get());
        box->addWidget(purchase);
        purchase->show();
        settle();
        return purchase;
    }

    PurchaseView *buyer() const { return purchase->view(); }
    CartCubit &buyCart() const { return purchase->view()->cart(); }

    // Sets the contact straight on the cart, without going through a picker. A test that saves
    // several purchases calls it again for each one.
    void chooseSupplier()
    {
        buyCart().setContact(json::object{{"id", kBuySupplier}, {"name", "Nile"}, {"type", "supplier"}});
    }

    // Presses finish and waits until the panel is idle or something has opened on top. The second
    // way out is needed because a save can stop at the bill number prompt and wait there for an
    // answer. The helper returns void because ASSERT_TRUE can only be used in such a function.
    void finishPurchase()
    {
        SummaryPanel *panel = buyer()->summary();
        panel->finish();
        settle();
        ASSERT_TRUE(until([&] { return !panel->isBusy() || top(); }));
    }

    // Counts from the server's request log, so the number grows through a test that saves more
    // than once.
    int purchasesPosted() const { return int(server->requestsTo("POST", "/invoices").size()); }

    // Does not own the page. A QPointer turns null by itself when the window deletes the page.
    QPointer<PurchasePage> purchase;
};

// Each case puts two tees in the cart and presses finish, then takes one of three ways: refused
// with a toast, asked for the bill number and then saved, or saved at once.
TEST_F(PurchasePageTest, WhatStopsASaveAndWhenTheBillNumberIsAskedFor)
{
    struct Case
    {
        const char *name;
        const char *settings;
        bool supplier;
        bool serials;          // the line tracks serials and has none
        bool prompt;           // the bill number is asked for
        QString reference;     // typed into the prompt
        QString toast;         // the refusal; empty: saved
    };
    // A missing setting means that the number is asked for, while false, 0, "0" and "false" all
    // turn the question off. The two refusal cases turn it off too, so that nothing but the
    // refusal can stop them.
    const QList<Case> cases{
        {"no supplier", R"({"ask_supplier_ref":false})", false, false, false, {}, QStringLiteral("Choose supplier")},
        {"missing serials", R"({"ask_supplier_ref":false})", true, true, false, {},
         QStringLiteral("Type or scan 1 serials")},
        {"the setting missing asks", nullptr, true, false, true, QStringLiteral(" B-77 "), {}},
        {"an empty answer sends no number", nullptr, true, false, true, QString(), {}},
        {"false", R"({"ask_supplier_ref":false})", true, false, false, {}, {}},
        {"0", R"({"ask_supplier_ref":0})", true, false, false, {}, {}},
        {"\"0\"", R"({"ask_supplier_ref":"0"})", true, false, false, {}, {}},
        {"\"false\"", R"({"ask_supplier_ref":"false"})", true, false, false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the fixture's own cycle again for each case, because the counts of 0 and 1 posts
        // below hold only for a server that has seen nothing else. The framework's SetUp() pairs
        // with the first TearDown() here, and its final TearDown() with the last SetUp().
        TearDown();
        SetUp();
        // Passing no settings is not enough to test a missing key, so it is erased from the tenant
        // record, and that has to happen before signing in.
        if (!c.settings)
            server->state().record("tenant")["settings"].as_object().erase("ask_supplier_ref");
        signInBuyer({}, c.settings);
        openPurchase();
        Product tee = product(kBuyTee);
        // Serial tracking is switched on in a copy of the product's JSON, so the stored product
        // stays as it was. The line is then added without serials, which is what the save must
        // refuse.
        if (c.serials) {
            json::object map = tee.json();
            map["track_serials"] = true;
            tee = Product(std::move(map));
        }
        buyCart().add(tee, 2);
        if (c.supplier)
            chooseSupplier();
        settle();
        finishPurchase();
        if (c.prompt) {
            ASSERT_TRUE(top() && top()->findChild<QLineEdit *>(QStringLiteral("promptField")));
            EXPECT_EQ(purchasesPosted(), 0) << "nothing is sent before the answer";
            answerPrompt(c.reference);
            // The server logs the post before the screen has dealt with the reply, so the wait
            // covers both the request and the emptied cart.
            ASSERT_TRUE(until([&] { return purchasesPosted() == 1 && buyCart().state().lines().isEmpty(); }));
        } else {
            EXPECT_FALSE(top()) << "no question";
        }
        if (!c.toast.isEmpty()) {
            EXPECT_TRUE(toastTexts().contains(c.toast.contains(QStringLiteral("%1")) ? c.toast.arg(tee.displayName())
                                                                                   : c.toast))
                << toastTexts().join(" | ").toStdString();
            // A refusal must leave the work as it was: nothing posted, and the line still in the
            // cart to be corrected.
            EXPECT_EQ(purchasesPosted(), 0);
            EXPECT_EQ(buyCart().state().lines().size(), 1);
            continue;
        }
        ASSERT_TRUE(until([&] { return purchasesPosted() == 1; }));
        const json::object body = server->requestsTo("POST", "/invoices").last().jsonObject();
        EXPECT_EQ(Json::text(body, "type"), QStringLiteral("purchase"));
        EXPECT_EQ(Json::integer(body, "warehouse_id"), 1);
        // The answer is trimmed, so " B-77 " goes out as "B-77". Without an answer the key is left
        // out of the body altogether rather than sent as an empty text.
        if (c.reference.trimmed().isEmpty())
            EXPECT_FALSE(body.contains("supplier_ref"));
        else
            EXPECT_EQ(Json::text(body, "supplier_ref"), QStringLiteral("B-77"));
        EXPECT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Purchase saved and stock increased")); }));
        EXPECT_TRUE(buyCart().state().lines().isEmpty());
    }
}

// Saves three purchases on the same open screen: one with the sticker action, one with nothing to
// label and one with the toggle on. Toasts are cleared between them, otherwise a check could find
// the message of the save before.
TEST_F(PurchasePageTest, StickersAreOfferedOrPrintedAtOnce)
{
    signInBuyer({}, R"({"ask_supplier_ref":false})");
    openPurchase();
    EXPECT_FALSE(buyer()->summary()->printToggle()->value()) << "stickers start off";
    buyCart().add(product(kBuyTee), 2.3);
    chooseSupplier();
    settle();
    finishPurchase();
    ASSERT_TRUE(until([&] { return toastAction(QStringLiteral("Print barcode labels")) != nullptr; }));
    toastAction(QStringLiteral("Print barcode labels"))->click();
    ASSERT_TRUE(until([&] { return top() && top()->findChild<LabelDialog *>(); }));
    // The dialog has to be gone before the next save, because finishPurchase() takes anything on
    // top as a sign that the panel has stopped.
    key(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return !top(); }));
    clearToasts();

    // A service alone has nothing to label: no action.
    buyCart().add(product(25), 1);
    chooseSupplier();
    settle();
    finishPurchase();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Purchase saved and stock increased")); }));
    EXPECT_FALSE(toastAction(QStringLiteral("Print barcode labels")));
    clearToasts();

    // With the toggle on the stickers go out at once, without the dialog.
    buyer()->summary()->printToggle()->box()->click();
    settle();
    buyCart().add(product(kBuyTee), 1);
    chooseSupplier();
    settle();
    finishPurchase();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Purchase saved and stock increased")); }));
    EXPECT_FALSE(toastAction(QStringLiteral("Print barcode labels")));
    // Gives a dialog time to open, so that the check below does not pass merely because it looked
    // too early.
    settle();
    EXPECT_FALSE(top() && top()->findChild<LabelDialog *>());
    EXPECT_EQ(purchasesPosted(), 3);
}

TEST_F(PurchasePageTest, ABranchWithoutAWarehouseSavesNothing)
{
    // Hands every warehouse to branch 99, which leaves the buyer's branch with none. This is done
    // before signing in, and the assertion on defaultWarehouseId() proves that the session really
    // has no warehouse before the save is tried.
    for (json::value &warehouse : server->state().table("warehouses"))
        warehouse.as_object()["branch_id"] = 99;
    signInBuyer({}, R"({"ask_supplier_ref":false})");
    ASSERT_FALSE(cubit->session()->defaultWarehouseId());
    openPurchase();
    buyCart().add(product(kBuyTee), 1);
    chooseSupplier();
    settle();
    finishPurchase();
    EXPECT_TRUE(until([&] {
        return toastTexts().contains(QStringLiteral("No warehouse is set for this branch, so the purchase cannot be recorded"));
    })) << toastTexts().join(" | ").toStdString();
    // The cart has to survive this refusal as well, or the buyer would have to enter the goods
    // again.
    EXPECT_EQ(purchasesPosted(), 0);
    EXPECT_EQ(buyCart().state().lines().size(), 1);
}

TEST_F(PurchasePageTest, OfflineThePurchaseWaitsInTheOutboxAndStillReportsSaved)
{
    signInBuyer({}, R"({"ask_supplier_ref":false})");
    openPurchase();
    // The post is answered with a 503. The purchase must then go into the sync queue, while the
    // screen behaves as it does after a normal save: same message, empty cart.
    server->inject("POST", "/invoices", FakeApi::Fault::answer(FakeApi::Response::error(503, "Down")));
    buyCart().add(product(kBuyTee), 4);
    chooseSupplier();
    settle();
    finishPurchase();
    ASSERT_TRUE(until([&] { return toastTexts().contains(QStringLiteral("Purchase saved and stock increased")); }))
        << toastTexts().join(" | ").toStdString();
    EXPECT_TRUE(buyCart().state().lines().isEmpty());
    // The one pending entry shows that the purchase was kept for later, which the emptied cart
    // alone would not prove.
    EXPECT_EQ(services.sync->pendingCount(), 1);
}

// All steps share one cart, so the line counts carry over: one after the tee, two after the
// tomatoes, and still two after the unknown code and the cancelled picker.
TEST_F(PurchasePageTest, ScansAndPicksBecomePurchaseLines)
{
    signInBuyer({}, R"({"scale_barcode_mode":"price"})");
    {
        // The group gets a code of its own, so that scanning it asks for its variants.
        LocalDb::Transaction tx(*services.db);
        json::object group = product(kBuyTeeGroup).json();
        group.erase("variants");
        group["barcodes"] = json::array{json::object{{"barcode", "6220000000011"}}};
        services.db->putRow(LocalDb::products, group);
        // Committed before the screen opens, so that the new code is in the database when it is
        // scanned below.
        tx.commit();
    }
    openPurchase();

    await(buyer()->code(QStringLiteral("6224567010263")));
    settle();
    ASSERT_EQ(buyCart().state().lines().size(), 1);
    EXPECT_DOUBLE_EQ(buyCart().state().lines()[0].unitPrice(), product(kBuyTee).costPrice()) << "priced at cost";
    EXPECT_FALSE(top()) << "no editor for a product without batches or serials";

    // The store's scales print prices: 15.00 EGP of tomatoes at 12 a kg is 1.25 kg.
    await(buyer()->code(QStringLiteral("2000101015003")));
    settle();
    ASSERT_EQ(buyCart().state().lines().size(), 2);
    // New lines go to the front: the tomatoes were scanned second and yet stand at index 0.
    EXPECT_EQ(buyCart().state().lines()[0].product().id(), kBuyTomatoes);
    // In 2000101015003 the digits 00101 are the SKU and 01500 is the price, 15.00. Divided by the
    // 12 a kilo costs, that gives 1.25.
    EXPECT_DOUBLE_EQ(buyCart().state().lines()[0].quantity(), 1.25);

    await(buyer()->code(QStringLiteral("99999999")));
    settle();
    // An unknown code adds no line, and the toast repeats the code so that the user can see what
    // was read.
    EXPECT_EQ(buyCart().state().lines().size(), 2);
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("This product is not registered: 99999999")));

    // Not awaited, unlike the scans above: this one opens a dialog that the test itself has to
    // close, and waiting here would keep it from ever sending Escape.
    buyer()->code(QStringLiteral("6220000000011"));
    ASSERT_TRUE(until([&] { return top() && top()->findChild<VariantDialog *>(); }));
    VariantDialog *picker = top()->findChild<VariantDialog *>();
    ASSERT_TRUE(picker->addButton()) << "the purchase picker takes quantities";
    key(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return !top(); }));
    EXPECT_EQ(buyCart().state().lines().size(), 2);

    buyer()->add(product(kBuyCans));
    ASSERT_TRUE(until([&] { return top() && top()->findChild<LineEditor *>(); }))
        << "a product with batches opens its line at once";
    // The line is already in the cart while its editor is open. lastIndex() finds it without
    // relying on where new lines are placed.
    EXPECT_EQ(buyCart().state().lines()[buyCart().lastIndex()].product().id(), kBuyCans);
    key(Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return !top(); }));

    key(Qt::Key_F2);
    EXPECT_TRUE(buyer()->pane()->isAncestorOf(QApplication::focusWidget())) << "F2 goes to the product search";
}

// Holds the reply, destroys the screen, then lets the reply go. What counts is the draft in the
// database, since the cart on the screen is gone by then.
TEST_F(PurchasePageTest, APurchaseThatReturnsAfterTheScreenWentStillEmptiesItsDraft)
{
    signInBuyer({}, R"({"ask_supplier_ref":false})");
    openPurchase();
    server->inject("POST", "/invoices", FakeApi::Fault::hold());
    buyCart().add(product(kBuyTee), 5);
    chooseSupplier();
    settle();
    // Called directly because finishPurchase() would wait for the panel to become idle, and the
    // held reply prevents that.
    buyer()->summary()->finish();
    ASSERT_TRUE(until([&] { return server->heldCount() == 1; }));
    const QString key =
        CartPersistence::metaKey(QString::fromLatin1(CartPersistence::kPurchaseKey), cubit->session()->branchId());
    // The screen goes while the post is on its way.
    window.reset();
    settle();
    server->releaseHeld();
    ASSERT_TRUE(until([&] { return FakeApi::InvoiceControl::invoices(server->state()).size() == 1; }));
    // Reads the draft through a second object over the same database and key. A draft must exist
    // and have no lines; finding none at all does not satisfy the wait.
    CartPersistence persistence(*services.db, key, *clock);
    ASSERT_TRUE(until([&] {
        const std::optional<CartState> draft = persistence.load();
        return draft && draft->lines().isEmpty();
    })) << "received goods must not wait in the draft to be entered again";
    // Opening the screen again confirms the same from the user's side: the received goods do not
    // come back as lines.
    openPurchase();
    EXPECT_TRUE(buyCart().state().lines().isEmpty());
}

// Builds its window itself instead of calling openPurchase(), since here the page has to live in a
// PageStack.
TEST_F(PurchasePageTest, TheTopBarFollowsALanguageChosenWhileTheScreenIsOpen)
{
    signInBuyer({}, R"({"ask_supplier_ref":false})");
    AppTheme::apply(false);
    window = TestUi::window(TestUi::egyptian(), {1024, 768});
    new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
    auto *box = new QVBoxLayout(window.get());
    box->setContentsMargins(0, 0, 0, 0);
    // In its page stack, as the router keeps it.
    auto *stack = new PageStack;
    box->addWidget(stack);
    // The stack creates the page through this function, and the assignment inside it is what lets
    // buyer() reach that page. No parent is passed, as the stack takes the page in.
    stack->replace({{QStringLiteral("/purchases"), Location(QStringLiteral("/purchases")), {},
                     [this] { return purchase = new PurchasePage(services, *cubit, nullptr); }}});
    settle();
    auto *bar = buyer()->findChild<DeskTopBar *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), QStringLiteral("شراء جديد"));
    applyLanguage(window.get(), TestUi::english());
    settle();
    // Looked up again in case the change of language has built a new bar; the pointer from before
    // the change must not be relied on.
    bar = buyer()->findChild<DeskTopBar *>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), QStringLiteral("New purchase"));
    EXPECT_EQ(bar->subtitle().value_or(QString()), QStringLiteral("Purchases"));
}
