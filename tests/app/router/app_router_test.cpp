/*
 * Drives AppRouter in a window with the application's routes and redirect but with placeholder
 * pages, so that navigation is tested without the screens. The router asks for its RedirectInput
 * through a lambda that reads the fixture's `input`; a test changes the session by assigning it
 * and then navigating or calling refresh(). Pages live in one PageStack per section inside the
 * shell, or in the root navigator outside it. The later tests await pushed pages with coroutines
 * and check that the opener gets its answer however the page goes away.
 */
#include "app/router/app_router.h"
#include "app/router/page_stack.h"
#include "app/router/section_stack.h"
#include "app/router/switching_page.h"
#include "core/utils/json.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/placeholder_page.h"
#include "support/sessions.h"
#include "support/widget_helpers.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The routes alone, without the application's services: each screen is a stand-in that shows
// its name and location. The router's own switching page needs no services and is itself.
QWidget *standInPage(const RouteDef &route, AppScope &scope, const RouteState &state)
{
    // LeavingTheShellDropsEverySection needs the real page, which reads its target and goes on by
    // itself.
    if (route.path == SwitchingPage::route().path)
        return route.build(scope, state);
    return new PlaceholderPage(route.screen, state.location.toString(), {});
}

AppRouter::Config standInConfig(std::function<RedirectInput()> input)
{
    AppRouter::Config config = appRouterConfig(std::move(input));
    config.pages = standInPage;
    return config;
}

// The application's routes and redirect in a window, with a session the test changes.
class RouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window(TestUi::english(), {1280, 800});
        // The lambda reads `input` at each call, so a new value takes effect at the next
        // navigation or refresh without building the router again.
        router = std::make_unique<AppRouter>(standInConfig([this] { return input; }));
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the window the parent of the view, so the view can outlive the router.
        layout->addWidget(router->view());
    }

    void TearDown() override
    {
        // The router goes first, while the window with its view still stands; settling then lets
        // pending deletions finish before the next test.
        router.reset();
        window.reset();
        TestUi::settle();
    }

    // Every right the shell's items ask for, and those of the screens the redirect guards.
    static QStringList allRights()
    {
        return TestSessions::everything() + QStringList{"products.create", "contacts.create", "inventory.adjust"};
    }

    static RedirectInput signedIn(const QStringList &permissions = allRights())
    {
        return {true, true, SessionActive{TestSessions::withPermissions(permissions)}};
    }

    // The router's own problem page (not found, too many redirects), inside its window frame.
    static PlaceholderPage *problemIn(QWidget *shown)
    {
        // The page may be the problem page itself or a frame around it; null in gives null out.
        if (auto *page = qobject_cast<PlaceholderPage *>(shown))
            return page;
        return shown ? shown->findChild<PlaceholderPage *>() : nullptr;
    }
    QString screen() const { return router->currentScreen(); }
    int section(const char *path) const { return router->sectionIndexOf(QString::fromLatin1(path)); }
    // The section's stack is null until its first visit, so tests go there before they use it.
    PageStack *navigator(const char *path) const { return router->sections()->section(section(path)); }

    RedirectInput input = signedIn();
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AppRouter> router;
};

TEST_F(RouterTest, EachSectionKeepsItsPagesWhileAnotherIsInFront)
{
    router->go("/products");
    router->go("/products/12");
    // A QPointer turns null when its widget is deleted, so it tells a page that was kept from one
    // built again.
    QPointer<QWidget> list = navigator("/products")->pages().at(0).widget;
    QPointer<QWidget> form = router->currentPage();
    EXPECT_EQ(screen(), "ProductFormPage");

    router->go("/invoices/find?code=S-1");
    TestUi::settle();
    EXPECT_EQ(router->currentSection(), section("/invoices"));
    ASSERT_TRUE(list && form);
    EXPECT_FALSE(form->isVisible());
    // The list and the form above it: /products/12 did not replace the section's first page.
    EXPECT_EQ(navigator("/products")->count(), 2);

    // Back as it was left: the same pages, nothing built again.
    router->goSection(section("/products"));
    EXPECT_EQ(router->currentPage(), form.data());
    EXPECT_EQ(router->location().toString(), "/products/12");
    EXPECT_TRUE(form->isVisible());

    // Going to the section's own path shows its first page, the same one, and drops the form.
    router->go("/products");
    TestUi::settle();
    EXPECT_EQ(router->currentPage(), list.data());
    EXPECT_TRUE(form.isNull());
}

