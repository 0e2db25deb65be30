#include "app/router/app_router.h"
#include "app/router/page_stack.h"
#include "app/router/section_stack.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/errors/api_exception.h"
#include "core/network/api_client.h"
#include "core/l10n/locale_cubit.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/placeholder_page.h"
#include "features/products/data/catalog_store.h"
#include "store_access.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/fake_api_fixture.h"
#include "support/fake_connectivity.h"
#include "support/memory_secure_storage.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

using TestSupport::await;

class TavlinoAppTest : public AppRootTest
{
protected:
    void SetUp() override
    {
        AppRootTest::SetUp();
        window = TestUi::window(TestUi::english(), {1280, 800});
        new QVBoxLayout(window.get());
    }

    // One run of the program's root object; a second call is the next run on this device.
    void run()
    {
        delete app;
        app = new TavlinoApp(*services, connectivity, window.get());
        window->layout()->addWidget(app);
    }

    void signIn() { await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword)); }

    // Made where a case starts to drive the motions itself. Every widget made from then on keeps
    // timers on it until the widget goes, so it must outlive the app: a fixture member is
    // destroyed only after TearDown has deleted the app and the window.
    std::optional<MotionClock> motions;
};

TEST_F(TavlinoAppTest, OpensOnTheSplashThenAsksANewDeviceForItsLanguage)
{
    run();
    EXPECT_EQ(location(), "/splash");
    EXPECT_TRUE(app->localeCubit().loaded());
    EXPECT_EQ(app->localeCubit().state().language(), QLocale::Arabic);
    EXPECT_TRUE(reaches("/language"));
    EXPECT_TRUE(std::holds_alternative<SessionGuest>(app->sessionCubit().state()));
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    // A guest does not sync.
    EXPECT_EQ(connectivity.listeners(), 0);
}

TEST_F(TavlinoAppTest, ScreensFindTheServicesAndHolders)
{
    run();
    AppScope *scope = scopeOf(app->router().currentPage());
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->services(), services.get());
    EXPECT_EQ(scope->sessionCubit(), &app->sessionCubit());
    EXPECT_EQ(scope->syncCubit(), &app->syncCubit());
    EXPECT_EQ(scope->localeCubit(), &app->localeCubit());
}

TEST_F(TavlinoAppTest, SignInStartsSyncingAndSignOutStopsIt)
{
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    run();
    ASSERT_TRUE(reaches("/login"));
    EXPECT_EQ(window->layoutDirection(), Qt::LeftToRight);

    signIn();
    ASSERT_TRUE(reaches("/home"));
    // Started again by the refresh from /bootstrap, but listening only once.
    EXPECT_EQ(connectivity.listeners(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server->requestsTo("GET", SyncService::kPullPath).isEmpty(); }, 5000));

    TestSupport::await(services->sync->enqueue("expense", json::object{{"amount", 5}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->syncCubit().state().syncing; }, 5000));
    server->inject("POST", SyncService::kPushPath, FakeApi::Fault::answer(500, R"({"ok":false,"message":"down"})"));
    await(app->sessionCubit().logout());
    EXPECT_TRUE(reaches("/login"));
    EXPECT_EQ(connectivity.listeners(), 0);
    // Connectivity coming back after the sign-out starts nothing.
    const qsizetype pulls = server->requestsTo("GET", SyncService::kPullPath).size();
    connectivity.report({ConnectionKind::Wifi});
    TestUi::settle();
    EXPECT_EQ(server->requestsTo("GET", SyncService::kPullPath).size(), pulls);
}

// The builders refuse a location their screen cannot be shown for; the router puts its
// not-found page there, naming the screen asked for.
TEST_F(TavlinoAppTest, LocationsTheirScreensCannotShowAreNotFound)
{
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    run();
    ASSERT_TRUE(reaches("/login"));
    signIn();
    ASSERT_TRUE(reaches("/home"));
    const struct
    {
        const char *location;
        const char *screen;
    } cases[] = {
        // Ids the screens cannot do without.
        {"/invoices/abc", "InvoiceDetailsPage"},
        {"/invoices/abc/return", "ReturnPage"},
        {"/contacts/x", "ContactProfilePage"},
        {"/hr/employees/x", "PersonProfilePage"},
        {"/hr/employees/x/edit", "EmployeeFormPage"},
        // A report key the catalogue does not hold.
        {"/reports/sales-by-day", "ReportPage"},
    };
    for (const auto &c : cases) {
        app->router().go(QString::fromLatin1(c.location));
        EXPECT_EQ(app->router().currentScreen(), "NotFound") << c.location;
        EXPECT_EQ(app->router().location().toString(), QString::fromLatin1(c.location));
        QWidget *shown = app->router().currentPage();
        auto *problem = qobject_cast<PlaceholderPage *>(shown);
        if (!problem && shown)
            problem = shown->findChild<PlaceholderPage *>();
        ASSERT_NE(problem, nullptr) << c.location;
        EXPECT_EQ(problem->value(QStringLiteral("screen")), QString::fromLatin1(c.screen)) << c.location;
    }
}

