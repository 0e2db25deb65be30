/*
 * Runs the signed-in program against a fake service and checks the products page from both ends:
 * the requests it sends and what the user then sees or saves. A test normally changes the seed
 * data first, then calls `start`, which signs in, clears the request log, opens the page and waits
 * for its first rows. After that it acts on the toolbar, table, stats or menu and waits on the
 * request log or the page's state before checking. Faults are injected at the point where a load
 * should fail. A test that starts the program more than once must delete the app and its window
 * between runs.
 */
#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/l10n/locale_cubit.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/detail_panel.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/products/data/catalog_store.h"
#include "features/products/import/import_spec.h"
#include "features/products/import/parse_sheet.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/list/product_panel.h"
#include "features/products/ui/list/products_menu.h"
#include "features/products/ui/list/products_page.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/fake_printers.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/xlsx_tools.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using FakeApi::Fault;
using TestSupport::await;

namespace {

using Query = QList<std::pair<QString, QString>>;

// The signed-in program over the fake service with the products page open.
class ProductsPageTest : public AppRootTest
{
protected:
    // Signs in as the owner in English unless told otherwise. `arabic` switches the language code
    // and the window's locale together.
    void start(const QString &email = SeedUsers::ownerEmail, const QString &password = SeedUsers::ownerPassword,
               QSize size = {1280, 900}, bool arabic = false)
    {
        startIn(arabic ? "ar" : "en", arabic ? TestUi::egyptian() : TestUi::english(), email, password, size);
    }
    // Takes the language code and the locale separately, so a test can also run "ar_SA", which
    // `start` cannot express.
    void startIn(const char *languageCode, const QLocale &locale, const QString &email = SeedUsers::ownerEmail,
                 const QString &password = SeedUsers::ownerPassword, QSize size = {1280, 900})
    {
        // Stored before the program is built, so that it comes up in this language. The window's
        // locale is a separate setting and has to match.
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), languageCode);
        window = TestUi::window(locale, size);
        new QVBoxLayout(window.get());
        // Without margins the program gets the window's full size, so a size passed in is the size
        // the page is laid out for.
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get());
        window->layout()->addWidget(app);
        window->show();
        await(app->sessionCubit().login(email, password));
        ASSERT_TRUE(reaches("/home"));
        // Drops the requests made by the sign-in and the home page, so that later checks read the
        // log from the opening of the products page onward.
        server->clearRequests();
        app->router().go(QStringLiteral("/products"));
        // `pageView()` has to come first in the condition: `firstPageShown()` uses the page
        // without checking that it exists, and during the route change it may not yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pageView() && firstPageShown(); }, 8000));
        TestUi::settle();
    }

    ProductsPage *page() const { return app->router().currentPage()->findChild<ProductsPage *>(); }
    // `findChild` looks at descendants and does not return the widget it is called on. The cast
    // covers the case where the route's widget is itself the products page.
    ProductsPage *pageOrSelf() const
    {
        if (auto *p = qobject_cast<ProductsPage *>(app->router().currentPage()))
            return p;
        return page();
    }
    ProductsView *pageView() const { return pageOrSelf() ? pageOrSelf()->view() : nullptr; }
    // Both halves are needed, since rows from an earlier load can still be present while a new one
    // is running.
    bool firstPageShown() const { return pageOrSelf()->cubit().state().page.has_value() && !pageOrSelf()->cubit().state().loading; }
    PagedCubit<Product> &cubit() const { return pageOrSelf()->cubit(); }

    // The query of the last list request (not the low-stock count's).
    Query lastListQuery() const
    {
        const QList<FakeApi::Request> all = server->requestsTo("GET", "/products");
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->queryValue(QStringLiteral("only_parents")))
                return it->query;
        return {};
    }
    // Waits for a given total of list requests and for the loading to end. The loading flag alone
    // could be satisfied before the new request had even gone out. Callers pass the count taken
    // before the action plus one. The parameter hides the member function of the same name, which
    // is why the lambda counts for itself.
    bool settledAfter(int listRequests)
    {
        return QTest::qWaitFor(
            [&] {
                int count = 0;
                for (const FakeApi::Request &r : server->requestsTo("GET", "/products"))
                    count += r.queryValue(QStringLiteral("only_parents")) ? 1 : 0;
                return count >= listRequests && !cubit().state().loading;
            },
            5000);
    }
    int listRequests() const
    {
        int count = 0;
        for (const FakeApi::Request &r : server->requestsTo("GET", "/products"))
            count += r.queryValue(QStringLiteral("only_parents")) ? 1 : 0;
        return count;
    }
    static bool has(const Query &query, const char *key)
    {
        for (const auto &[k, v] : query)
            if (k == QLatin1String(key))
                return true;
        return false;
    }
    static QString value(const Query &query, const char *key)
    {
        for (const auto &[k, v] : query)
            if (k == QLatin1String(key))
                return v;
        return QStringLiteral("<none>");
    }
    QStringList labelTexts(QWidget *root) const
    {
        QStringList out;
        for (const QLabel *label : root->findChildren<QLabel *>())
            out << label->text();
        return out;
    }
};

} // namespace