TEST_F(RouterTest, SectionsAreBuiltOnFirstVisitOnly)
{
    router->go("/home");
    // After /home alone, its section must exist and the others must still be null.
    for (int i = 0; i < router->sections()->sectionCount(); ++i)
        EXPECT_EQ(router->sections()->section(i) != nullptr, i == section("/home")) << i;
    QPointer<QWidget> home = router->currentPage();
    router->go("/pos");
    router->go("/home");
    EXPECT_EQ(router->currentPage(), home.data());
}

// /invoices, /invoices/5 and /invoices/5/return make three pages; two pops leave the first, which
// cannot be popped.
TEST_F(RouterTest, PushAndPopWithinASection)
{
    router->go("/invoices");
    EXPECT_FALSE(router->canPop());
    router->push("/invoices/5");
    EXPECT_EQ(screen(), "InvoiceDetailsPage");
    EXPECT_EQ(router->location().toString(), "/invoices/5");
    router->push("/invoices/5/return");
    EXPECT_EQ(navigator("/invoices")->count(), 3);
    ASSERT_TRUE(router->canPop());
    router->pop();
    router->pop();
    EXPECT_EQ(screen(), "InvoicesPage");
    EXPECT_EQ(router->location().toString(), "/invoices");
    EXPECT_FALSE(router->canPop());
}

// The pushed page goes onto the stack of its own section, which is built with its first page
// beneath. Popping therefore shows ContactsPage and not the home page the push came from.
TEST_F(RouterTest, PushIntoAnotherSectionBringsItToTheFront)
{
    router->go("/home");
    router->push("/contacts/9");
    EXPECT_EQ(router->currentSection(), section("/contacts"));
    EXPECT_EQ(router->location().toString(), "/contacts/9");
    // The section's own page lies beneath, to go back to.
    router->pop();
    EXPECT_EQ(screen(), "ContactsPage");
}

TEST_F(RouterTest, PagesOutsideTheShellStackToo)
{
    // With onboarding needed, /onboarding and its import page may both stay; they lie outside the
    // shell, so the root navigator stacks them.
    input = {true, true, SessionActive{TestSessions::withPermissions(TestSessions::everything(), true)}};
    router->go("/onboarding");
    router->push("/onboarding/import");
    EXPECT_EQ(router->rootNavigator()->count(), 2);
    router->pop();
    EXPECT_EQ(screen(), "OnboardingPage");
}

TEST_F(RouterTest, LeavingTheShellDropsEverySection)
{
    router->go("/products/12");
    QPointer<QWidget> shell = router->shell();
    QPointer<QWidget> form = router->currentPage();
    // The target has a query of its own, so it is percent-encoded to remain one value of `to`;
    // decoded, it must come back whole.
    router->go("/switching?to=" + QUrl::toPercentEncoding("/products/12?parent=3"));
    auto *switching = qobject_cast<SwitchingPage *>(router->currentPage());
    ASSERT_NE(switching, nullptr);
    EXPECT_EQ(switching->to(), "/products/12?parent=3");
    // The router lets go of the shell at once, but the widget may be deleted later, so its
    // QPointer is checked only after settling.
    EXPECT_EQ(router->shell(), nullptr);

    // One frame later the switching page goes on to its target, in a new shell.
    EXPECT_TRUE(QTest::qWaitFor([&] { return router->currentSection() >= 0; }, 2000));
    TestUi::settle();
    EXPECT_TRUE(shell.isNull());
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(router->location().toString(), "/products/12?parent=3");
    EXPECT_EQ(screen(), "ProductFormPage");
}