// The status the shell and the sync centre show follows any call to the server, not only the
// sync's own: a server that stopped answering is not shown "Online" until the next sync.
TEST_F(TavlinoAppTest, TheOnlineStatusFollowsEveryCallToTheServer)
{
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    run();
    ASSERT_TRUE(reaches("/login"));
    signIn();
    ASSERT_TRUE(reaches("/home"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->syncCubit().state().syncing; }, 5000));
    ASSERT_TRUE(app->syncCubit().state().online);

    server->inject("GET", "/products", FakeApi::Fault::drop());
    EXPECT_THROW(await(services->api->get(QStringLiteral("/products"))), ApiException);
    EXPECT_FALSE(app->syncCubit().state().online);

    // An answer of any kind, a refusal included, means the server is there again.
    server->clearFaults();
    server->inject("GET", "/products", FakeApi::Fault::answer(500, R"({"ok":false,"message":"down"})"));
    EXPECT_THROW(await(services->api->get(QStringLiteral("/products"))), ApiException);
    EXPECT_TRUE(app->syncCubit().state().online);
    server->clearFaults();
}

TEST_F(TavlinoAppTest, TheNextRunRestoresTheSession)
{
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    run();
    ASSERT_TRUE(reaches("/login"));
    signIn();
    ASSERT_TRUE(reaches("/home"));

    run();
    EXPECT_EQ(location(), "/splash");
    EXPECT_TRUE(reaches("/home"));
    EXPECT_EQ(connectivity.listeners(), 1);
}

TEST_F(TavlinoAppTest, ALanguageChangeKeepsTheLocationAndTheSections)
{
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "ar");
    run();
    ASSERT_TRUE(reaches("/login"));
    signIn();
    ASSERT_TRUE(reaches("/home"));
    AppRouter &router = app->router();
    router.go("/products/12");
    QPointer<QWidget> form = router.currentPage();
    router.go("/invoices/find?code=S-7");
    const QString finder = QString::fromLatin1(router.currentPage()->metaObject()->className());
    QPointer<QWidget> shell = router.shell();

    MotionClock &clock = motions.emplace();
    await(app->localeCubit().set("en"));
    TestUi::settle();
    // The old look fades out over the new one, then goes, taking no clicks meanwhile.
    QPointer<QWidget> fade = window->findChild<QWidget *>(QStringLiteral("themeFade"));
    ASSERT_TRUE(fade);
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(fade->size(), window->size());
    clock.advance(TavlinoApp::kThemeFadeMs);
    TestUi::settle();
    EXPECT_FALSE(fade);
    EXPECT_EQ(location(), "/invoices/find?code=S-7");
    // A page with nothing typed is made again for its location in the new language; the form,
    // which keeps what was typed, stays and retranslates itself.
    ASSERT_TRUE(router.currentPage());
    EXPECT_EQ(QString::fromLatin1(router.currentPage()->metaObject()->className()), finder);
    EXPECT_EQ(router.shell(), shell.data());
    ASSERT_TRUE(form);
    EXPECT_EQ(router.sections()->section(router.sectionIndexOf("/products"))->top().widget, form.data());
    EXPECT_EQ(window->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(router.currentPage()->locale().language(), QLocale::English);

    await(app->localeCubit().set("ar_SA"));
    TestUi::settle();
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(QString::fromLatin1(router.currentPage()->metaObject()->className()), finder);
    // Back to Arabic is a move too; from one Arabic to the other is not.
    fade = window->findChild<QWidget *>(QStringLiteral("themeFade"));
    ASSERT_TRUE(fade);
    clock.advance(TavlinoApp::kThemeFadeMs);
    TestUi::settle();
    EXPECT_FALSE(fade);
    await(app->localeCubit().set("ar"));
    TestUi::settle();
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("themeFade")));
}