TEST_F(ProductsPageTest, SegmentsSortsAndScansShapeTheListRequest)
{
    start();
    ProductsView *view = pageView();
    ProductsToolbar *toolbar = view->toolbar();

    // The count is taken before the click; taken afterwards it could already include the new
    // request, and the wait would then ask for one too many.
    int before = listRequests();
    toolbar->chooseSegment(QStringLiteral("inactive"));
    ASSERT_TRUE(settledAfter(before + 1));
    EXPECT_EQ(value(lastListQuery(), "is_active"), "0");
    before = listRequests();
    toolbar->chooseSegment(QStringLiteral("all"));
    ASSERT_TRUE(settledAfter(before + 1));
    // "All" is expressed by leaving parameters out. The check matters after "inactive", whose
    // `is_active` must not linger in the next request.
    for (const char *key : {"is_active", "low_stock", "favorites"})
        EXPECT_FALSE(has(lastListQuery(), key)) << key;

    toolbar->search()->edit()->setText(QStringLiteral("شاي"));
    // Waits for the search text to show up in a query rather than for a count, so it does not
    // depend on how many requests the typing causes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return value(lastListQuery(), "search") == QStringLiteral("شاي"); }, 5000));
    before = listRequests();
    toolbar->chooseSort(QStringLiteral("sell_price:desc"));
    ASSERT_TRUE(settledAfter(before + 1));
    before = listRequests();
    // The choice is one string, split at the colon into `sort` and `dir`. The search typed earlier
    // has to travel along with it.
    toolbar->chooseSort(QStringLiteral("created_at:asc"));
    ASSERT_TRUE(settledAfter(before + 1));
    const Query sorted = lastListQuery();
    EXPECT_EQ(value(sorted, "sort"), "created_at");
    EXPECT_EQ(value(sorted, "dir"), "asc");
    EXPECT_EQ(value(sorted, "search"), QStringLiteral("شاي"));

    // A scan replaces the search and leaves the box as it was.
    before = listRequests();
    // The keys go to the table, not to the search box. Digits in quick succession ended by Return
    // are taken as a scan, wherever on the page the focus is among its rows.
    QWidget *focus = view->table()->table();
    focus->setFocus();
    QTest::keyClicks(focus, QStringLiteral("6224567010003"));
    QTest::keyClick(focus, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return value(lastListQuery(), "search") == "6224567010003"; }, 5000));
    EXPECT_EQ(toolbar->search()->text(), QStringLiteral("شاي"));
}