TEST_F(RouterTest, RefreshSendsAnEndedSessionToSignIn)
{
    router->go("/pos");
    QPointer<QWidget> shell = router->shell();
    // Changing the session moves nothing by itself; refresh() has to ask the redirect again for
    // the current location.
    input = {true, true, SessionGuest{QStringLiteral("expired")}};
    router->refresh();
    TestUi::settle();
    EXPECT_EQ(router->location().toString(), "/login");
    EXPECT_TRUE(shell.isNull());
    // A refresh that changes nothing leaves the page alone.
    QPointer<QWidget> login = router->currentPage();
    router->refresh();
    EXPECT_EQ(router->currentPage(), login.data());
}

// sales.create does not open products, so the push is redirected to /home. It then acts as a go:
// /pos is not left beneath to pop to.
TEST_F(RouterTest, RedirectedPushGoesToTheRedirectTarget)
{
    input = signedIn({"sales.create"});
    router->go("/pos");
    router->push("/products/new");
    EXPECT_EQ(router->location().toString(), "/home");
    EXPECT_FALSE(router->canPop());
}

// Fixed names must win over the product id: /products/import opens the wizard, while /products/abc
// falls to the form. The placeholder does not check that an id is a number, so abc is accepted
// here.
TEST_F(RouterTest, EachLocationOpensItsScreen)
{
    struct Case
    {
        const char *location;
        const char *screen;
    };
    const Case cases[] = {
        {"/products/new?parent=7", "ProductFormPage"},
        {"/products/abc", "ProductFormPage"},
        {"/products/import", "ImportWizardPage"},
        {"/products/lookups", "LookupsPage"},
        {"/contacts/import?type=supplier", "ImportWizardPage"},
        {"/inventory/document", "StockDocumentPage"},
        {"/invoices/find?code=S%2F12&return=1", "FindInvoicePage"},
        {"/hr/employees/new", "EmployeeFormPage"},
        {"/hr/employees/4", "PersonProfilePage"},
        {"/hr/employees/4/edit", "EmployeeFormPage"},
        {"/settings/payment-methods", "PaymentMethodsPage"},
        {"/nowhere", "NotFound"},
    };
    for (const Case &c : cases) {
        router->go(QString::fromLatin1(c.location));
        EXPECT_EQ(screen(), c.screen) << c.location;
        // Both sides pass through Location, so a query that is written back in another form, such
        // as S%2F12, does not fail the check.
        EXPECT_EQ(router->location().toString(), Location::parse(QString::fromLatin1(c.location)).toString()) << c.location;
    }
}

// A location the screen cannot be shown for (the builders refuse an id that is not a number, a
// report key the catalogue does not hold): the not-found page names the screen asked for.
TEST_F(RouterTest, APageThatCannotBeMadeIsNotFoundAndNamesItsScreen)
{
    AppRouter::Config config = standInConfig([this] { return input; });
    // A null result is how a page builder declines; here only the invoice page does so, and the
    // other routes keep their placeholders.
    config.pages = [](const RouteDef &route, AppScope &scope, const RouteState &state) -> QWidget * {
        return route.screen == u"InvoiceDetailsPage" ? nullptr : standInPage(route, scope, state);
    };
    AppRouter declining(std::move(config));
    declining.go("/invoices/5");
    EXPECT_EQ(declining.currentScreen(), "NotFound");
    EXPECT_EQ(declining.location().toString(), "/invoices/5");
    PlaceholderPage *problem = problemIn(declining.currentPage());
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->value(QStringLiteral("screen")), "InvoiceDetailsPage");
}