// Counts the toolkit's notices that the application's translations changed: one goes out for
// each catalogue put in or taken out, and every widget then retranslates itself.
class TavlinoAppTranslationChanges final : public QObject
{
public:
    TavlinoAppTranslationChanges() { qApp->installEventFilter(this); }
    ~TavlinoAppTranslationChanges() override { qApp->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

TEST_F(TavlinoAppTest, QtsOwnTextsAreReadOnceForEachLanguage)
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ar.qm")))
        GTEST_SKIP() << "Qt's Arabic catalogue is not installed here";
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    TavlinoAppTranslationChanges changes;
    // A new device starts in the default language, which its holder tells twice: as its first
    // state and again once the saved choice (none) has been read.
    run();
    TestUi::settle();
    EXPECT_EQ(changes.count, 1);
    EXPECT_NE(cancel(), QStringLiteral("Cancel"));

    await(app->localeCubit().set("en"));
    TestUi::settle();
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
    await(app->localeCubit().set("ar"));
    TestUi::settle();
    EXPECT_NE(cancel(), QStringLiteral("Cancel"));
    // The same language chosen again changes nothing.
    changes.count = 0;
    await(app->localeCubit().set("ar"));
    TestUi::settle();
    EXPECT_EQ(changes.count, 0);
    EXPECT_NE(cancel(), QStringLiteral("Cancel"));
}

// A service that keeps each store's reference data apart: one product per store, nothing else.
void serveEachStoreItsOwnCatalogue(FakeApi::Server &server)
{
    server.route("GET", SyncService::kPullPath, [](const FakeApi::Request &request, FakeApi::State &state) {
        const bool first = request.userId && FakeApi::StoreAccess::isSeeded(state, *request.userId);
        json::array rows;
        if (request.queryValue("entity") == QStringLiteral("products"))
            rows.push_back(json::object{{"id", first ? 10 : 20},
                                        {"name", first ? "Tea" : "Syrup"},
                                        {"barcodes", json::array{json::object{{"barcode", first ? "6221000000010" : "6222000000020"}}}},
                                        {"sell_price", 25},
                                        {"is_active", true}});
        json::object envelope{{"ok", true},
                              {"server_time", "2026-01-01T10:00:00.000Z"},
                              {"data", json::object{{"rows", std::move(rows)}, {"last_page", 1}}}};
        return FakeApi::Response::json(envelope);
    });
}

// Sync work belongs to the session that started it. A page of the first user's sync is held
// while another user takes the till; the new session syncs at once, and when the held page
// finally arrives nothing of it is written: the device holds the signed-in store's records only.
class TavlinoAppHandOverTest : public TavlinoAppTest
{
protected:
    enum class Then { AnotherStore, AnotherCashier };

    void handOverMidSync(Then then)
    {
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
        serveEachStoreItsOwnCatalogue(*server);
        run();
        ASSERT_TRUE(reaches("/login"));
        // The seventh request of the first sync is its page of products.
        server->inject("GET", SyncService::kPullPath, FakeApi::Fault::hold().after(6).times(1));
        signIn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 5000));

        const bool anotherStore = then == Then::AnotherStore;
        if (anotherStore) {
            await(app->sessionCubit().logout());
            await(app->sessionCubit().login(SeedUsers::otherStoreEmail, SeedUsers::otherStorePassword));
        } else {
            await(app->sessionCubit().switchUser(SeedUsers::cashierId, SeedUsers::cashierPin));
        }
        const QString ours = anotherStore ? QStringLiteral("6222000000020") : QStringLiteral("6221000000010");
        const qint64 ourProduct = anotherStore ? 20 : 10;
        // The new session's first sync does not wait for the old one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->syncCubit().state().lastSync.has_value(); }, 5000));
        EXPECT_FALSE(app->syncCubit().state().syncing);
        EXPECT_EQ(server->heldCount(), 1) << "the old page is still on its way";
        const std::optional<CodeMatch> found = await(services->catalog->findByCode(ours));
        ASSERT_TRUE(found.has_value()) << "the till knows the store's products at once";
        EXPECT_EQ(found->product.id(), ourProduct);

        ASSERT_TRUE(TestSupport::releaseHeldAndRead(*server, *services->api));
        TestUi::settle();

        std::vector<qint64> products;
        for (const StoredRecord<qint64> &row : services->db->find(LocalDb::products))
            products.push_back(row.key);
        EXPECT_EQ(products, std::vector<qint64>{ourProduct});
        if (anotherStore) {
            EXPECT_FALSE(await(services->catalog->findByCode(QStringLiteral("6221000000010"))).has_value());
            EXPECT_EQ(services->db->getMeta<qint64>(QString::fromLatin1(SessionCubit::kDataTenantKey)), 2);
        }
        EXPECT_FALSE(app->syncCubit().state().syncing);
    }
};

TEST_F(TavlinoAppHandOverTest, AnotherStoreMidSync)
{
    handOverMidSync(Then::AnotherStore);
}

TEST_F(TavlinoAppHandOverTest, AnotherCashierMidSync)
{
    handOverMidSync(Then::AnotherCashier);
}

TEST_F(TavlinoAppTest, AnExpiredSessionMovesTheUserToSignIn)
{
    services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    run();
    ASSERT_TRUE(reaches("/login"));
    signIn();
    ASSERT_TRUE(reaches("/home"));
    app->router().go("/pos");
    server->inject("GET", "/bootstrap", FakeApi::Fault::answer(401, R"({"ok":false,"message":"Unauthenticated."})"));
    EXPECT_THROW(await(services->api->get("/bootstrap")), std::exception);
    EXPECT_TRUE(reaches("/login"));
    EXPECT_EQ(app->router().shell(), nullptr);
    EXPECT_EQ(connectivity.listeners(), 0);
}

} // namespace
