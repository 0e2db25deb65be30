#include "core/widgets/app_scope.h"

#include <QEvent>
#include <QWidget>

namespace {

class ScopeFollower final : public QObject
{
public:
    ScopeFollower(QWidget *widget, std::function<void(AppScope *)> found)
        : QObject(widget), m_widget(widget), m_found(std::move(found))
    {
        widget->installEventFilter(this);
        look();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget) {
            if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
                look();
        }
        return false;
    }

private:
    void look() { m_found(scopeOf(m_widget)); }

    QWidget *m_widget;
    std::function<void(AppScope *)> m_found;
};

} // namespace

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
    if (!widget)
        return nullptr;
    // Dialogs and sheets sit on the window, beside the application's root rather than under
    // it: they belong to the one application that window holds. Two roots on one window leave
    // nothing to tell them apart by.
    AppScope *found = nullptr;
    for (const QObject *child : widget->window()->children()) {
        const auto *root = qobject_cast<const QWidget *>(child);
        AppScope *scope = root ? root->findChild<AppScope *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (scope && found)
            return nullptr;
        if (scope)
            found = scope;
    }
    return found;
}

void followScope(QWidget *widget, std::function<void(AppScope *scope)> found)
{
    new ScopeFollower(widget, std::move(found));
}