TEST_F(RouterTest, TheExtraObjectReachesThePageAskedForOnly)
{
    const json::object employee{{"id", 4}, {"name", "Mona"}};
    router->go("/hr/employees/4/edit", employee);
    EXPECT_EQ(screen(), "EmployeeFormPage");
    const QList<PageStack::Page> &pages = navigator("/hr")->pages();
    // The section's own page and the edit form; only the second was asked for, so only it carries
    // the object.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(pages.at(0).extra.has_value());
    // The pointer form of any_cast gives null for a wrong type instead of throwing.
    const auto *given = std::any_cast<json::object>(&pages.at(1).extra);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(*given, employee);
    // Another employee's form, opened without an object, must not inherit the earlier one.
    router->go("/hr/employees/5/edit");
    EXPECT_FALSE(navigator("/hr")->pages().last().extra.has_value());
}

TEST_F(RouterTest, ScreensNavigateThroughTheirOwnTree)
{
    router->go("/invoices");
    QWidget *list = router->currentPage();
    Nav::push(list, "/invoices/find?code=X");
    EXPECT_EQ(screen(), "FindInvoicePage");
    EXPECT_TRUE(Nav::canPop(router->currentPage()));
    Nav::pop(router->currentPage());
    EXPECT_EQ(router->currentPage(), list);
    QWidget stray;
    EXPECT_EQ(Nav::navigatorOf(&stray), nullptr);
}

TEST_F(RouterTest, ScreensOfARouterThatWentGoNowhere)
{
    router->go("/invoices");
    QPointer<QWidget> view = router->view();
    // A plain pointer is enough: the page belongs to the view, and the window keeps the view alive
    // after the router is gone.
    QWidget *page = router->currentPage();
    ASSERT_EQ(Nav::navigatorOf(page), router.get());
    // The view stays with the window that placed it; its screens must not reach the router
    // that is gone.
    router.reset();
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(Nav::navigatorOf(page), nullptr);
    EXPECT_FALSE(Nav::canPop(page));
    // There is no result to compare; the call must simply return without reaching for a router.
    Nav::go(page, "/home");
}

TEST_F(RouterTest, EndlessRedirectsStopAtTheLimit)
{
    AppRouter::Config config = standInConfig([] { return RedirectInput{}; });
    int asked = 0;
    config.redirect = [&asked](const QString &path) -> std::optional<QString> {
        ++asked;
        return path == "/a" ? QStringLiteral("/b") : QStringLiteral("/a");
    };
    AppRouter looping(std::move(config));
    looping.go("/a");
    // The router follows redirects up to the limit; one further answer shows that the chain goes
    // on, and it stops asking.
    EXPECT_EQ(asked, AppRouter::kRedirectLimit + 1);
    EXPECT_EQ(looping.currentScreen(), "TooManyRedirects");
}

// What a pushed page hands back to the screen that awaited it.
struct Awaited
{
    // Kept apart from `value`, because an empty value is also a proper answer: the page went
    // without giving one.
    bool done = false;
    std::optional<std::any> value;
};

// The parameters are taken by value so that they live in the coroutine's frame across the wait. A
// QCoro task starts at once, so the page is already pushed when this returns, and the caller may
// drop the task. The shared result stays valid however late the answer comes.
QCoro::Task<> awaitPush(QWidget *from, QString location, std::shared_ptr<Awaited> into)
{
    into->value = co_await Nav::pushAndWait(from, std::move(location));
    into->done = true;
}