TEST_F(ProductsPageTest, KeysSelectARowAndOpenItsPanelEscapeClearsIt)
{
    start();
    ProductsView *view = pageView();
    DeskTable<Product> *table = view->table()->table();
    // With several rows the first and the last are different products, so End and Home each have
    // to move the selection for the checks to pass.
    ASSERT_GT(table->rowCount(), 2);
    table->setFocus();
    // With nothing selected yet, Down picks row 0 rather than row 1.
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_TRUE(view->selected());
    EXPECT_EQ(view->selected()->id(), table->rows().at(0).id());
    ASSERT_TRUE(view->desk()->panel());
    QTest::keyClick(table, Qt::Key_End);
    EXPECT_EQ(view->selected()->id(), table->rows().last().id());
    EXPECT_EQ(table->selectedIndex(), table->rowCount() - 1);
    auto *panel = qobject_cast<ProductPanel *>(view->desk()->panel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->product().id(), table->rows().last().id());
    QTest::keyClick(table, Qt::Key_Home);
    EXPECT_EQ(view->selected()->id(), table->rows().first().id());
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(view->selected());
    // The selection is cleared at once, but the panel may take a moment to go, so its absence is
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->desk()->panel(); }, 3000));
}

TEST_F(ProductsPageTest, StatsAskForTheStockValueOnlyWithTheCostRightAndKeepFiguresOnFailure)
{
    struct Case
    {
        QString email;
        QString password;
        int cards;
    };
    // Four cards for the owner, who may see costs, and two for the cashier. The number of cards
    // also serves as the sign of the cost right further down.
    for (const Case &c : {Case{SeedUsers::ownerEmail, SeedUsers::ownerPassword, 4},
                          Case{QStringLiteral("cashier@tavlino.test"), QStringLiteral("cashier1234"), 2}}) {
        SCOPED_TRACE(c.email.toStdString());
        start(c.email, c.password);
        ProductsStats *stats = pageView()->stats();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stats->lowStock().has_value(); }, 5000));
        EXPECT_EQ(stats->values().size(), c.cards);
        const bool costs = c.cards == 4;
        if (costs) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return stats->costValue().has_value(); }, 5000));
        }
        // Without the right the request must not be sent at all; hiding the figure after fetching
        // it would fail here.
        EXPECT_EQ(server->requestsTo("GET", "/reports/stock_value").isEmpty(), !costs);
        const QList<FakeApi::Request> low = server->requestsTo("GET", "/products");
        bool askedLow = false;
        // The low-stock card needs a figure, not the products, so its request is recognised by
        // `low_stock=1` together with a page of one row.
        for (const FakeApi::Request &r : low)
            askedLow |= r.queryValue(QStringLiteral("low_stock")) == QStringLiteral("1")
                        && r.queryValue(QStringLiteral("per_page")) == QStringLiteral("1");
        EXPECT_TRUE(askedLow);

        const QStringList shown = stats->values();
        // The faults come after the first load has succeeded, so there are figures on the cards
        // that the failing reload could wrongly wipe.
        server->inject("GET", "/reports/stock_value", Fault::answer(FakeApi::Response::error(500, "Down.")));
        server->inject("GET", "/products", Fault::answer(FakeApi::Response::error(500, "Down.")));
        const int asked = server->requests().size();
        stats->load();
        // A reload sends two requests for the owner and one for the cashier. Waiting for them
        // first ensures that the unchanged figures are compared after the reload was tried, not
        // before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests().size() >= asked + (costs ? 2 : 1); }, 5000));
        TestUi::settle();
        EXPECT_EQ(stats->values(), shown);
        server->clearFaults();
        // The app is a child of the window, so it has to go first: resetting the window would
        // delete it too, and `delete app` would then free it a second time. The faults are cleared
        // before this so that the next user's sign-in and page get proper replies.
        delete app;
        window.reset();
        TestUi::settle();
    }
}

