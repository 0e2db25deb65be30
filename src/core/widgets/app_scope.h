#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

class AppLocalizations;
class AppServices;
class LocaleCubit;
class QWidget;
class Session;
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

// A screen asked for the signed-in session where nobody is signed in.
class NoActiveSession : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The screen-context helpers that do not draw anything.
namespace ContextX {

// The texts catalogue of the interface language; a widget outside the screen tree gets the
// catalogue of its own locale.
const AppLocalizations &l10n(const QWidget *widget);
// The active session. Only screens that exist while a user is signed in call this; anywhere
// else it throws NoActiveSession.
Session session(const QWidget *widget);
// The permission tests of the active session; false when nobody is signed in.
bool can(const QWidget *widget, const QString &key);
bool canAny(const QWidget *widget, const QStringList &keys);

} // namespace ContextX