// Whatever removes the pushed page, its awaiter must resume; of these cases only Nav::close hands
// it a value.
TEST_F(RouterTest, APushedPageAnswersWhoeverAwaitsIt)
{
    struct Case
    {
        const char *name;
        std::function<void(AppRouter &)> end;
        std::optional<int> expected;
    };
    const QList<Case> cases = {
        {"closed with a value", [](AppRouter &r) { Nav::close(r.currentPage(), 7); }, 7},
        {"back arrow", [](AppRouter &r) { r.back(); }, std::nullopt},
        {"popped by the app", [](AppRouter &r) { r.pop(); }, std::nullopt},
        {"dropped by going to the section's own page", [](AppRouter &r) { r.go("/products"); }, std::nullopt},
        {"section dropped with the shell", [](AppRouter &r) { r.go("/login"); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        input = signedIn();
        router->go("/products");
        QWidget *list = router->currentPage();
        auto awaited = std::make_shared<Awaited>();
        awaitPush(list, "/products/new?parent=4", awaited);
        EXPECT_EQ(screen(), "ProductFormPage");
        EXPECT_FALSE(awaited->done);
        // The case's name decides this: the one that drops the shell needs an ended session,
        // because a signed-in user would be sent from /login to /home.
        if (QString::fromLatin1(c.name).contains("shell"))
            input = {true, true, SessionGuest{}};
        c.end(*router);
        EXPECT_TRUE(QTest::qWaitFor([&] { return awaited->done; }, 2000));
        ASSERT_EQ(awaited->value.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(std::any_cast<int>(*awaited->value), *c.expected);
        }
        TestUi::settle();
    }
}

TEST_F(RouterTest, AClosedPageLeavesItsOpenerInFront)
{
    router->go("/products");
    QWidget *list = router->currentPage();
    // The outer optional tells whether an answer came, the inner one whether it holds a value.
    std::optional<std::optional<bool>> answer;
    // The widget and the result are passed in rather than captured: the lambda object is gone
    // after this statement, while its coroutine is still waiting.
    [](QWidget *from, std::optional<std::optional<bool>> &out) -> QCoro::Task<> {
        out = co_await Nav::pushFor<bool>(from, "/products/12");
    }(list, answer);
    QWidget *form = router->currentPage();
    ASSERT_NE(form, list);
    // A page behind cannot close the one in front.
    Nav::close(list, false);
    TestUi::settle();
    EXPECT_FALSE(answer.has_value());
    Nav::close(form, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(*answer, std::optional<bool>(true));
    EXPECT_EQ(router->currentPage(), list);
    EXPECT_EQ(router->location().toString(), "/products");
}

// The redirect sends the push to /home, so the form is not opened; the awaiter must get an empty
// answer instead of waiting for a page that does not exist.
TEST_F(RouterTest, APushSentElsewhereAnswersNothingAtOnce)
{
    input = signedIn({"sales.create"});
    router->go("/pos");
    auto awaited = std::make_shared<Awaited>();
    awaitPush(router->currentPage(), "/products/new", awaited);
    EXPECT_TRUE(QTest::qWaitFor([&] { return awaited->done; }, 2000));
    EXPECT_FALSE(awaited->value.has_value());
    EXPECT_NE(screen(), "ProductFormPage");
}

TEST_F(RouterTest, GoingBackAsksALeaveGuardButAPageClosingItselfDoesNot)
{
    router->go("/products");
    auto awaited = std::make_shared<Awaited>();
    awaitPush(router->currentPage(), "/products/12", awaited);
    QWidget *form = router->currentPage();
    auto *guard = new LeaveGuard(new PageScaffold({QStringLiteral("Form"), new QWidget}), true, form);
    // A child added to a parent that is already visible stays hidden until it is shown.
    guard->show();

    // The guard holds the page back and asks first, so back() returns false and the form stays in
    // front.
    EXPECT_FALSE(router->back());
    TestUi::settle();
    EXPECT_TRUE(guard->isAsking());
    EXPECT_EQ(router->currentPage(), form);

    // A page that closes itself is not asked, even with the guard's question still open, and its
    // value reaches the awaiter.
    Nav::close(form, QStringLiteral("saved"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return awaited->done; }, 2000));
    EXPECT_EQ(std::any_cast<QString>(*awaited->value), "saved");
    EXPECT_EQ(screen(), "ProductsPage");
}

} // namespace
