#pragma once

#include <QObject>

class AppServices;
class LocaleCubit;
class QWidget;
class SessionCubit;
class SyncCubit;

// What the root widget offers every screen below it: the services container and the three
// application-wide state holders. The scope only refers to them; the root object owns and
// closes the holders, and nothing closes the services.
class AppScope final : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of `root`, so that every widget below the root finds it.
    AppScope(QWidget *root, AppServices *services, SessionCubit *session, SyncCubit *sync, LocaleCubit *locale);

    AppServices *services() const { return m_services; }
    SessionCubit *session() const { return m_session; }
    SyncCubit *sync() const { return m_sync; }
    LocaleCubit *locale() const { return m_locale; }

private:
    AppServices *m_services;
    SessionCubit *m_session;
    SyncCubit *m_sync;
    LocaleCubit *m_locale;
};

// The scope of the root above `widget` (the widget itself included); none for a widget that
// is not (yet) in the application's screen tree.
AppScope *scopeOf(const QWidget *widget);
