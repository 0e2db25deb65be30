#pragma once

#include "app/router/shell_view.h"

#include <QLocale>
#include <QWidget>

#include <optional>

class AppRouter;
class AppScope;
class Connectivity;
class LocaleCubit;
class QTranslator;
class SessionCubit;
class SyncCubit;
class AppServices;

// The root of the screen tree. It makes the three application-wide state holders and the
// router once, offers them with the services to every screen below it, loads the saved
// language and then restores the saved session, and starts or stops syncing with every change
// of the session. A language change re-applies the theme, the direction and the texts; the
// router and every open screen stay as they are.
class TavlinoApp final : public QWidget
{
    Q_OBJECT
public:
    // A change of look between the English and the Arabic theme eases in over this long.
    static constexpr int kThemeFadeMs = 200;

    // The services are borrowed and never closed; `connectivity` tells the sync holder when the
    // network comes back. `shell` is the window shell's maker (a plain frame when empty).
    TavlinoApp(AppServices &services, Connectivity &connectivity, QWidget *parent = nullptr, ShellFactory shell = {});
    // Closes the session, sync and language holders, in that order.
    ~TavlinoApp() override;

    AppServices &services() const { return m_services; }
    SessionCubit &sessionCubit() const { return *m_session; }
    SyncCubit &syncCubit() const { return *m_sync; }
    LocaleCubit &localeCubit() const { return *m_locale; }
    AppRouter &router() const { return *m_router; }

private:
    void onSession();
    void onLocale();

    AppServices &m_services;
    LocaleCubit *m_locale;
    SessionCubit *m_session;
    SyncCubit *m_sync;
    AppScope *m_scope;
    AppRouter *m_router;
    QTranslator *m_stockTexts;
    // The language m_stockTexts was last read for.
    std::optional<QLocale> m_stockTextsLocale;
    std::optional<bool> m_english;
    bool m_settlingStock = false;
    // The session generation the sync runs for, none while nobody is signed in.
    std::optional<quint64> m_syncGeneration;
};
