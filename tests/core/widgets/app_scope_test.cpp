#include "app/locale_cubit.h"
#include "core/l10n/app_localizations.h"
#include "core/widgets/app_scope.h"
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
    EXPECT_EQ(scopeOf(screen)->session(), cubit.get());
    EXPECT_EQ(scopeOf(screen)->locale(), locale.get());

    QWidget orphan;
    EXPECT_EQ(scopeOf(&orphan), nullptr);
    EXPECT_EQ(scopeOf(nullptr), nullptr);
    EXPECT_FALSE(ContextX::can(&orphan, QStringLiteral("sales.create")));
}

TEST_F(AppScopeTest, PermissionsAndSessionComeFromTheActiveSessionOnly)
{
    TestSupport::await(cubit->restore());
    // The sign-in screen: nobody is signed in.
    EXPECT_FALSE(ContextX::can(screen, QStringLiteral("sales.create")));
    EXPECT_FALSE(ContextX::canAny(screen, {QStringLiteral("sales.create"), QStringLiteral("sales.view")}));
    EXPECT_THROW(ContextX::session(screen), NoActiveSession);

    TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
    TestSupport::await(cubit->switchUser(SeedUsers::cashierId, SeedUsers::cashierPin));
    EXPECT_EQ(ContextX::session(screen).userName(), cubit->session()->userName());
    EXPECT_TRUE(ContextX::can(screen, QStringLiteral("sales.create")));
    EXPECT_FALSE(ContextX::can(screen, QStringLiteral("settings.manage")));
    EXPECT_TRUE(ContextX::canAny(screen, {QStringLiteral("settings.manage"), QStringLiteral("sales.view")}));
    EXPECT_FALSE(ContextX::canAny(screen, {}));
}

TEST_F(AppScopeTest, TextsFollowTheInterfaceLanguage)
{
    EXPECT_EQ(ContextX::l10n(screen).localeName(), QStringLiteral("ar"));
    locale->preview(QStringLiteral("en"));
    EXPECT_EQ(ContextX::l10n(screen).localeName(), QStringLiteral("en"));
    locale->preview(QStringLiteral("ar_SA"));
    EXPECT_EQ(ContextX::l10n(screen).localeName(), QStringLiteral("ar_SA"));
}