// A list that cannot be read shows the error view and no figure of 0 beside it: a card reads
// "—" and the error says in words that the reply could not be read, not "HTTP 200".
TEST_F(ProductsPageTest, AFailedLoadShowsTheErrorAndNoZeroFigures)
{
    // Set up by hand because `start` waits for a first page of rows, and here that page must not
    // arrive.
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    window = TestUi::window(TestUi::english(), {1280, 900});
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    app = new TavlinoApp(*services, connectivity, window.get());
    window->layout()->addWidget(app);
    window->show();
    await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    ASSERT_TRUE(reaches("/home"));
    // A success status with a body that is not JSON, as a wifi sign-in page gives. The status
    // alone would make it look like a good reply. It is injected after the home page is reached
    // and before the route changes, so the page's very first load meets it.
    server->inject("GET", "/products", Fault::answer(200, "<html><body>Sign in to the hotel wifi</body></html>", "text/html"));
    server->inject("GET", "/reports/stock_value", Fault::answer(FakeApi::Response::error(500, "Down.")));
    app->router().go(QStringLiteral("/products"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageView() && cubit().state().error && !cubit().state().loading; }, 8000));
    ProductsStats *stats = pageView()->stats();
    // The owner has four cards, so all four have to read as unknown. A 0 would claim that there is
    // no stock.
    const QStringList unknown(4, QStringLiteral("—"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats->values() == unknown; }, 5000)) << stats->values().join(u',').toStdString();

    TestUi::settle();
    const QStringList texts = labelTexts(pageView());
    EXPECT_TRUE(texts.contains(QStringLiteral("The server sent a reply that could not be read. Try again in a moment.")))
        << texts.join(u'|').toStdString();
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("HTTP 200"))) << text.toStdString();
    server->clearFaults();
}

