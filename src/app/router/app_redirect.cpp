#include "app/router/app_redirect.h"

#include "app/router/nav_items.h"
#include "core/routing/location.h"
#include "core/routing/paths.h"
#include "features/reports/data/report_catalog.h"
#include "features/settings/data/settings_access.h"

#include <array>

namespace {

// Store set-up and the product import it offers stay open after onboarding only to the
// users who may change the store; the import also to whoever may import products.
constexpr const char *kSettingsManage = "settings.manage";
constexpr const char *kProductsImport = "products.import";

QString key(const char *literal)
{
    return QString::fromLatin1(literal);
}

bool needsOnboarding(const Session &session)
{
    // Only the boolean true: 1 or "1" from an older server must not lock a store in the wizard.
    const json::value *flag = session.data().if_contains(Session::kNeedsOnboarding);
    return flag && flag->is_bool() && flag->get_bool();
}

bool mayOpenOnboarding(const Session &session, const QString &matchedPath)
{
    if (session.can(key(kSettingsManage)))
        return true;
    return matchedPath == Paths::of(Paths::kOnboardingImport) && session.can(key(kProductsImport));
}

// "/hr/employees/new", the set-up's own new-employee page and "/hr/employees/<id>/edit".
bool isEmployeeForm(const QString &path)
{
    if (path == Paths::of(Paths::kEmployeeNew) || path == Paths::of(Paths::kOnboardingEmployee))
        return true;
    const QStringList pattern = Paths::of(Paths::kEmployeeEdit).split(u'/');
    const QStringList parts = path.split(u'/');
    if (parts.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!pattern[i].startsWith(u':') && pattern[i] != parts[i])
            return false;
    return true;
}

// Screens whose buttons only the holders of a right see: a location typed, restored or pushed
// by another screen must not open them for anyone else. Any one of the rights admits.
struct GuardedScreen
{
    const char *path;
    std::array<const char *, 2> anyOf;  // unused places are null
    const char *refusedTo;
};

// The stock document's type (and with it the exact right) is in the query, which the redirect
// does not see; either stock right opens the page.
constexpr GuardedScreen kGuardedScreens[] = {
    {Paths::kKiosk, {"attendance.record"}, Paths::kHr},
    {Paths::kRoleEditor, {"roles.manage"}, Paths::kHome},
    {Paths::kProductNew, {"products.create"}, Paths::kProducts},
    {Paths::kProductImport, {"products.import"}, Paths::kProducts},
    {Paths::kContactImport, {"contacts.create"}, Paths::kContacts},
    {Paths::kStockDocument, {"inventory.adjust", "inventory.transfer"}, Paths::kInventory},
};

std::optional<QString> guardedScreenRedirect(const Session &session, const QString &matchedPath)
{
    for (const GuardedScreen &screen : kGuardedScreens) {
        if (matchedPath != Paths::of(screen.path))
            continue;
        for (const char *right : screen.anyOf)
            if (right && session.can(key(right)))
                return std::nullopt;
        return Paths::of(screen.refusedTo);
    }
    return std::nullopt;
}

std::optional<QString> activeRedirect(const Session &session, const QString &matchedPath)
{
    if (matchedPath == Paths::of(Paths::kLanguage))
        return Paths::of(Paths::kHome);
    const bool onboarding = needsOnboarding(session);
    const bool inOnboarding = matchedPath.startsWith(Paths::of(Paths::kOnboarding));
    // The wizard's staff step makes roles in the role editor, which stands above it.
    const bool onboardingAside = matchedPath == Paths::of(Paths::kRoleEditor);
    if (onboarding && !inOnboarding && !onboardingAside)
        return Paths::of(Paths::kOnboarding);
    if (matchedPath == Paths::of(Paths::kLogin) || matchedPath == Paths::of(Paths::kRegister)
        || matchedPath == Paths::of(Paths::kForgot))
        return Paths::of(Paths::kHome);
    if (matchedPath == Paths::of(Paths::kSplash))
        return Paths::of(Paths::kHome);
    if (!onboarding && Paths::isUnder(matchedPath, Paths::kOnboarding) && !mayOpenOnboarding(session, matchedPath))
        return Paths::of(Paths::kHome);
    if (const NavItem *item = navItemFor(matchedPath); item && !item->allowed(session))
        return Paths::of(Paths::kHome);
    // The hub hides these screens from users without the permission; a location typed or
    // restored must not show them either. The hub itself is open to everyone.
    if (const std::optional<QString> needed = SettingsAccess::permissionFor(matchedPath); needed && !session.can(*needed))
        return Paths::of(Paths::kSettings);
    // Adding or editing an employee needs the right to manage them, however the location came.
    if (isEmployeeForm(matchedPath) && !session.can(QStringLiteral("employees.manage")))
        return Paths::of(Paths::kHr);
    if (std::optional<QString> refused = guardedScreenRedirect(session, matchedPath))
        return refused;
    // A report opens only for a user its hub tile is shown to, however the location came.
    if (const QString reports = Paths::of(Paths::kReports) + u'/'; matchedPath.startsWith(reports)) {
        const QString key = matchedPath.mid(reports.size());
        if (reportByKey(key) && !reportAllowed(key, [&session](const QString &k) { return session.can(k); }))
            return Paths::of(Paths::kReports);
    }
    return std::nullopt;
}

std::optional<QString> guestRedirect(bool languageChosen, const QString &matchedPath)
{
    if (!languageChosen)
        return matchedPath == Paths::of(Paths::kLanguage) ? std::nullopt : std::optional(Paths::of(Paths::kLanguage));
    if (matchedPath == Paths::of(Paths::kLogin) || matchedPath == Paths::of(Paths::kRegister)
        || matchedPath == Paths::of(Paths::kForgot))
        return std::nullopt;
    return Paths::of(Paths::kLogin);
}

} // namespace

std::optional<QString> appRedirect(const RedirectInput &input, const QString &matchedPath)
{
    if (!input.languageLoaded || std::holds_alternative<SessionUnknown>(input.session))
        return matchedPath == Paths::of(Paths::kSplash) ? std::nullopt : std::optional(Paths::of(Paths::kSplash));
    if (std::holds_alternative<SessionGuest>(input.session))
        return guestRedirect(input.languageChosen, matchedPath);
    return activeRedirect(std::get<SessionActive>(input.session).session, matchedPath);
}

QString switchingTarget(const std::optional<QString> &to)
{
    if (!to || !to->startsWith(QLatin1Char('/')) || to->startsWith(Paths::of(Paths::kSwitching)))
        return Paths::of(Paths::kHome);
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
