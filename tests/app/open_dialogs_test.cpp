#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/segmented_choice.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/pos_page.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestSupport::await;

// How the screen under an open dialog goes away.
enum class Ending {
    screenDropped,   // the user is sent to another screen: the shell and its pages go
    sessionExpired,  // a request is answered 401 while the dialog is up
};

struct OpenCase
{
    const char *name;
    const char *path;
    // Presses the page's own action that opens the dialog or sheet.
    std::function<void(QWidget *page)> open;
};

void pressNamed(QWidget *page, const char *name)
{
    auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_TRUE(button) << name;
    button->click();
}

// A line in the till's cart, then a tap on its row.
void openLineEditor(QWidget *page)
{
    auto *view = page->findChild<PosView *>();
    ASSERT_TRUE(view);
    view->cart().add(Product(json::object{{"id", 9001}, {"name", "Shirt"}, {"sell_price", 100}, {"track_stock", false}}), 2);
    TestUi::settle();
    const QList<QWidget *> rows = view->cartList()->rows();
    ASSERT_FALSE(rows.isEmpty());
    QWidget *row = rows.first();
    ASSERT_TRUE(QTest::qWaitFor([row] { return row->isVisible() && !row->size().isEmpty(); }, 5000))
        << "visible " << row->isVisible() << ", " << row->width() << "x" << row->height();
    QTest::mouseClick(row, Qt::LeftButton);
}

void openQuickQuantity(QWidget *page)
{
    auto *view = page->findChild<PosView *>();
    ASSERT_TRUE(view);
    view->cart().add(Product(json::object{{"id", 9001}, {"name", "Shirt"}, {"sell_price", 100}, {"track_stock", false}}), 2);
    TestUi::settle();
    QTest::keyClick(view, Qt::Key_F3);
}

class OpenDialogs : public AppRootTest
{
protected:
    void SetUp() override
    {
        AppRootTest::SetUp();
        window = TestUi::window(TestUi::english(), {1280, 800});
        new QVBoxLayout(window.get());
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    }

    OverlayRoute *openRoute() const
    {
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    qsizetype writes() const
    {
        qsizetype count = 0;
        for (const FakeApi::Request &request : server->requests())
            count += request.method != QLatin1String("GET");
        return count;
    }

    // Every control a user could still reach in the route: buttons, segments, fields (Enter).
    void pressEverything(const QList<QPointer<QWidget>> &controls)
    {
        for (const QPointer<QWidget> &control : controls) {
            if (!control)
                continue;
            if (auto *button = qobject_cast<QAbstractButton *>(control.data())) {
                button->click();
            } else if (auto *choice = qobject_cast<SegmentedChoice *>(control.data())) {
                for (int i = 0; choice && i < choice->segments().size(); ++i)
                    QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, choice->segmentRect(i).center());
            } else if (auto *edit = qobject_cast<QLineEdit *>(control.data())) {
                QTest::keyClick(edit, Qt::Key_Return);
            }
            TestUi::settle();
        }
    }

    // Signs the owner in on a new run of the app, goes to the case's screen and opens its
    // dialog; `page` is the screen.
    void open(const OpenCase &c)
    {
        delete app;
        app = new TavlinoApp(*services, connectivity, window.get());
        window->layout()->addWidget(app);
        // A run after one that kept its session starts signed in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == "/login" || location() == "/home"; }, 5000));
        if (location() == "/login")
            await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
        app->router().go(QString::fromLatin1(c.path));
        ASSERT_TRUE(reaches(c.path));
        TestUi::settle();
        page = app->router().currentPage();
        ASSERT_TRUE(page);
        c.open(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openRoute() != nullptr; }, 5000)) << "the dialog opens";
        route = openRoute();
    }

    void check(const OpenCase &c, Ending ending)
    {
        open(c);
        if (HasFatalFailure())
            return;
        QList<QPointer<QWidget>> controls;
        for (QWidget *child : route->findChildren<QWidget *>())
            if (qobject_cast<QAbstractButton *>(child) || qobject_cast<SegmentedChoice *>(child)
                || qobject_cast<QLineEdit *>(child))
                controls << child;
        ASSERT_FALSE(controls.isEmpty());

        if (ending == Ending::screenDropped) {
            app->router().go(QStringLiteral("/no-such-screen"));
        } else {
            server->inject("GET", "/bootstrap", FakeApi::Fault::answer(401, R"({"ok":false,"message":"Unauthenticated."})"));
            EXPECT_THROW(await(services->api->get("/bootstrap")), std::exception);
            EXPECT_TRUE(reaches("/login"));
        }
        TestUi::settle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page; }, 5000)) << "the screen went";
        EXPECT_EQ(openRoute(), nullptr) << "no dialog outlives its screen";
        EXPECT_TRUE(!route || !route->isOpen());

        const qsizetype before = writes();
        pressEverything(controls);
        EXPECT_EQ(writes(), before) << "nothing is sent";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !route; }, 5000)) << "the route goes after its closing motion";
        server->clearFaults();
    }

    QPointer<QWidget> page;
    QPointer<OverlayRoute> route;
};

const OpenCase kOpenCases[] = {
    {"till line editor", "/pos", openLineEditor},
    {"till quick quantity", "/pos", openQuickQuantity},
    {"till cashier switch", "/pos", [](QWidget *page) { pressNamed(page, "switchCashier"); }},
    {"new contact", "/contacts", [](QWidget *page) { pressNamed(page, "addContact"); }},
    {"new expense", "/finance", [](QWidget *page) { pressNamed(page, "newExpense"); }},
    {"cash transfer", "/finance", [](QWidget *page) { pressNamed(page, "transfer"); }},
    {"new branch", "/settings/branches", [](QWidget *page) { pressNamed(page, "newBranch"); }},
};

// The two crashes found by hand, kept as cases of their own: the till's line editor saved
// after a 401, and the contact form's "Supplier" pressed after its screen went.
TEST_F(OpenDialogs, TillLineEditorSavedAfterASessionExpiry)
{
    check(kOpenCases[0], Ending::sessionExpired);
}

TEST_F(OpenDialogs, ContactFormAfterItsScreenWent)
{
    check(kOpenCases[3], Ending::screenDropped);
}

TEST_F(OpenDialogs, NoneOutlivesItsScreenOrTheSession)
{
    for (const OpenCase &c : kOpenCases) {
        for (const Ending ending : {Ending::screenDropped, Ending::sessionExpired}) {
            SCOPED_TRACE(std::string(c.name) + (ending == Ending::screenDropped ? ", screen dropped" : ", session expired"));
            check(c, ending);
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace

namespace {

TEST_F(OpenDialogs, AnotherCashierClosesThemAndAnotherBranchDoesNot)
{
    open(kOpenCases[3]);
    ASSERT_FALSE(HasFatalFailure());
    await(app->sessionCubit().switchBranch(2));
    TestUi::settle();
    EXPECT_TRUE(route && route->isOpen()) << "the same hands keep their dialog";
    await(app->sessionCubit().switchUser(SeedUsers::cashierId, SeedUsers::cashierPin));
    EXPECT_TRUE(!route || !route->isOpen()) << "another cashier's till shows nothing left open by the owner";
    EXPECT_EQ(openRoute(), nullptr);
}

} // namespace