TEST_F(ProductsPageTest, ThePanelShowsMarginRawWarehouseKeysAndPackBarcodes)
{
    start();
    // The margin is a share of the selling price: (120 - 100) / 120 = 16.7%, not the 20% it would
    // be over cost. Warehouse 999 appears under its bare key. A pack's label follows its
    // multiplier, "× 6 Box", and a pack without one shows just "× 12".
    const Product product(Json::parseObject(QByteArray(R"({
        "id": 9001, "name": "Juice", "sell_price": 120, "cost_price": 100, "tax_rate": 14, "reorder_level": 2,
        "stock": {"1": 4, "999": 3},
        "barcodes": [{"barcode": "6221", "multiplier": 1}, {"barcode": "6222", "multiplier": 6, "label": "Box"},
                     {"barcode": "6223", "multiplier": 12}],
        "specs": {"size": "1L"}, "image_url": "file:///etc/passwd"})")));
    // Selected directly, so the product need not be among the rows of the list.
    pageView()->select(product);
    auto *panel = qobject_cast<ProductPanel *>(pageView()->desk()->panel());
    ASSERT_TRUE(panel);
    const QStringList texts = labelTexts(panel);
    for (const char *expected : {"16.7%", "999", "× 6 Box", "× 12", "14.0%", "1L"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(panel->detail()->shownSections(),
              (QStringList{"Price", "Stock", "Barcodes", "Details"}));
    // A picture at a local address is never read: the box stays empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->header()->failed(); }, 5000));
    EXPECT_FALSE(panel->header()->hasPicture());
    EXPECT_FALSE(panel->header()->showsIcon());

    // A service has no stock or barcode section. At a price of 0 there is nothing a margin could
    // be a share of, and no Margin label is shown.
    const Product service(Json::parseObject(QByteArray(R"({"id": 9002, "name": "Repair", "type": "service", "sell_price": 0})")));
    pageView()->select(service);
    panel = qobject_cast<ProductPanel *>(pageView()->desk()->panel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->detail()->shownSections(), (QStringList{"Price", "Details"}));
    EXPECT_FALSE(labelTexts(panel).contains("Margin"));
}

TEST_F(ProductsPageTest, TheMenuFollowsTheUsersRights)
{
    start();
    // The owner gets all five entries. The cashier, checked after a fresh sign-in below, keeps
    // just the labels.
    EXPECT_EQ(pageView()->menu()->entries(),
              (QStringList{"lookups", "import", "template", "export", "labels"}));
    delete app;
    window.reset();
    TestUi::settle();
    start(QStringLiteral("cashier@tavlino.test"), QStringLiteral("cashier1234"));
    EXPECT_EQ(pageView()->menu()->entries(), QStringList{"labels"});
}

TEST_F(ProductsPageTest, TheExportFetchesEveryPageAndWritesNumbers)
{
    // 250 products in all: the seed's are removed first.
    json::array &products = server->state().table("products");
    // Done before `start`, so that the sign-in and the page already work with these rows and not
    // with the seed.
    products.clear();
    // At 100 rows a page, 250 products need three requests: 100, 100 and 50. Names are padded to
    // three digits, P001 to P250, and their P is what the row count below looks for.
    for (int i = 1; i <= 250; ++i) {
        json::object row{{"id", i}, {"name", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()},
                         {"sell_price", 10}, {"cost_price", 6}};
        // Row 1 has neither a SKU nor a wholesale price, which tests the blank cells. Row 2 is the
        // plain case and row 3 carries the awkward fractions.
        if (i == 1) {
            row["barcodes"] = json::array{};
            row["wholesale_price"] = nullptr;
        } else if (i == 3) {
            // What a sum of prices leaves behind, a half cent, and a weighed stock.
            row["sell_price"] = 78.57000000000001;
            row["cost_price"] = 969.875;
            row["reorder_level"] = 1.5;
            row["sku"] = "S3";
        } else {
            row["sku"] = "S" + std::to_string(i);
            row["wholesale_price"] = 8;
        }
        products.push_back(row);
    }
    json::array &stock = server->state().table("stock");
    // Product 1 lies in two warehouses, so its exported stock has to be the sum, 5 + 2.5 = 7.5.
    stock.clear();
    stock.push_back(json::object{{"product_id", 1}, {"warehouse_id", 1}, {"quantity", 5}});
    stock.push_back(json::object{{"product_id", 1}, {"warehouse_id", 2}, {"quantity", 2.5}});
    stock.push_back(json::object{{"product_id", 3}, {"warehouse_id", 1}, {"quantity", 67.363}});
    server->state().settleChanges();
    start();
    QTemporaryDir out;
    const QString path = out.filePath("products.xlsx");
    // The answer the file prompt will give. It must be queued before the export starts, as nobody
    // is there to choose a path.
    files->answers.append(path);
    // Leaves the export's own requests as the whole log, so their number and order can be checked
    // exactly.
    server->clearRequests();
    await(pageView()->menu()->exportAll());
    const QList<FakeApi::Request> pages = server->requestsTo("GET", "/products");
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].queryValue("page"), QString::number(i + 1));
        EXPECT_EQ(pages[i].queryValue("per_page"), "100");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject sheet = XlsxTools::read(file.readAll());
    const QJsonObject cells = sheet.value("cells").toObject();
    // The header row is the one whose first cell is "Name"; rows follow it.
    int header = 0;
    // Sheet rows count from 1, so 0 is free to mean "not found yet" and also ends up as the
    // failing value in the check after the loop.
    for (int r = 1; r < 10 && !header; ++r)
        if (cells.value(QStringLiteral("A%1").arg(r)).toObject().value("value").toString() == "Name")
            header = r;
    ASSERT_GT(header, 0);
    int rows = 0;
    // Counts down from the header and stops at the first cell that is missing or does not start
    // with P, so a closing line under the products would not be counted.
    while (cells.contains(QStringLiteral("A%1").arg(header + rows + 1))
           && cells.value(QStringLiteral("A%1").arg(header + rows + 1)).toObject().value("value").toString().startsWith('P'))
        ++rows;
    EXPECT_EQ(rows, 250);
    // Rows are counted from the header: 1 is the first product. The checks thus stay valid if the
    // title lines above the header change in number.
    const auto cell = [&](const char *column, int row) {
        return cells.value(QStringLiteral("%1%2").arg(QLatin1String(column)).arg(header + row)).toObject();
    };
    EXPECT_EQ(cell("A", 1).value("value").toString(), "P001");
    EXPECT_EQ(cell("J", 1).value("value").toDouble(), 7.5);
    // The type has to be "n", a number; the same digits stored as text could not be summed in a
    // spreadsheet.
    EXPECT_EQ(cell("J", 1).value("type").toString(), "n");
    EXPECT_EQ(cell("G", 1).value("type").toString(), "n");
    // A missing wholesale price leaves the cell blank instead of writing 0, which would read as a
    // price. Either no cell or a cell without a value is accepted.
    EXPECT_TRUE(cell("H", 1).value("value").isNull() || cell("H", 1).isEmpty());
    EXPECT_EQ(cell("H", 2).value("value").toDouble(), 8);
    EXPECT_EQ(cell("C", 2).value("value").toString(), "S2");
    // Money as it is shown, to the cent; quantities with the thousandths a weighed one needs.
    EXPECT_EQ(cell("G", 3).value("value").toDouble(), 78.57);
    // 969.875 is exact in binary, so this is a true half cent, and it has to round up to 969.88.
    EXPECT_EQ(cell("F", 3).value("value").toDouble(), 969.88);
    EXPECT_EQ(cell("G", 3).value("format").toString(), "#,##0.00;[Red]-#,##0.00");
    // Rounding this like money would give 67.36 and lose three grams of a stock weighed in kilos.
    EXPECT_EQ(cell("J", 3).value("value").toDouble(), 67.363);
    EXPECT_EQ(cell("J", 3).value("format").toString(), "#,##0.000;[Red]-#,##0.000");
    EXPECT_EQ(cell("I", 3).value("value").toDouble(), 1.5);
}

// The template as the menu saves it, read back the way an import reads a file: its header row is
// found under the title rows and each of the ten columns maps to its own field.
TEST_F(ProductsPageTest, TheTemplateOfEachLanguageReadsBackWithAllTenColumnsMapped)
{
    const QList<std::pair<const char *, QLocale>> languages = {
        {"en", TestUi::english()}, {"ar", TestUi::egyptian()}, {"ar_SA", TestUi::standardArabic()}};
    // Column c is expected to map to field c, so the template's columns have to stand in the order
    // of `productSpec().fields`.
    QList<ImportMapping::Entry> expected;
    for (int c = 0; c < productSpec().fields.size(); ++c)
        expected << ImportMapping::Entry{c, productSpec().fields[c]};
    ASSERT_EQ(expected.size(), 10);
    for (const auto &[code, locale] : languages) {
        SCOPED_TRACE(code);
        startIn(code, locale);
        QTemporaryDir out;
        const QString path = out.filePath("template.xlsx");
        files->answers.append(path);
        await(pageView()->menu()->downloadTemplate());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const SheetRows rows = parseSheet(file.readAll());
        // The import's own guess is used, so this also proves that the title rows are not mistaken
        // for the header. The result is checked against the sheet's bounds before it is used as an
        // index.
        const int header = ImportGuess::guessHeaderRow(rows, productSpec());
        ASSERT_TRUE(header >= 0 && header < rows.size());
        // The titles depend on the page's language, so they are read while this language's page is
        // still alive.
        EXPECT_EQ(rows[header], ProductsMenu::columnTitles(pageView()));
        EXPECT_EQ(ImportGuess::guessMapping(rows, header, productSpec()).entries(), expected);
        delete app;
        window.reset();
        TestUi::settle();
    }
}

TEST_F(ProductsPageTest, AnExportThatCannotReachTheServiceSavesNothing)
{
    start();
    files->answers.append(QDir::temp().filePath("never.xlsx"));
    // The connection is dropped without any reply, which differs from a reply that carries an
    // error status.
    server->inject("GET", "/products", Fault::drop());
    await(pageView()->menu()->exportAll());
    // The user is not even asked for a path: the products are fetched first, and the prompt comes
    // after that has worked. The answer queued above stays unused, and a toast tells of the
    // failure.
    EXPECT_TRUE(files->asked.isEmpty());
    ASSERT_FALSE(Toaster::shown().isEmpty());
}

// Pictures of the page with its panel and of the sticker dialog, for looking at, each inspected
// as the screen inspection checks a screen.
TEST_F(ProductsPageTest, Screenshots)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/products");
    QDir().mkpath(dir);
    ScreenInspection::KnownFindings known;
    for (const bool arabic : {false, true}) {
        for (const QSize size : {QSize(1024, 768), QSize(1440, 900)}) {
            start(SeedUsers::ownerEmail, SeedUsers::ownerPassword, size, arabic);
            const QString suffix = QStringLiteral("_%1_%2.png").arg(arabic ? "ar" : "en").arg(size.width());
            ProductsView *view = pageView();
            const QList<Product> rows = cubit().state().page->data;
            ASSERT_FALSE(rows.isEmpty());
            view->select(rows.first());
            // The slot beside the table grows to the panel's width as it opens. A picture taken
            // earlier would show the panel half open.
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->desk()->slotWidth() == view->desk()->panelWidth(); }, 5000));
            QTest::qWait(300);
            TestUi::settle();
            EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/page_panel") + suffix));
            known.expectClean(window.get(), QStringLiteral("page_panel") + suffix, app->router().currentPage());
            // The page fits the window it was given, and the panel is as wide as the window asks.
            EXPECT_EQ(window->size(), size);
            EXPECT_EQ(view->desk()->panelWidth(), size.width() >= DeskPage::wideWindow ? DeskPage::widePanel : DeskPage::narrowPanel);
            EXPECT_EQ(qobject_cast<ProductPanel *>(view->desk()->panel())->header()->height(), ProductPanelHeader::kHeight);

            QList<LabelJob> jobs;
            for (const Product &p : rows.mid(0, 4))
                jobs.append(LabelJob{p, 1});
            // The screen and the jobs are passed as parameters, not captured. A coroutine keeps
            // its parameters in its own frame, while captures would vanish with the temporary
            // lambda at the end of this statement. The task is not awaited, since it finishes when
            // the dialog closes and the test has to go on while it is open.
            [](QWidget *screen, QList<LabelJob> j) -> QCoro::Task<> { co_await showLabelDialog(screen, std::move(j)); }(
                view, jobs);
            LabelDialog *dialog = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window->findChild<LabelDialog *>()); }, 5000));
            QTest::qWait(400);
            TestUi::settle();
            EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/label_dialog") + suffix));
            known.expectClean(window.get(), QStringLiteral("label_dialog") + suffix, app->router().currentPage());
            EXPECT_EQ(dialog->width(), LabelDialog::kWidth);
            // Closes the dialog, so the waiting coroutine can finish before the app and window it
            // uses are deleted.
            QTest::keyClick(dialog, Qt::Key_Escape);
            TestUi::settle();
            delete app;
            window.reset();
            TestUi::settle();
        }
    }
}

TEST_F(ProductsPageTest, OfflineTheLocalCatalogueAnswersWithSearchAndCategoryOnly)
{
    start();
    // The catalogue the sign-in's sync stored on this machine.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !await(services->catalog->products(10, std::nullopt, QStringLiteral("Potatoes"))).isEmpty(); },
        10000));
    // Cut off once the local catalogue is known to hold matching rows; earlier, an empty result
    // could just mean that the sync had not finished.
    server->inject("GET", "/products", Fault::drop());
    pageView()->toolbar()->chooseSegment(QStringLiteral("inactive"));
    // Set on the cubit and awaited, so the reload has finished when the state is read on the next
    // line.
    await(cubit().setFilter(QStringLiteral("search"), "Potatoes"));
    ASSERT_TRUE(cubit().state().page.has_value());
    const QList<Product> rows = cubit().state().page->data;
    ASSERT_FALSE(rows.isEmpty());
    for (const Product &p : rows) {
        EXPECT_TRUE(p.name().contains("Potatoes")) << p.name().toStdString();
        // The segment still asks for inactive products, yet active ones come back: the local
        // answer applies the search and ignores the segment.
        EXPECT_TRUE(p.isActive()) << "the segment has no effect offline";
    }
}
