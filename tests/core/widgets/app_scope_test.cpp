/*
 * Checks how a widget finds the AppScope of its tree, and what can, sessionOf, showError and
 * followHolder obtain through it. The fixture adds to SessionTest a root widget whose scope offers
 * the session and locale cubits, with a screen nested below it. Tests await each login or user
 * switch before asking, since the answers depend on the session active at that moment.
 */
#include "core/errors/api_exception.h"
#include "core/l10n/locale_cubit.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/await_task.h"
#include "support/session_fixture.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A root widget offering the scope, and a screen two levels below it.
class AppScopeTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        locale = std::make_unique<LocaleCubit>(*db, *client);
        new AppScope(&root, nullptr, cubit.get(), nullptr, locale.get());
        auto *page = new QWidget(&root);
        screen = new QWidget(page);
    }

    QWidget root;
    QWidget *screen = nullptr;
    std::unique_ptr<LocaleCubit> locale;
};

} // namespace

TEST_F(AppScopeTest, ScreensFindTheRootScopeThroughTheirParents)
{
    ASSERT_NE(scopeOf(screen), nullptr);
    EXPECT_EQ(scopeOf(screen), scopeOf(&root));
    EXPECT_EQ(scopeOf(screen)->sessionCubit(), cubit.get());
    EXPECT_EQ(scopeOf(screen)->localeCubit(), locale.get());

    QWidget orphan;
    EXPECT_EQ(scopeOf(&orphan), nullptr);
    EXPECT_EQ(scopeOf(nullptr), nullptr);
    // Without a scope there is no session to ask, so the answer is a plain refusal, not an
    // exception.
    EXPECT_FALSE(can(&orphan, QStringLiteral("sales.create")));
}

TEST_F(AppScopeTest, ADialogOnTheRootsWindowFindsTheScopeOfTheOneRootThere)
{
    // The application's root sits in a window of the host; dialogs open on that window.
    QWidget window;
    auto *app = new QWidget(&window);
    auto *scope = new AppScope(app, nullptr, cubit.get(), nullptr, locale.get());
    auto *overlay = new QWidget(&window);
    auto *field = new QWidget(new QWidget(overlay));
    // Going up from the field meets a bare widget, the overlay and the window, and none of them
    // has a scope. The answer comes from app, the overlay's sibling and so far the only root on
    // that window.
    EXPECT_EQ(scopeOf(field), scope);
    TestSupport::await(cubit->restore());
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    EXPECT_TRUE(can(field, QStringLiteral("sales.create")));

    // A second root on the same window: the dialog cannot tell whose it is.
    new AppScope(new QWidget(&window), nullptr, nullptr, nullptr, nullptr);
    // With two candidates the lookup gives null instead of picking one. A widget inside app, as on
    // the next line, is still resolved through its own parents, so a second root affects only
    // widgets outside both.
    EXPECT_EQ(scopeOf(field), nullptr);
    EXPECT_EQ(scopeOf(new QWidget(app)), scope);
}

TEST_F(AppScopeTest, PermissionsAndSessionComeFromTheActiveSessionOnly)
{
    TestSupport::await(cubit->restore());
    // The sign-in screen: nobody is signed in.
    EXPECT_FALSE(can(screen, QStringLiteral("sales.create")));
    EXPECT_FALSE(canAny(screen, {QStringLiteral("sales.create"), QStringLiteral("sales.view")}));
    // sessionOf gives its caller a session to use directly, so having none is an exception; can
    // and canAny simply answer false.
    EXPECT_THROW(sessionOf(screen), NoActiveSession);

    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    // The owner signs in first and the cashier then takes over, so what follows must answer for
    // the cashier: sales are allowed, settings are not.
    TestSupport::await(cubit->switchUser(SeedUsers::cashierId, SeedUsers::cashierPin));
    EXPECT_EQ(sessionOf(screen).userName(), cubit->session()->userName());
    EXPECT_TRUE(can(screen, QStringLiteral("sales.create")));
    EXPECT_FALSE(can(screen, QStringLiteral("settings.manage")));
    EXPECT_TRUE(canAny(screen, {QStringLiteral("settings.manage"), QStringLiteral("sales.view")}));
    // Asking for any of no permissions is refused, even with somebody signed in.
    EXPECT_FALSE(canAny(screen, {}));
}

TEST_F(AppScopeTest, ShowErrorLogsTheFailureTextAndShowsItsFriendlyText)
{
    root.resize(1200, 800);
    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    // Kept to prove below that the session token does not reach the log.
    const QString token = cubit->session()->token();
    root.setLocale(QLocale(QLocale::English));

    // Capturing starts after the login, so the exact comparison sees only what showError prints.
    testing::internal::CaptureStdout();
    showError(screen, std::make_exception_ptr(ApiException(QStringLiteral("offline"), 0)));
    const std::string logged = testing::internal::GetCapturedStdout();
    // The log keeps the raw text and its code, 0 here, while the toast swaps them for a sentence
    // meant for the user.
    EXPECT_EQ(logged, "Tavlino error: ApiException(0): offline\n");
    EXPECT_EQ(logged.find(token.toStdString()), std::string::npos);
    const QList<ToastCard *> shown = Toaster::shown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first()->message(), QStringLiteral("Working offline. Everything will upload when the internet is back."));
    EXPECT_EQ(shown.first()->kind(), ToastKind::error);
}

TEST_F(AppScopeTest, AWidgetFollowsTheHolderOfTheTreeItIsIn)
{
    QWidget otherRoot;
    LocaleCubit otherLocale(*db, *client);
    new AppScope(&otherRoot, nullptr, nullptr, nullptr, &otherLocale);

    auto *widget = new QWidget;
    QList<LocaleCubit *> rendered;
    followHolder<LocaleCubit>(widget, &AppScope::localeCubit, [&rendered](LocaleCubit *holder) { rendered << holder; });
    // The widget has no parent yet, so the handler runs once straight away with null. Handlers
    // must accept a null holder.
    EXPECT_EQ(rendered, QList<LocaleCubit *>{nullptr});

    rendered.clear();
    widget->setParent(screen);
    locale->preview(QStringLiteral("en"));
    // Two calls: one for arriving in the tree, one for the preview.
    EXPECT_EQ(rendered, (QList<LocaleCubit *>{locale.get(), locale.get()}));

    // Moved to another tree: the old holder's changes no longer reach it.
    rendered.clear();
    widget->setParent(&otherRoot);
    locale->preview(QStringLiteral("ar"));
    otherLocale.preview(QStringLiteral("en"));
    // Again two calls, for the move and for the new holder's preview. The old holder's preview in
    // between would have added a third.
    EXPECT_EQ(rendered, (QList<LocaleCubit *>{&otherLocale, &otherLocale}));

    rendered.clear();
    widget->setParent(nullptr);
    locale->preview(QStringLiteral("en"));
    otherLocale.preview(QStringLiteral("ar"));
    // Leaving every tree is reported once with null, and neither preview is heard afterwards.
    EXPECT_EQ(rendered, QList<LocaleCubit *>{nullptr});
    // The widget has no parent at this point, so nothing else would delete it.
    delete widget;
}
