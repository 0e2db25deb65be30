#include "core/widgets/app_scope.h"

#include "app/locale_cubit.h"
#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "features/auth/data/session_cubit.h"

#include <QWidget>

AppScope::AppScope(QWidget *root, AppServices *services, SessionCubit *session, SyncCubit *sync,
                   LocaleCubit *locale)
    : QObject(root), m_services(services), m_session(session), m_sync(sync), m_locale(locale)
{
}

AppScope *scopeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *scope = w->findChild<AppScope *>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    return nullptr;
}

namespace ContextX {

namespace {

std::optional<Session> activeSession(const QWidget *widget)
{
    const AppScope *scope = scopeOf(widget);
    if (!scope || !scope->session())
        return std::nullopt;
    return scope->session()->session();
}

} // namespace

const AppLocalizations &l10n(const QWidget *widget)
{
    const AppScope *scope = scopeOf(widget);
    if (scope && scope->locale())
        return AppLocalizations::forLocale(scope->locale()->state());
    return AppLocalizations::forLocale(widget ? widget->locale() : QLocale());
}

Session session(const QWidget *widget)
{
    if (std::optional<Session> active = activeSession(widget))
        return *std::move(active);
    throw NoActiveSession("no user is signed in");
}

bool can(const QWidget *widget, const QString &key)
{
    const std::optional<Session> active = activeSession(widget);
    return active && active->can(key);
}

bool canAny(const QWidget *widget, const QStringList &keys)
{
    const std::optional<Session> active = activeSession(widget);
    return active && active->canAny(keys);
}

} // namespace ContextX
