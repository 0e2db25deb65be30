/*
 * Finds the session, locale and services for a guest page through the scope around it. A page
 * without a scope gets null, so callers must check before use.
 */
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

#include "core/network/api_client.h"
#include "core/services/app_services.h"

namespace AuthPage {

// Builds a new repository on each call; the result is empty when the scope, its services or their
// API client is absent.
std::optional<AuthRepository> repositoryOf(const QWidget *page)
{
    const AppServices *services = servicesOf(page);
    if (services && services->api)
        return AuthRepository(*services->api);
    return std::nullopt;
}

} // namespace AuthPage
