#pragma once

#include "core/platform/connectivity.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMetaObject>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class SyncService;

// What the shell's sync indicators and the sync screen show.
struct SyncStatus
{
    // The server answered at the last attempt, or the platform reports a connection.
    bool online = true;
    bool syncing = false;
    // Operations waiting in the outbox.
    qint64 pending = 0;
    // Operations the server rejected in the last completed push.
    qint64 rejected = 0;
    // End of the last successful sync, local clock.
    std::optional<QDateTime> lastSync;

    bool operator==(const SyncStatus &) const = default;
};

// Decides when the sync engine runs: at start, every two minutes and whenever the platform
// reports a connection; and publishes what came of it. One sync at a time: a request that
// arrives while one runs returns at once rather than queueing a second.
class SyncCubit final : public Cubit<SyncStatus>
{
public:
    static constexpr std::chrono::milliseconds kInterval{std::chrono::seconds(120)};

    struct Options
    {
        std::chrono::milliseconds interval = kInterval;
    };

    // The clock's timer paces the periodic sync and its wall time stamps `lastSync`.
    SyncCubit(SyncService &service, Connectivity &connectivity, Clock &clock, QObject *parent = nullptr);
    SyncCubit(SyncService &service, Connectivity &connectivity, Clock &clock, Options options,
              QObject *parent = nullptr);
    ~SyncCubit() override;

    // Listens to connectivity and starts the periodic timer unless they already run, then
    // starts a sync without waiting for it.
    void start();
    // Stops listening and drops the timer; a later start makes them afresh. A sync in flight
    // belongs to the session that started it and is dropped: it writes nothing more of what it
    // fetches, publishes nothing, and the next start syncs at once.
    void stop();
    // Completes when the attempt is over, at once when one is already running. Sync failures
    // become status and never reach the caller; only a failure to count the outbox does.
    QCoro::Task<> syncNow();
    // Publishes a fresh outbox count; not guarded, so it may report during a sync.
    void refreshPending();
    // Any call to the server tells whether it was reachable; a change becomes `online`.
    void noteReachable(bool reached);
    // Stops listening and closes; a sync still running completes without publishing.
    void close() override;

private:
    struct Update
    {
        std::optional<bool> online = std::nullopt;
        std::optional<bool> syncing = std::nullopt;
        std::optional<qint64> pending = std::nullopt;
        std::optional<qint64> rejected = std::nullopt;
        std::optional<QDateTime> lastSync = std::nullopt;
    };

    void publish(const Update &update);
    void stopListening();
    void onConnectivity(const QList<ConnectionKind> &kinds);
    // Starts a sync that nobody awaits (timer, connectivity, start).
    void launch();
    qint64 countPendingOrSettle();

    SyncService &m_service;
    Connectivity &m_connectivity;
    Clock &m_clock;
    Options m_options;
    bool m_busy = false;
    // Advanced by every stop that dropped a sync in flight: that attempt gives up when it resumes.
    quint64 m_run = 0;
    QMetaObject::Connection m_subscription;
    std::unique_ptr<ClockTimer> m_timer; // goes with the holder, and its ticks with it
};
