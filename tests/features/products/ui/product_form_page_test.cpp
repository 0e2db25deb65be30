/*
 * Runs the product form in the signed-in app over the fake server and checks its requests, its
 * questions before saving or leaving, and what is undone when a variant is refused. start() builds
 * the window and signs in; open() pushes the form over the products list and returns when it has
 * loaded or failed. Tests then type, change the grid of colours and sizes, and await save(). A
 * question has to be arranged with answerNextQuestion() beforehand, because save() waits for its
 * answer. The coroutine in open() records in closed and closedWith how the form ended.
 */
#include "app/router/app_router.h"
#include "app/shell/app_shell.h"
#include "app/tavlino_app.h"
#include "core/l10n/locale_cubit.h"
#include "core/storage/local_db.h"
#include "core/network/remote_fetch.h"
#include "core/widgets/app_field.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/navigation.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/products/data/product_form_data.h"
#include "features/products/ui/form/product_form_page.h"
#include "features/products/ui/form/product_form_sections.h"
#include "features/products/ui/form/variant_matrix_editor.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/lookups/category_sheet.h"
#include "features/products/ui/lookups/lookups_page.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/utf8.h"

#include <QBuffer>
#include <QDir>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QScrollArea>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>

using TestSupport::await;

namespace {

// The signed-in program over the fake service, with the product form opened from the list.
class ProductFormTest : public AppRootTest
{
protected:
    // Builds a new window and app, so it can run again in one test once the earlier app and window
    // are gone. Without shell, an empty factory is passed and no shell surrounds the pages.
    void start(const char *businessType = "retail", const QString &email = SeedUsers::ownerEmail,
               const QString &password = SeedUsers::ownerPassword, QSize size = {1280, 900}, bool shell = false)
    {
        // Changed before signing in, so that the session starts with it. "clothing" is the type
        // with which the form shows its grid of colours and sizes.
        server->state().record("tenant")["business_type"] = businessType;
        // The program starts in the language it last ran in; these cases read English words.
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
        window = TestUi::window(TestUi::english(), size);
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get(), shell ? AppShell::factory() : ShellFactory());
        window->layout()->addWidget(app);
        window->show();
        await(app->sessionCubit().login(email, password));
        ASSERT_TRUE(reaches("/home"));
        TestUi::settle();
    }

    // Pushes the form over the products list; `closedWith` receives what it closes with.
    ProductFormPage *open(const QString &path)
    {
        // Goes to the list first, so there is a page below for the form to return to.
        app->router().go(QStringLiteral("/products"));
        QWidget *list = app->router().currentPage();
        // A test may open the form several times, and the result of an earlier one must not pass
        // for the new one.
        closed = false;
        closedWith.reset();
        // The test object is passed as a parameter and not captured: the lambda object is gone
        // after this statement, while the coroutine's copy of its parameters lasts until the form
        // closes.
        [](QWidget *from, QString at, ProductFormTest *test) -> QCoro::Task<> {
            // The result is empty when the form is left without saving and true after a save.
            test->closedWith = co_await Nav::pushFor<bool>(from, at);
            test->closed = true;
        }(list, path, this);
        // findChild() does not consider the page itself, so the cast below handles the case where
        // the router's page is the form.
        auto *page = app->router().currentPage()->findChild<ProductFormPage *>();
        if (!page)
            page = qobject_cast<ProductFormPage *>(app->router().currentPage());
        EXPECT_TRUE(page);
        // A failed load ends the wait as well, so a page returned from here can still have a null
        // data().
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->data() || page->loadError(); }, 5000));
        TestUi::settle();
        return page;
    }

    // Uses real key presses, so the field's own handling of input runs. The label must be in the
    // language on screen. An empty text leaves the field cleared.
    static void type(ProductFormPage *page, const QString &label, const QString &text)
    {
        AppField *field = page->sections()->field(label);
        ASSERT_TRUE(field) << label.toStdString();
        QWidget *edit = field->editor();
        edit->setFocus();
        // Selecting everything and deleting it first makes the text replace the old value and not
        // join it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Answers the next question that opens with `yes`.
    void answerNextQuestion(bool yes)
    {
        // The function reschedules itself through this pointer, and setting it to null after the
        // answer breaks the cycle that would keep it alive.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, poll, yes] {
            for (OverlayRoute *route : window->findChildren<OverlayRoute *>()) {
                if (route->isOpen()) {
                    // Lets a test tell a question that was asked from one that was skipped. It
                    // stays true until the test clears it.
                    asked = true;
                    route->pop(yes);
                    *poll = nullptr;
                    return;
                }
            }
            // Bound to the window, so a round still pending when the window is destroyed is
            // dropped.
            QTimer::singleShot(10, window.get(), [poll] {
                if (*poll)
                    (*poll)();
            });
        };
        QTimer::singleShot(0, window.get(), *poll);
    }

    // With "/products" this finds creations. An update is also a POST, but goes to "/products/"
    // and the id, so the two are counted apart.
    QList<FakeApi::Request> posts(const QString &path) const { return server->requestsTo("POST", path); }
    static QString field(const FakeApi::Request &r, const char *name)
    {
        return r.field(QString::fromLatin1(name)).value_or(QStringLiteral("<none>"));
    }
    // Returns a copy, so call it again to see later changes. The id must exist, since the result
    // of the search is dereferenced unchecked.
    json::object productRow(qint64 id) { return *server->state().find("products", id); }

    bool closed = false;
    // Empty both before the form closes and after it closes without a result, so it says something
    // only together with closed.
    std::optional<bool> closedWith;
    bool asked = false;
};

