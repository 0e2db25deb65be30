// Saves the stock screens under build/screenshots/stock: the four inventory tabs, the three
// stock documents and the purchase screen, in English and Arabic at the small and large sizes,
// each inspected as the screen inspection checks a screen.

#include "../../pos/ui/pos_page_fixture.h"

#include "core/widgets/desk/desk_tabs_page.h"
#include "features/inventory/ui/inventory_page.h"
#include "features/inventory/ui/stock_document_page.h"
#include "features/inventory/ui/stock_lists.h"
#include "core/widgets/lists/api_paged_list.h"
#include "features/purchases/ui/purchase_page.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QTabBar>

using TestSupport::await;

// One test makes all the pictures, in four rounds of two languages and two sizes. A round builds
// its own data, then puts each screen in a new window, fills it and takes the shot.
TEST_F(PosPageTest, StockScreenshots)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/stock");
    QDir().mkpath(dir);
    // Shared by all the rounds, so each screen is inspected against the same set of known
    // findings.
    ScreenInspection::KnownFindings known;
    struct Language
    {
        const char *suffix;
        QLocale locale;
    };
    for (const Language &language : {Language{"en", TestUi::english()}, Language{"ar", TestUi::egyptian()}}) {
        for (const QSize size : {QSize(1024, 768), QSize(1440, 900)}) {
            // Marks the round in file names and failure messages, for example "en_1024" or
            // "ar_1440".
            const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(language.suffix)).arg(size.width());
            SCOPED_TRACE(tag.toStdString());
            // The framework prepares the fixture once per test, so each round rebuilds it by hand.
            // The order leaves one SetUp open at the end, for the framework's own TearDown to
            // match.
            TearDown();
            SetUp();
            // The date language is global and separate from the window's locale, so it is set for
            // each round and put back after the loops.
            Fmt::setDateLocale(QString::fromLatin1(language.suffix));
            signIn({}, R"({"ask_supplier_ref":false})");
            // Lets the screen come to rest, saves it, for example as inventory_levels_en_1024.png,
            // then inspects the same window. A picture that cannot be written is reported without
            // stopping the others.
            const auto shot = [&](const QString &name) {
                settle();
                const QString file = QStringLiteral("%1/%2_%3.png").arg(dir, name, tag);
                EXPECT_TRUE(window->grab().toImage().save(file)) << file.toStdString();
                known.expectClean(window.get(), name + u'_' + tag);
            };
            // Takes a page made without a parent and hands it to a new window, which owns it from
            // then on and deletes it at the next reset.
            const auto place = [&](QWidget *page) {
                AppTheme::apply(language.locale.language() == QLocale::English);
                window = TestUi::window(language.locale, size);
                new AppScope(window.get(), &services, cubit.get(), nullptr, nullptr);
                auto *box = new QVBoxLayout(window.get());
                box->setContentsMargins(0, 0, 0, 0);
                page->setParent(window.get());
                box->addWidget(page);
                // Changing a widget's parent hides it, so it has to be shown again.
                page->show();
                settle();
            };

            // A few movements and a document of each kind, so every tab has rows.
            await(services.api->post(QStringLiteral("/stock/documents"),
                                     Json::parseObject(QByteArray(R"({"uuid":"shot-1","type":"transfer","warehouse_id":1,"to_warehouse_id":2,
                                                    "items":[{"product_id":30,"quantity":6},{"product_id":31,"quantity":2}]})"))));
            await(services.api->post(QStringLiteral("/stock/documents"),
                                     Json::parseObject(QByteArray(R"({"uuid":"shot-2","type":"adjustment","warehouse_id":1,"reason":"damaged",
                                                    "items":[{"product_id":30,"quantity":-3}]})"))));

            // The names follow the order of the tabs, because one index selects the tab and names
            // its picture.
            const QStringList tabs{QStringLiteral("levels"), QStringLiteral("movements"), QStringLiteral("expiring"),
                                   QStringLiteral("documents")};
            // The old page is destroyed before the next one is built, so two screens never work on
            // the same services at once.
            window.reset();
            auto *inventory = new InventoryPage(*services.api, clock.get());
            place(inventory);
            for (int tab = 0; tab < tabs.size(); ++tab) {
                inventory->tabs()->tabBar()->setCurrentIndex(tab);
                settle();
                // A picture of a list still loading on a loaded machine is still worth keeping.
                (void)QTest::qWaitFor([&] {
                    settle();
                    auto *list = inventory->tabs()->currentBody()->findChild<StockList *>();
                    return list && list->list() && !list->list()->cubit()->state().loading;
                }, 20000);
                shot(QStringLiteral("inventory_") + tabs[tab]);
            }

            for (const QString &type : {QStringLiteral("transfer"), QStringLiteral("adjustment"), QStringLiteral("count")}) {
                window.reset();
                auto *page = new StockDocumentPage(services, *cubit->session(), nullptr, type);
                place(page);
                // Added once the page is in its window. The three lines show a piece count, a
                // weight and a variant; value(0) gives an empty product, not a crash, if the group
                // has no variants.
                page->add(product(30), 3);
                page->add(product(13), 1.25);
                page->add(product(1).variants().value(0), 1);
                settle();
                shot(QStringLiteral("document_") + type);
            }

            // The next start after a stop during a save: what the user is told.
            {
                StockDocument cut(QStringLiteral("transfer"), 1);
                cut.add(product(30), 3);
                cut.setDestination(2);
                // Must be written before the settle call below, which finds it, sends it and tells
                // the user the outcome over the inventory page.
                StockInFlight::keep(*services.db, *cubit->session(), cut.body([] { return SyncService::newId(); }));
                window.reset();
                auto *settled = new InventoryPage(*services.api, clock.get());
                place(settled);
                await(settleStockDocumentInFlight(window.get(), services, *cubit->session()));
                // The toast's entrance runs on the real clock here.
                QTest::qWait(600);
                shot(QStringLiteral("inventory_settled"));
                // Keeps this message out of the pictures that follow.
                TestToasts::hideAll();
            }

            window.reset();
            // A purchase cart is stored per branch and restored when the page opens. It is removed
            // before the page is built, so the picture shows only the lines added below.
            services.db->remove(LocalDb::meta,
                                CartPersistence::metaKey(QString::fromLatin1(CartPersistence::kPurchaseKey),
                                                         cubit->session()->branchId()));
            auto *purchase = new PurchasePage(services, *cubit, nullptr);
            place(purchase);
            purchase->view()->cart().add(product(38), 12);
            purchase->view()->cart().add(product(39), 6);
            purchase->view()->cart().add(product(13), 4.5);
            purchase->view()->cart().setContact(json::object{{"id", 9}, {"name", "شركة النيل للتوزيع"}, {"type", "supplier"}});
            shot(QStringLiteral("purchase"));
        }
    }
    // The last round was Arabic already, but the language is set here explicitly, so later tests
    // do not depend on the order of the loop.
    Fmt::setDateLocale(QStringLiteral("ar"));
}
