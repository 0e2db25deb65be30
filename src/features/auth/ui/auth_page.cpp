#include "features/auth/ui/auth_page.h"

#include "core/widgets/app_scope.h"

namespace AuthPage {

SessionCubit *sessionOf(const QWidget *page)
{
    const AppScope *scope = scopeOf(page);
    return scope ? scope->session() : nullptr;
}

LocaleCubit *localeOf(const QWidget *page)
{
    const AppScope *scope = scopeOf(page);
    return scope ? scope->locale() : nullptr;
}

AppServices *servicesOf(const QWidget *page)
{
    const AppScope *scope = scopeOf(page);
    return scope ? scope->services() : nullptr;
}

} // namespace AuthPage

#if __has_include("app/app_services.h")
#include "app/app_services.h"
#define AUTH_HAS_SERVICES 1
#endif

namespace AuthPage {

std::optional<AuthRepository> repositoryOf([[maybe_unused]] const QWidget *page)
{
#ifdef AUTH_HAS_SERVICES
    const AppServices *services = servicesOf(page);
    if (services && services->api)
        return AuthRepository(*services->api);
#endif
    return std::nullopt;
}

} // namespace AuthPage