// The message of the last toast in the list, or an empty string when there is none.
QString toastShown()
{
    const QList<ToastCard *> cards = Toaster::shown();
    return cards.isEmpty() ? QString() : cards.last()->message();
}


} // namespace

TEST_F(ProductFormTest, APlainProductSendsWhatWasTypedAndClosesWithTrue)
{
    start();
    ProductFormPage *page = open("/products/new");
    type(page, "Product name", " Mint Tea ");
    type(page, "Selling price", "12");
    type(page, "Cost price", "8");
    type(page, "Barcode / SKU", "6221999000018");
    // Drops the requests made while signing in and opening the form, so the counts below belong to
    // the save.
    server->clearRequests();
    await(page->save());
    ASSERT_EQ(posts("/products").size(), 1);
    const FakeApi::Request sent = posts("/products").first();
    // The one number typed goes out twice, as the SKU and as the first barcode with multiplier 1.
    // Fields left empty, such as the category, are not sent, while untouched ones with a default
    // are, such as the reorder level of 0.
    const QList<std::pair<const char *, const char *>> expected = {
        {"name", "Mint Tea"},   {"sku", "6221999000018"}, {"type", "standard"},        {"sell_price", "12"},
        {"cost_price", "8"},    {"tax_rate", "14"},       {"reorder_level", "0"},      {"track_stock", "1"},
        {"track_expiry", "0"},  {"is_active", "1"},       {"is_favorite", "0"},        {"barcodes[0][barcode]", "6221999000018"},
        {"barcodes[0][multiplier]", "1"}, {"category_id", "<none>"}, {"description", "<none>"}, {"opening_stock", "<none>"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(field(sent, name), QString::fromUtf8(value)) << name;
    // With no picture picked, the request has no image part, not an empty one.
    EXPECT_EQ(sent.part("image"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
    EXPECT_EQ(closedWith, std::optional<bool>(true));
    EXPECT_EQ(toastShown(), "Saved");
}

TEST_F(ProductFormTest, ASalePriceBelowTheCostIsAskedAboutFirst)
{
    // For example, 5 against 8 asks and, once declined, sends nothing. 5 against a cost that is
    // empty or 0 does not ask and is sent.
    struct Case
    {
        const char *sell;
        const char *cost;
        bool asks;
        bool sends; // when the question, if any, is declined
    };
    start();
    // A selling price of 0 is below any cost. An empty one never reaches the question: the
    // field requires a price, and the checks run before it.
    for (const Case c : {Case{"5", "8", true, false}, Case{"0", "8", true, false}, Case{"5", "", false, true},
                         Case{"5", "0", false, true}, Case{"9", "8", false, true}, Case{"", "8", false, false}}) {
        SCOPED_TRACE(std::string(c.sell) + " / " + c.cost);
        ProductFormPage *page = open("/products/new");
        type(page, "Product name", "Cup");
        type(page, "Selling price", c.sell);
        type(page, "Cost price", c.cost);
        server->clearRequests();
        // Cleared for each case, as the flag set by an earlier question would otherwise carry
        // over.
        asked = false;
        // The last case answers too, so that a wrong question cannot hang the save.
        if (c.asks || !*c.sell)
            answerNextQuestion(false);
        // A declined question or a failed check makes save() return without a request and without
        // throwing, so the number of requests tells the outcome.
        await(page->save());
        EXPECT_EQ(asked, c.asks);
        EXPECT_EQ(posts("/products").size(), c.sends ? 1 : 0);
        if (!*c.sell) {
            EXPECT_EQ(page->sections()->field("Selling price")->errorText(), std::optional<QString>("Required"));
        }
        TestUi::settle();
    }
}

TEST_F(ProductFormTest, WithoutTheCostRightNoCostIsShownOrSent)
{
    // A cashier who may add products but not see what they cost.
    server->state().findById("roles", 3)->at("permissions").as_array().push_back("products.create");
    // The role was changed before this, so the cashier signs in with the right to create already
    // in it.
    start("retail", QStringLiteral("cashier@tavlino.test"), QStringLiteral("cashier1234"));
    ProductFormPage *page = open("/products/new");
    EXPECT_EQ(page->sections()->field("Cost price"), nullptr);
    // Nor may this user make categories or brands from the form.
    for (const QComboBox *combo : page->sections()->findChildren<QComboBox *>())
        EXPECT_EQ(combo->findData(-1), -1) << combo->accessibleName().toStdString();
    type(page, "Product name", "Cup");
    type(page, "Selling price", "5");
    page->data()->costPrice = QStringLiteral("9"); // even when the data holds one
    server->clearRequests();
    // The below-cost question would show the cost: not asked of this user.
    asked = false;
    // An answer is arranged although no question is expected: a question asked by mistake then
    // fails the check on asked and does not leave save() waiting.
    answerNextQuestion(false);
    await(page->save());
    EXPECT_FALSE(asked);
    ASSERT_EQ(posts("/products").size(), 1);
    EXPECT_EQ(field(posts("/products").first(), "cost_price"), "<none>");
}

// Follows one product from creation to a second edit. Two colours by five sizes make ten variants
// under one parent, and once saved those cells can no longer be typed in.
TEST_F(ProductFormTest, ColoursAndSizesMakeAParentAndOneVariantPerCellThenLockThem)
{
    start("clothing");
    ProductFormPage *page = open("/products/new");
    ASSERT_TRUE(page->showsMatrix());
    type(page, "Product name", "Linen Shirt");
    type(page, "Selling price", "250");
    auto *editor = page->sections()->findChild<VariantMatrixEditor *>();
    ASSERT_TRUE(editor);
    // The first argument picks the axis: true adds colours, false adds sizes.
    editor->add(true, {"Red", "Blue"});
    editor->add(false, VariantMatrixEditor::suggestions(false, false).at(0).values);
    TestUi::settle();
    // Looked up again after the grid has changed, as the editor found before may no longer be the
    // one on the page.
    editor = page->sections()->findChild<VariantMatrixEditor *>();
    QTest::keyClicks(editor->cellField("Red", "S"), "2");
    QTest::keyClicks(editor->cellField("Blue", "XXL"), "5");
    QStringList stickers;
    // The form hands over the sticker jobs when it is saved. Each is noted as size and copies, so
    // two stickers for size S read "Sx2".
    QObject::connect(page, &ProductFormPage::saved, [&](const QList<LabelJob> &jobs) {
        for (const LabelJob &job : jobs) {
            const json::value *specs = Json::find(job.product.json(), "specs");
            const QString size = specs && specs->is_object() ? Json::text(specs->get_object(), "size") : QString();
            stickers.append(size + "x" + QString::number(job.copies));
        }
    });
    server->clearRequests();
    await(page->save());

    const QList<FakeApi::Request> created = posts("/products");
    // One parent and 2 × 5 cells. The parent comes first in the list.
    ASSERT_EQ(created.size(), 11);
    // Stock is counted on the variants, so the parent is sent without tracking.
    EXPECT_EQ(field(created.at(0), "track_stock"), "0");
    // The row stored last is a variant, and its parent_id gives the id of the new parent.
    const qint64 parentId = Json::integer(*server->state().rows("products").back().if_object(), "parent_id");
    QStringList cells;
    for (qsizetype i = 1; i < created.size(); ++i) {
        EXPECT_EQ(field(created.at(i), "parent_id"), QString::number(parentId));
        EXPECT_EQ(field(created.at(i), "sku"), "<none>");
        EXPECT_EQ(field(created.at(i), "track_stock"), "1");
        cells.append(field(created.at(i), "specs[color]") + "|" + field(created.at(i), "specs[size]") + "="
                     + field(created.at(i), "opening_stock"));
    }
    // The cells go out colour by colour, with the sizes in order inside each. A cell without a
    // quantity still becomes a variant, just with no opening stock.
    EXPECT_EQ(cells, (QStringList{"Red|S=2", "Red|M=<none>", "Red|L=<none>", "Red|XL=<none>", "Red|XXL=<none>",
                                  "Blue|S=<none>", "Blue|M=<none>", "Blue|L=<none>", "Blue|XL=<none>", "Blue|XXL=5"}));
    // Stickers only for the cells given a quantity.
    EXPECT_EQ(stickers, (QStringList{"Sx2", "XXLx5"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
    // The toast's action opens the sticker dialog with those cells, after the form has gone.
    QToolButton *printLabels = nullptr;
    for (ToastCard *card : Toaster::shown())
        for (QToolButton *button : card->findChildren<QToolButton *>())
            if (button->text() == "Print barcode labels")
                printLabels = button;
    ASSERT_TRUE(printLabels);
    printLabels->click();
    LabelDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window->findChild<LabelDialog *>()); }, 5000));
    EXPECT_EQ(dialog->jobs().size(), 2);
    // Two stickers for Red in S and five for Blue in XXL.
    EXPECT_EQ(dialog->total(), 7);
    // The dialog is closed before the form is opened again in the same window.
    QTest::keyClick(dialog, Qt::Key_Escape);
    TestUi::settle();

    // Reopened, every cell is an existing variant; a new size makes two new cells only.
    page = open(QStringLiteral("/products/%1").arg(parentId));
    ASSERT_EQ(page->data()->matrix.existingKeys().size(), 10);
    editor = page->sections()->findChild<VariantMatrixEditor *>();
    // A stored variant has no field for an opening quantity, so there is nothing to find for its
    // cell.
    EXPECT_EQ(editor->cellField("Red", "S"), nullptr);
    EXPECT_TRUE(page->data()->matrix.locked("Red"));
    editor->add(false, {"3XL"});
    TestUi::settle();
    server->clearRequests();
    await(page->save());
    // The new size meets two colours, which gives two creations. The ten old variants are updated
    // under their own paths and are not counted here.
    ASSERT_EQ(posts("/products").size(), 2);
    EXPECT_EQ(field(posts("/products").at(0), "specs[size]"), "3XL");
    EXPECT_EQ(server->requestsTo("POST", QStringLiteral("/products/%1").arg(parentId)).size(), 1);
}

TEST_F(ProductFormTest, TheDemoShirtOpensAsColoursBySizes)
{
    // The seeded group is what a shop sees first: its variants' specs must read as the grid.
    start("clothing");
    ProductFormPage *page = open("/products/1");
    ASSERT_TRUE(page->data());
    EXPECT_EQ(page->data()->matrix.colors, (QStringList{u8("أبيض"), u8("أسود")}));
    EXPECT_EQ(page->data()->matrix.sizes, (QStringList{"S", "M", "L"}));
    // Two colours by three sizes fill the grid completely, so no cell is left to be created.
    EXPECT_EQ(page->data()->matrix.existingKeys().size(), 6);
    EXPECT_TRUE(page->data()->matrix.newCells().isEmpty());
}

TEST_F(ProductFormTest, ResavingTheShirtKeepsEachVariantsOwnCodeAndBarcodes)
{
    // One variant with a pack code besides its own, so the list is more than its first entry.
    server->state().findById("products", 2)->at("barcodes").as_array().push_back(
        json::object{{"barcode", "6224567019990"}, {"multiplier", 6}, {"price", 1000}, {"label", "Pack of 6"}});
    // Writes each of the six variants, ids 2 to 7, as its SKU and its barcodes with their
    // multipliers, so that one comparison shows a code that was lost, changed or moved.
    const auto codes = [this] {
        QStringList held;
        for (qint64 id = 2; id <= 7; ++id) {
            const json::object row = productRow(id);
            QStringList barcodes;
            for (const json::value &entry : row.at("barcodes").as_array())
                barcodes.append(Json::text(entry.as_object(), "barcode") + "x" + Json::text(entry.as_object(), "multiplier"));
            held.append(Json::text(row, "sku") + "=" + barcodes.join(','));
        }
        return held;
    };
    const QStringList before = codes();
    // Checks the starting state, so that the comparison at the end is known to include the pack
    // code.
    ASSERT_EQ(before.first(), "SKU-0002=6224567010003x1,6224567019990x6");
    start("clothing");
    ProductFormPage *page = open("/products/1");
    // A change to a shared field is enough to send the variants too, and that is when their own
    // codes could be overwritten.
    type(page, "Description", "Cotton, washed");
    server->clearRequests();
    await(page->save());
    // Every variant went out, and each came back as it was stored.
    for (qint64 id = 2; id <= 7; ++id)
        EXPECT_EQ(server->requestsTo("POST", QStringLiteral("/products/%1").arg(id)).size(), 1) << id;
    EXPECT_EQ(codes(), before);
    EXPECT_EQ(Json::text(productRow(2), "description"), "Cotton, washed");
}

TEST_F(ProductFormTest, AFailedVariantOfANewProductTakesTheWholeProductBack)
{
    start("clothing");
    ProductFormPage *page = open("/products/new");
    type(page, "Product name", "Scarf");
    type(page, "Selling price", "80");
    auto *editor = page->sections()->findChild<VariantMatrixEditor *>();
    // With colours and no sizes, each colour is one cell, so this asks for three variants.
    editor->add(true, {"Red", "Blue", "Green"});
    TestUi::settle();
    // The parent and the first variant are made; the second variant is refused.
    server->inject("POST", "/products",
                   FakeApi::Fault::answer(FakeApi::Response::error(422, "Invalid.", json::object{{"name", json::array{"Taken."}}}))
                       .after(2)
                       .times(1));
    server->clearRequests();
    // save() throws when a variant is refused, after it has taken back what it had already made.
    EXPECT_ANY_THROW(await(page->save()));
    QStringList deleted;
    for (const FakeApi::Request &r : server->requests())
        if (r.method == "DELETE")
            deleted.append(r.path);
    ASSERT_EQ(deleted.size(), 2);
    // Splitting "/products/12" at the slashes gives an empty part, "products" and "12", so the id
    // is part 2.
    const qint64 parentId = deleted.at(1).section('/', 2).toLongLong();
    EXPECT_EQ(deleted.at(0), QStringLiteral("/products/%1").arg(parentId + 1)); // the variant first
    EXPECT_FALSE(closed);
    EXPECT_EQ(page->data()->name, "Scarf");
    EXPECT_EQ(page->data()->matrix.colors, (QStringList{"Red", "Blue", "Green"}));
    // With no cell marked as stored, the form is back to a product that does not exist yet, but
    // keeps what was typed.
    EXPECT_TRUE(page->data()->matrix.existingKeys().isEmpty());
}

TEST_F(ProductFormTest, EditingAfterAFailedVariantCreatesOnlyWhatIsMissing)
{
    start("clothing");
    ProductsApi api(*services->api, *services->catalog);
    // The group is made through the API and not in the form, so the form meets it as an existing
    // product with one stored variant.
    const Product parent = await(api.save(json::object{{"name", "Cap"}, {"sell_price", "40"}, {"track_stock", false}}));
    await(api.save(json::object{{"name", "Cap"}, {"sell_price", "40"}, {"parent_id", parent.id()},
                                {"specs", json::object{{"color", "Black"}}}}));
    ProductFormPage *page = open(QStringLiteral("/products/%1").arg(parent.id()));
    auto *editor = page->sections()->findChild<VariantMatrixEditor *>();
    editor->add(true, {"White", "Navy"});
    TestUi::settle();
    // The first creation, White, goes through and the second, Navy, is refused. The parent exists
    // already, so its update goes to its own path and does not count towards the one let through.
    server->inject("POST", "/products", FakeApi::Fault::answer(FakeApi::Response::error(422, "Invalid.")).after(1).times(1));
    server->clearRequests();
    EXPECT_ANY_THROW(await(page->save()));
    EXPECT_EQ(posts("/products").size(), 2);
    // A cell's key is the colour, a bar and the size, so a colour without a size ends in the bar.
    // Unlike with a new product, the variant that was made is kept and marked as stored.
    EXPECT_TRUE(page->data()->matrix.hasExisting("White|"));

    server->clearRequests();
    await(page->save());
    // White is not created again: the second save creates just the missing Navy.
    ASSERT_EQ(posts("/products").size(), 1);
    EXPECT_EQ(field(posts("/products").first(), "specs[color]"), "Navy");
}

TEST_F(ProductFormTest, ExistingVariantsTakeTheSharedValuesAndFollowTheParentsPrice)
{
    start("clothing");
    ProductsApi api(*services->api, *services->catalog);
    const Product parent =
        await(api.save(json::object{{"name", "Belt"}, {"sell_price", "50"}, {"cost_price", "30"}, {"track_stock", false}}));
    // Has the parent's 50 and 30 but a different name and its own SKU. It should take the new name
    // and prices and keep the SKU.
    const Product same = await(api.save(json::object{{"name", "Old belt"}, {"sell_price", "50"}, {"cost_price", "30"},
                                                     {"sku", "B-1"}, {"parent_id", parent.id()},
                                                     {"specs", json::object{{"size", "M"}}}}));
    // Priced at 65 and 31, apart from the parent's 50 and 30, so a change of the parent's price
    // must not reach it.
    const Product own = await(api.save(json::object{{"name", "Belt"}, {"sell_price", "65"}, {"cost_price", "31"},
                                                    {"parent_id", parent.id()}, {"specs", json::object{{"size", "L"}}}}));
    ProductFormPage *page = open(QStringLiteral("/products/%1").arg(parent.id()));
    type(page, "Selling price", "55");
    type(page, "Cost price", "35");
    type(page, "Description", "Leather");
    server->clearRequests();
    await(page->save());
    const FakeApi::Request a = server->requestsTo("POST", QStringLiteral("/products/%1").arg(same.id())).value(0);
    const FakeApi::Request b = server->requestsTo("POST", QStringLiteral("/products/%1").arg(own.id())).value(0);
    EXPECT_EQ(field(a, "name"), "Belt");
    EXPECT_EQ(field(a, "sku"), "B-1");
    EXPECT_EQ(field(a, "sell_price"), "55");
    EXPECT_EQ(field(a, "cost_price"), "35");
    EXPECT_EQ(field(a, "description"), "Leather");
    EXPECT_EQ(field(a, "parent_id"), QString::number(parent.id()));
    // The variant's own price goes out as it was stored, hence "65.0", while the shared price goes
    // out as typed, "55".
    EXPECT_EQ(field(b, "sell_price"), "65.0");
    EXPECT_EQ(field(b, "cost_price"), "31.0");
    EXPECT_EQ(posts("/products").size(), 0);
}

TEST_F(ProductFormTest, LeavingAsksOnlyAfterAChangeAPickedPictureIncluded)
{
    start();
    QTemporaryDir dir;
    const QString picture = dir.filePath("wide.png");
    // Wider than the 800 pixels a picture is reduced to, and at 4 to 1, so 1600 × 400 has to
    // become 800 × 200.
    QImage wide(1600, 400, QImage::Format_ARGB32);
    wide.fill(Qt::transparent);
    ASSERT_TRUE(wide.save(picture));
    const QString broken = dir.filePath("broken.png");
    // Creates an empty file: it exists and can be chosen, but holds no image to decode.
    QFile(broken).open(QIODevice::WriteOnly);

    // Unchanged: back closes at once, with nothing.
    ProductFormPage *page = open(QStringLiteral("/products/1"));
    // back() returns true when the page may go at once. With unsaved changes it returns false and
    // the guard asks instead.
    EXPECT_TRUE(app->router().back());
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
    EXPECT_FALSE(closedWith.has_value());

    // A file that is no picture: a clear error, nothing picked, still clean.
    page = open(QStringLiteral("/products/1"));
    // The fake file chooser returns this path in place of a real dialog.
    files->answers = {broken};
    await(page->pickPicture());
    EXPECT_FALSE(page->pickedPicture().has_value());
    EXPECT_EQ(toastShown(), "This file is not a picture that can be read.");
    EXPECT_FALSE(page->guard()->isDirty());

    // A picture: made 800 px wide as JPEG, and leaving now asks.
    files->answers = {picture};
    await(page->pickPicture());
    ASSERT_TRUE(page->pickedPicture().has_value());
    const QImage sent = QImage::fromData(*page->pickedPicture(), "JPEG");
    EXPECT_EQ(sent.size(), QSize(800, 200));
    EXPECT_EQ(files->asked.last().request.title, "Choose a picture");
    EXPECT_TRUE(page->guard()->isDirty());
    EXPECT_FALSE(app->router().back());
    TestUi::settle();
    EXPECT_TRUE(page->guard()->isAsking());
    EXPECT_FALSE(closed);

    // Saved, the server keeps the picture and serves it where the product says.
    answerNextQuestion(false);
    // The question left open by back() is declined, so the form stays with its picture and can be
    // saved.
    TestUi::settle();
    // The page goes once saved: what it sends is kept first.
    const QByteArray picked = *page->pickedPicture();
    server->clearRequests();
    await(page->save());
    ASSERT_NE(posts("/products/1").value(0).part("image"), nullptr);
    const std::optional<QString> url = Product(productRow(1)).imageUrl();
    ASSERT_TRUE(url.has_value());
    RemoteFetch fetch;
    // The bytes served have to equal the bytes picked, so the picture is stored exactly as the
    // form sent it.
    EXPECT_EQ(await(fetch.get(QUrl(*url), std::chrono::seconds(5))), picked);
}

TEST_F(ProductFormTest, NothingIsSavedBeforeTheFormHasLoaded)
{
    start();
    // The hold keeps the form in its loading state for as long as the test needs.
    server->inject("GET", "/products/:id", FakeApi::Fault::hold());
    // open() is not used here because it waits for the load to finish, which the hold prevents.
    app->router().go(QStringLiteral("/products"));
    app->router().push(QStringLiteral("/products/1"));
    auto *page = app->router().currentPage()->findChild<ProductFormPage *>();
    if (!page)
        page = qobject_cast<ProductFormPage *>(app->router().currentPage());
    ASSERT_TRUE(page);
    // Released before the request has reached the server, the hold would catch it later and
    // never let go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));
    server->clearRequests();
    // With no data loaded, save() returns without a request, so an empty form cannot overwrite the
    // stored product.
    await(page->save());
    EXPECT_TRUE(posts("/products/1").isEmpty());
    server->releaseHeld();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->data() != nullptr; }, 5000));
    // Loaded, the form is clean: back leaves at once.
    EXPECT_FALSE(page->guard()->isDirty());
}

