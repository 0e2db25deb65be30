/*
 * Works the lists of categories, brands and units on the lookups page over the fake server, and
 * compares the requests sent and the entries shown afterwards. An edit or a deletion waits for a
 * dialog or sheet to be answered, so a test calls whenOpen() first and then awaits the action.
 * whenOpen() looks through the window's overlays on a timer and hands the first open one to the
 * callback. SetUp ends once the three lists have loaded, so tests may read entries() at once.
 */
#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/l10n/locale_cubit.h"
#include "core/storage/local_db.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/overlay_route.h"
#include "features/products/ui/lookups/category_sheet.h"
#include "features/products/ui/lookups/lookups_page.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/session_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using TestSupport::await;

namespace {

// The lookups page of the signed-in owner over the fake service.
class LookupsTest : public AppRootTest
{
protected:
    void SetUp() override
    {
        AppRootTest::SetUp();
        // Stored before the app is built, so it starts in English.
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
        window = TestUi::window(TestUi::english(), {1280, 900});
        new QVBoxLayout(window.get());
        app = new TavlinoApp(*services, connectivity, window.get());
        window->layout()->addWidget(app);
        window->show();
        await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
        app->router().go(QStringLiteral("/products/lookups"));
        // The router's current page may be the lookups page or a widget around it. findChild()
        // does not return the object it is called on, so the cast below covers the first case.
        page = app->router().currentPage()->findChild<LookupsPage *>();
        if (!page)
            page = qobject_cast<LookupsPage *>(app->router().currentPage());
        ASSERT_TRUE(page);
        // The lists load separately, and entries() has no value until its own load is done.
        for (const LookupKind kind : {LookupKind::categories, LookupKind::brands, LookupKind::units})
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->list(kind)->entries().has_value(); }, 5000));
    }

    // Answers the next dialog or sheet: `answer` gets its card once it is open.
    void whenOpen(std::function<void(OverlayRoute &)> answer)
    {
        // The function holds a pointer to itself so that it can schedule its next run. Setting it
        // to null after the answer breaks that cycle, which would otherwise keep it alive.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, poll, answer] {
            for (OverlayRoute *route : window->findChildren<OverlayRoute *>()) {
                // An open overlay whose transition is still at 0 is passed over and looked at
                // again on the next round.
                if (route->isOpen() && route->transition() > 0) {
                    answer(*route);
                    *poll = nullptr;
                    // One call answers one overlay. A test that meets a second question has to
                    // call whenOpen() again.
                    return;
                }
            }
            // The window is the timer's context object: once it is destroyed, Qt drops the pending
            // call and the lambda cannot touch it.
            QTimer::singleShot(10, window.get(), [poll] {
                if (*poll)
                    (*poll)();
            });
        };
        // The first look waits for the event loop, so this returns before the action that opens
        // the overlay has been started.
        QTimer::singleShot(0, window.get(), *poll);
    }

    LookupsPage *page = nullptr;
};


} // namespace

TEST_F(LookupsTest, ANewCategoryTakesThePaletteColourOfTheCount)
{
    struct Case
    {
        int count;
        const char *color;
    };
    // Counts 0 and 16 give the same colour: past its end the palette starts over instead of
    // running out.
    for (const Case c : {Case{0, "#13928c"}, Case{9, "#0b6863"}, Case{7, "#0f7f7a"}, Case{16, "#13928c"}})
        EXPECT_EQ(CategorySheet::colorFor(c.count), c.color) << c.count;

    LookupList *categories = page->list(LookupKind::categories);
    // Taken before the sheet opens, since saving adds an entry and the expected colour depends on
    // the count before that.
    const qsizetype before = categories->entries()->size();
    server->clearRequests();
    OverlayRoute *opened = nullptr;
    // The callback just keeps the address and leaves the sheet open, to be filled in step by step
    // below.
    whenOpen([&](OverlayRoute &route) { opened = &route; });
    // Not awaited yet: the task finishes when the sheet closes, so it is kept and awaited after
    // the save button is pressed.
    auto shown = showCategorySheet(categories, int(before));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened != nullptr; }, 3000));
    auto *sheet = opened->findChild<CategorySheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->chosenIcon(), "category");
    // The spaces around the name are there to show that it is trimmed before it is sent.
    sheet->nameField()->lineEdit()->setText(QStringLiteral("  Scarves "));
    for (QAbstractButton *tile : sheet->tiles())
        if (tile->objectName() == "clothes")
            tile->click();
    sheet->findChild<AsyncButton *>()->click();
    const std::optional<json::object> saved = await(std::move(shown));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(server->requestsTo("POST", "/categories").size(), 1);
    const json::object body = server->requestsTo("POST", "/categories").first().jsonObject();
    EXPECT_EQ(Json::text(body, "name"), "Scarves");
    EXPECT_EQ(Json::text(body, "icon"), "clothes");
    EXPECT_EQ(Json::text(body, "color"), CategorySheet::colorFor(int(before)));
}

