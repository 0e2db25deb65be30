#include "app/router/app_redirect.h"

#include "core/routing/location.h"
#include "app/router/nav_items.h"

namespace {

// Store set-up and the product import it offers stay open after onboarding only to the
// users who may change the store; the import also to whoever may import products.
constexpr const char *kSettingsManage = "settings.manage";
constexpr const char *kProductsImport = "products.import";

QString path(const char *literal)
{
    return QString::fromLatin1(literal);
}

bool isUnder(const QString &matchedPath, const char *root)
{
    const QString base = path(root);
    return matchedPath == base || matchedPath.startsWith(base + QLatin1Char('/'));
}

bool needsOnboarding(const Session &session)
{
    // Only the boolean true: 1 or "1" from an older server must not lock a store in the wizard.
    const json::value *flag = session.data().if_contains(Session::kNeedsOnboarding);
    return flag && flag->is_bool() && flag->get_bool();
}

bool mayOpenOnboarding(const Session &session, const QString &matchedPath)
{
    if (session.can(path(kSettingsManage)))
        return true;
    return matchedPath == path(AppPaths::kOnboardingImport) && session.can(path(kProductsImport));
}

std::optional<QString> activeRedirect(const Session &session, const QString &matchedPath)
{
    if (matchedPath == path(AppPaths::kLanguage))
        return path(AppPaths::kHome);
    const bool onboarding = needsOnboarding(session);
    const bool inOnboarding = matchedPath.startsWith(path(AppPaths::kOnboarding));
    if (onboarding && !inOnboarding)
        return path(AppPaths::kOnboarding);
    if (matchedPath == path(AppPaths::kLogin) || matchedPath == path(AppPaths::kRegister)
        || matchedPath == path(AppPaths::kForgot))
        return path(AppPaths::kHome);
    if (matchedPath == path(AppPaths::kSplash))
        return path(AppPaths::kHome);
    if (!onboarding && isUnder(matchedPath, AppPaths::kOnboarding) && !mayOpenOnboarding(session, matchedPath))
        return path(AppPaths::kHome);
    if (const NavItem *item = navItemFor(matchedPath); item && !item->allowed(session))
        return path(AppPaths::kHome);
    return std::nullopt;
}

std::optional<QString> guestRedirect(bool languageChosen, const QString &matchedPath)
{
    if (!languageChosen)
        return matchedPath == path(AppPaths::kLanguage) ? std::nullopt : std::optional(path(AppPaths::kLanguage));
    if (matchedPath == path(AppPaths::kLogin) || matchedPath == path(AppPaths::kRegister)
        || matchedPath == path(AppPaths::kForgot))
        return std::nullopt;
    return path(AppPaths::kLogin);
}

} // namespace

std::optional<QString> appRedirect(const RedirectInput &input, const QString &matchedPath)
{
    if (!input.languageLoaded || std::holds_alternative<SessionUnknown>(input.session))
        return matchedPath == path(AppPaths::kSplash) ? std::nullopt : std::optional(path(AppPaths::kSplash));
    if (std::holds_alternative<SessionGuest>(input.session))
        return guestRedirect(input.languageChosen, matchedPath);
    return activeRedirect(std::get<SessionActive>(input.session).session, matchedPath);
}

QString switchingTarget(const std::optional<QString> &to)
{
    if (!to || !to->startsWith(QLatin1Char('/')) || to->startsWith(path(AppPaths::kSwitching)))
        return path(AppPaths::kHome);
    return *to;
}

std::variant<QString, RedirectLoop> resolveRedirects(
    const QString &location, const std::function<std::optional<QString>(const QString &matchedPath)> &redirect,
    int limit)
{
    QString current = location;
    RedirectLoop trail{{current}};
    for (int redirects = 0;; ++redirects) {
        const std::optional<QString> next = redirect(Location::parse(current).path());
        if (!next || *next == current)
            return current;
        if (redirects == limit) {
            trail.visited << *next;
            return trail;
        }
        current = *next;
        trail.visited << current;
    }
}
