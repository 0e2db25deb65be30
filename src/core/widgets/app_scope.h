#pragma once

#include "core/utils/cubit.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppServices;
class LocaleCubit;
class QWidget;
class SessionCubit;
class SyncCubit;

// What the root widget offers every screen below it: the services container and the three
// application-wide state holders. The scope only refers to them; the root object owns and
// closes the holders, and nothing closes the services.
//
// A page is handed the scope by its route's builder and passes on what it needs; a widget
// deeper down that is made without it finds it with `scopeOf` or `followScope`.
class AppScope final : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of `root`, so that every widget below the root finds it.
    AppScope(QWidget *root, AppServices *services, SessionCubit *session, SyncCubit *sync, LocaleCubit *locale);

    AppServices *services() const { return m_services; }
    SessionCubit *sessionCubit() const { return m_session; }
    SyncCubit *syncCubit() const { return m_sync; }
    LocaleCubit *localeCubit() const { return m_locale; }

private:
    AppServices *m_services;
    SessionCubit *m_session;
    SyncCubit *m_sync;
    LocaleCubit *m_locale;
};

// The scope of the root above `widget` (the widget itself included), or for a dialog on the
// root's window, of the one root on that window; none for a widget that is not (yet) in the
// application's screen tree.
AppScope *scopeOf(const QWidget *widget);

// Calls `found` with the scope of the tree `widget` sits in: now, whenever the widget gets a
// new parent and whenever it is shown, so a widget built before its screen joined the
// application's tree finds the scope once it has. `found` gets none while there is no scope;
// it lives as long as the widget.
void followScope(QWidget *widget, std::function<void(AppScope *scope)> found);

// Follows one state holder of the scope the widget sits in (`&AppScope::localeCubit`):
// `render` runs with it now, on each of its changes, and again whenever the widget is placed
// or shown, with none while there is no scope or no such holder. For widgets made without
// the scope; a page is handed its holders and uses `watch`.
template<typename Holder>
void followHolder(QWidget *widget, Holder *(AppScope::*pick)() const, std::function<void(Holder *)> render)
{
    struct Following
    {
        QPointer<Holder> holder;
        QMetaObject::Connection changes;
    };
    auto following = std::make_shared<Following>();
    followScope(widget, [widget, pick, render, following](AppScope *scope) {
        Holder *holder = scope ? (scope->*pick)() : nullptr;
        if (holder != following->holder) {
            QObject::disconnect(following->changes);
            following->holder = holder;
            if (holder)
                following->changes = QObject::connect(holder, &CubitBase::changed, widget, [render, holder] { render(holder); });
        }
        render(holder);
    });
}
