#include "core/widgets/app_scope.h"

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
