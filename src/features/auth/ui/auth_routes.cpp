#include "features/auth/ui/auth_routes.h"

#include "core/routing/app_paths.h"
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
    return [page, path] { Nav::go(page, QString::fromLatin1(path)); };
}

template<typename Page>
RouteDef framed(const char *path, const char *screen, std::function<void(Page *)> wire = {})
{
    return {QString::fromLatin1(path), QString::fromLatin1(screen), [wire](const RouteState &) -> QWidget * {
                auto *page = new Page;
                if (wire)
                    wire(page);
                return new WindowFrame(page);
            }};
}

} // namespace

RouteDef splash()
{
    return framed<SplashPage>(AppPaths::kSplash, "SplashPage");
}

RouteDef language()
{
    return framed<LanguagePage>(AppPaths::kLanguage, "LanguagePage");
}

RouteDef login()
{
    return framed<LoginPage>(AppPaths::kLogin, "LoginPage", [](LoginPage *page) {
        QObject::connect(page, &LoginPage::forgotRequested, page, goTo(page, AppPaths::kForgot));
        QObject::connect(page, &LoginPage::registerRequested, page, goTo(page, AppPaths::kRegister));
    });
}

RouteDef registration()
{
    return framed<RegisterPage>(AppPaths::kRegister, "RegisterPage", [](RegisterPage *page) {
        QObject::connect(page, &RegisterPage::signInRequested, page, goTo(page, AppPaths::kLogin));
    });
}

RouteDef forgotPassword()
{
    return framed<ForgotPasswordPage>(AppPaths::kForgot, "ForgotPasswordPage", [](ForgotPasswordPage *page) {
        QObject::connect(page, &ForgotPasswordPage::loginRequested, page, goTo(page, AppPaths::kLogin));
    });
}

} // namespace AuthRoutes