// Takes pictures of the form, the grid, the lookups page and the category sheet in two languages
// and two sizes, and inspects each screen for layout findings. For each combination the app is
// built twice, as retail and as clothing.
TEST_F(ProductFormTest, Screenshots)
{
    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/products");
    QDir().mkpath(dir);
    // Fades, sheets and toasts run on this clock: each shot moves it past them.
    MotionClock motion;
    // Pairs a pattern with the reason it is accepted. A finding on the lookups list that matches
    // it does not fail the inspection.
    ScreenInspection::KnownFindings known{
        {QStringLiteral("check a | *LookupList*ElidedLabel | \"Services\" | *"),
         QStringLiteral("demo data: the category \"Services\" shares its name with a catalogue text")}};
    const auto shoot = [&](const char *name, const char *lang, QSize size) {
        TestUi::settle();
        // Settled before and after: first so that pending changes can start their animations, then
        // so that the advanced clock is painted.
        motion.advance(1000);
        TestUi::settle();
        // What the screen shows: a widget's own grab draws cards' shadows inside the shell's
        // card at the wrong place.
        EXPECT_TRUE(window->screen()->grabWindow(window->winId()).toImage().save(
            dir + QStringLiteral("/%1_%2_%3.png").arg(QLatin1String(name), QLatin1String(lang)).arg(size.width())));
        known.expectClean(window.get(), QStringLiteral("%1_%2_%3").arg(QLatin1String(name), QLatin1String(lang)).arg(size.width()),
                          app->router().currentPage());
    };
    for (const char *lang : {"en", "ar"}) {
        for (const QSize size : {QSize(1024, 768), QSize(1440, 900)}) {
            start("retail", SeedUsers::ownerEmail, SeedUsers::ownerPassword, size, true);
            // start() stores English, so the other language is set through the running app once it
            // is signed in.
            await(app->localeCubit().set(QString::fromLatin1(lang)));
            TestUi::settle();
            ProductFormPage *page = open("/products/new");
            // The field is found by its visible label, which is why the label depends on the
            // language.
            type(page, lang == std::string("en") ? "Product name" : "اسم الصنف", QStringLiteral("Tea"));
            shoot("form_new", lang, size);

            page = open("/products/1");
            shoot("form_edit", lang, size);

            // The app is a child of the window. Deleted first, it takes itself off the window's
            // list of children, so the reset does not delete it a second time.
            delete app;
            window.reset();
            TestUi::settle();
            start("clothing", SeedUsers::ownerEmail, SeedUsers::ownerPassword, size, true);
            await(app->localeCubit().set(QString::fromLatin1(lang)));
            TestUi::settle();
            page = open("/products/new");
            auto *editor = page->sections()->findChild<VariantMatrixEditor *>();
            editor->add(true, {QString::fromUtf8(lang == std::string("en") ? "Red" : "أحمر"), QStringLiteral("Blue")});
            editor->add(false, VariantMatrixEditor::suggestions(false, false).at(0).values);
            TestUi::settle();
            page->sections()->findChild<VariantMatrixEditor *>()->cellField(
                QString::fromUtf8(lang == std::string("en") ? "Red" : "أحمر"), QStringLiteral("M"))->setText("4");
            auto *scroll = page->findChild<QScrollArea *>();
            // Brings the grid into view, as it may lie below the visible part of the form.
            if (scroll)
                scroll->ensureWidgetVisible(page->sections()->findChild<VariantMatrixEditor *>());
            shoot("form_grid", lang, size);

            app->router().go(QStringLiteral("/products/lookups"));
            auto *lookups = qobject_cast<LookupsPage *>(app->router().currentPage());
            ASSERT_TRUE(lookups);
            EXPECT_TRUE(QTest::qWaitFor([&] { return lookups->list(LookupKind::categories)->entries().has_value(); }, 5000));
            shoot("lookups", lang, size);
            // The task is kept and not awaited, because it ends when the sheet closes and the
            // picture needs the sheet open.
            auto sheet = showCategorySheet(lookups->list(LookupKind::categories), 3);
            shoot("category_sheet", lang, size);
            for (OverlayRoute *route : window->findChildren<OverlayRoute *>())
                route->dismiss();
            // Dismissing the overlays lets the task finish. It is awaited before the app goes, so
            // that it does not outlive the list it was started from.
            await(std::move(sheet));
            delete app;
            window.reset();
            TestUi::settle();
        }
    }
}