TEST_F(LookupsTest, RenamingSendsTheNameOnlyAndCancellingSendsNothing)
{
    LookupList *brands = page->list(LookupKind::brands);
    ASSERT_FALSE(brands->entries()->isEmpty());
    const json::object first = brands->entries()->first();
    const qint64 id = Json::integer(first, "id");

    server->clearRequests();
    // Dismissing closes the dialog without a value, which edit() takes as a cancel.
    whenOpen([](OverlayRoute &route) { route.dismiss(); });
    await(brands->edit(first));
    EXPECT_TRUE(server->requestsTo("PUT", QStringLiteral("/brands/%1").arg(id)).isEmpty());

    // The popped text stands in for a name typed and confirmed in the dialog.
    whenOpen([](OverlayRoute &route) { route.pop(QStringLiteral("Nile Brand")); });
    await(brands->edit(first));
    const QList<FakeApi::Request> puts = server->requestsTo("PUT", QStringLiteral("/brands/%1").arg(id));
    ASSERT_EQ(puts.size(), 1);
    // Compares the whole body, so an extra field sent along with the name would fail the test.
    EXPECT_EQ(Json::write(puts.first().jsonObject()), R"({"name":"Nile Brand"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Json::text(brands->entries()->first(), "name") == "Nile Brand"; }, 3000));

    // A category edited in its sheet keeps its colour: none is sent.
    LookupList *categories = page->list(LookupKind::categories);
    const json::object category = categories->entries()->first();
    server->clearRequests();
    // Categories are edited in a sheet and not in a name dialog, so the callback fills the field
    // and presses the save button.
    whenOpen([](OverlayRoute &route) {
        auto *sheet = route.findChild<CategorySheet *>();
        sheet->nameField()->lineEdit()->setText(QStringLiteral("Renamed"));
        sheet->findChild<AsyncButton *>()->click();
    });
    await(categories->edit(category));
    const QList<FakeApi::Request> saved =
        server->requestsTo("PUT", QStringLiteral("/categories/%1").arg(Json::integer(category, "id")));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(saved.first().jsonObject().contains("color"));
    EXPECT_EQ(Json::text(saved.first().jsonObject(), "name"), "Renamed");
}

TEST_F(LookupsTest, AddAndDeleteInEachTab)
{
    // Categories are left out because they are added through their own sheet, which a popped name
    // would not answer.
    for (const LookupKind kind : {LookupKind::brands, LookupKind::units}) {
        LookupList *list = page->list(kind);
        const qsizetype before = list->entries()->size();
        whenOpen([](OverlayRoute &route) { route.pop(QStringLiteral("Fresh")); });
        await(list->add());
        ASSERT_EQ(list->entries()->size(), before + 1);
        const json::object added = list->entries()->last();
        EXPECT_EQ(Json::text(added, "name"), "Fresh");

        // Refused by the server: an error, and the entry stays.
        server->inject("DELETE", "/" + ProductsApi::lookupName(kind) + "/:id",
                       FakeApi::Fault::answer(FakeApi::Response::error(422, "In use.")).times(1));
        // Popping true answers the question asked before a deletion.
        whenOpen([](OverlayRoute &route) { route.pop(true); });
        await(list->remove(added));
        EXPECT_EQ(list->entries()->size(), before + 1);

        whenOpen([](OverlayRoute &route) { route.pop(true); });
        await(list->remove(added));
        EXPECT_EQ(list->entries()->size(), before);
    }
}

TEST_F(LookupsTest, AFailedLoadShowsTheErrorUntilARetrySucceeds)
{
    LookupList *units = page->list(LookupKind::units);
    // SetUp has already loaded the units, so this affects the reload on the next line and not the
    // first load.
    server->inject("GET", "/units", FakeApi::Fault::answer(FakeApi::Response::error(500, "Down.")).times(1));
    await(units->load());
    EXPECT_TRUE(units->error());
    await(units->load());
    EXPECT_FALSE(units->error());
    EXPECT_TRUE(units->entries().has_value());
}
