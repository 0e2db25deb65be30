#include "core/sync/sync_cubit.h"

#include "core/errors/api_exception.h"
#include "core/sync/sync_service.h"
#include "core/utils/clock.h"
#include "core/utils/take_if_given.h"

#include <QPointer>
#include <QScopeGuard>

#include <cstdio>
#include <exception>

SyncCubit::SyncCubit(SyncService &service, Connectivity &connectivity, Clock &clock, QObject *parent)
    : SyncCubit(service, connectivity, clock, Options{}, parent)
{
}

SyncCubit::SyncCubit(SyncService &service, Connectivity &connectivity, Clock &clock, Options options,
                     QObject *parent)
    : Cubit<SyncStatus>(SyncStatus{}, parent), m_service(service), m_connectivity(connectivity), m_clock(clock),
      m_options(std::move(options))
{
}

SyncCubit::~SyncCubit()
{
    stopListening();
}

void SyncCubit::start()
{
    if (isClosed())
        return;
    if (!m_subscription)
        m_subscription = connect(&m_connectivity, &Connectivity::changed, this,
                                 [this](const QList<ConnectionKind> &kinds) { onConnectivity(kinds); });
    if (!m_timer) {
        m_timer = m_clock.timer();
        m_timer->startRepeating(m_options.interval.count(), [this] { launch(); });
    }
    launch();
}

void SyncCubit::stopListening()
{
    if (m_subscription) {
        disconnect(m_subscription);
        m_subscription = {};
    }
    m_timer.reset();
}

void SyncCubit::stop()
{
    stopListening();
    if (!m_busy)
        return;
    // Sign-out or another user: the attempt in flight was the previous session's. It must not
    // write into a database that may be cleared for the next store, nor hold the next session's
    // first sync back.
    ++m_run;
    m_busy = false;
    m_service.cancel();
    publish({.syncing = false});
}

void SyncCubit::close()
{
    // Not stop(): at the program's end a sync in flight is left to finish its work unseen.
    stopListening();
    Cubit<SyncStatus>::close();
}

void SyncCubit::onConnectivity(const QList<ConnectionKind> &kinds)
{
    const bool online = Connectivity::isOnline(kinds);
    publish({.online = online});
    if (online)
        launch();
}

void SyncCubit::launch()
{
    // Nobody awaits this attempt; the only failure that leaves syncNow (the outbox cannot be
    // counted) is reported here rather than lost.
    [](SyncCubit *self) -> QCoro::Task<> {
        try {
            co_await self->syncNow();
        } catch (const std::exception &e) {
            std::printf("Tavlino error: %s\n", e.what());
            std::fflush(stdout);
        }
    }(this);
}

QCoro::Task<> SyncCubit::syncNow()
{
    if (m_busy)
        co_return;
    m_busy = true;
    const quint64 run = m_run;
    publish({.syncing = true});

    QPointer<SyncCubit> self(this);
    SyncService &service = m_service;
    std::exception_ptr failure;
    qint64 rejected = 0;
    try {
        // A failed push skips the pull: both sit in this one step.
        rejected = co_await service.push();
        co_await service.pull();
    } catch (...) {
        failure = std::current_exception();
    }
    // Dropped by a stop: the flag and the status belong to the attempt after it.
    if (!self || m_run != run)
        co_return;

    // No await from here on, so the flag is cleared on every way out.
    const auto clearBusy = qScopeGuard([this] { m_busy = false; });
    if (!failure) {
        try {
            const qint64 count = service.pendingCount();
            publish({.online = true,
                     .syncing = false,
                     .pending = count,
                     .rejected = rejected,
                     .lastSync = m_clock.now()});
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // Only a server that could not be reached means offline; one that answered with an
        // error (a 500, say) was reachable.
        const qint64 count = countPendingOrSettle();
        publish({.online = e.statusCode() != 0, .syncing = false, .pending = count});
    } catch (...) {
        const qint64 count = countPendingOrSettle();
        publish({.syncing = false, .pending = count});
    }
}

qint64 SyncCubit::countPendingOrSettle()
{
    try {
        return m_service.pendingCount();
    } catch (...) {
        // The attempt is over even if the outbox cannot be counted; the indicator must not
        // spin on.
        publish({.syncing = false});
        throw;
    }
}

void SyncCubit::refreshPending()
{
    publish({.pending = m_service.pendingCount()});
}

void SyncCubit::noteReachable(bool reached)
{
    if (state().online != reached)
        publish({.online = reached});
}

void SyncCubit::publish(const Update &update)
{
    SyncStatus next = state();
    takeIfGiven(next.online, update.online);
    takeIfGiven(next.syncing, update.syncing);
    takeIfGiven(next.pending, update.pending);
    takeIfGiven(next.rejected, update.rejected);
    takeIfGiven(next.lastSync, update.lastSync);
    emit(std::move(next));
}
