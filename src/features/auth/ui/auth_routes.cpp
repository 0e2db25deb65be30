/*
 * Builds the route entries for the guest screens. Each of the five functions hands `framed` a
 * location, a screen name and a small factory; the entry it returns runs that factory against the
 * scope and puts the resulting page in a new WindowFrame. Pages that need a cubit or a client take
 * it from the scope at that moment. Where a page has links, its signals are connected to `goTo`,
 * so the pages themselves know nothing of locations.
 */
#include "features/auth/ui/auth_routes.h"

#include "core/auth/auth_repository.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/navigation.h"
#include "core/window/window_frame.h"
#include "features/auth/ui/forgot_password_page.h"
#include "features/auth/ui/language_page.h"
#include "features/auth/ui/login_page.h"
#include "features/auth/ui/register_page.h"
#include "features/auth/ui/splash_page.h"

namespace AuthRoutes {

namespace {

// Goes to `path` through the navigator the page is shown by.
auto goTo(QWidget *page, const char *path)
{
    // `path` is captured as a bare pointer and must outlive the connection; the callers pass Paths
    // constants. They also name the page as the connection's context, so the raw `page` is not
    // used after its deletion.
    return [page, path] { Nav::go(page, Paths::of(path)); };
}

// A guest screen in the window's own strip, made from the scope by `make`.
template<typename Make>
RouteDef framed(const char *path, const char *screen, Make make)
{
    // `make` is copied into the builder because the entry outlives this call.
    return {Paths::of(path), QString::fromLatin1(screen), [make](AppScope &scope, const RouteState &) -> QWidget * {
                return new WindowFrame(make(scope));
            }};
}

} // namespace

RouteDef splash()
{
    return framed(Paths::kSplash, "SplashPage", [](AppScope &) -> QWidget * { return new SplashPage; });
}

RouteDef language()
{
    return framed(Paths::kLanguage, "LanguagePage", [](AppScope &scope) -> QWidget * {
        return new LanguagePage(*scope.localeCubit());
    });
}

RouteDef login()
{
    return framed(Paths::kLogin, "LoginPage", [](AppScope &scope) -> QWidget * {
        auto *page = new LoginPage(*scope.sessionCubit());
        QObject::connect(page, &LoginPage::forgotRequested, page, goTo(page, Paths::kForgot));
        QObject::connect(page, &LoginPage::registerRequested, page, goTo(page, Paths::kRegister));
        return page;
    });
}

RouteDef registration()
{
    return framed(Paths::kRegister, "RegisterPage", [](AppScope &scope) -> QWidget * {
        auto *page = new RegisterPage(*scope.sessionCubit());
        QObject::connect(page, &RegisterPage::signInRequested, page, goTo(page, Paths::kLogin));
        return page;
    });
}

RouteDef forgotPassword()
{
    return framed(Paths::kForgot, "ForgotPasswordPage", [](AppScope &scope) -> QWidget * {
        // services() must be non-null by the time this builder runs.
        auto *page = new ForgotPasswordPage(AuthRepository(*scope.services()->api));
        QObject::connect(page, &ForgotPasswordPage::loginRequested, page, goTo(page, Paths::kLogin));
        return page;
    });
}

} // namespace AuthRoutes
