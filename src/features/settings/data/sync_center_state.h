#pragma once

#include "core/storage/local_db.h"
#include "core/utils/cubit.h"

#include <QPointer>
#include <QString>

#include <vector>

class SyncCubit;
class SyncService;

// What the sync centre lists: every operation still in the outbox, oldest first, each under
// its outbox key.
struct SyncCenterRows
{
    std::vector<StoredRecord<QString>> rows;
};

// The sync centre's rows. The outbox changes under the screen (a sync sends or refuses
// records, a sale is queued at the till), so the rows are read again whenever the sync
// holder publishes, not only when the screen opens.
class SyncCenterPageState final : public Cubit<SyncCenterRows>
{
public:
    // Reads the outbox at once and again on every status of `sync`.
    SyncCenterPageState(SyncService &service, SyncCubit &sync, QObject *parent = nullptr);

    void load();
    // Drops a refused record (and any offline invoice kept under its key), lets the shell's
    // count follow, then reads the rows again.
    void discard(const QString &uuid);

    // Whether the record was refused by the service: only those may be discarded.
    static bool isRefused(const json::object &record);
    // The record's refusal message as text; empty for a record that only waits.
    static QString refusal(const json::object &record);
    // "entity • d MMM yyyy - h:mm a" in the current date language, the em dash for a missing
    // or unreadable time.
    static QString title(const json::object &record);

private:
    SyncService &m_service;
    QPointer<SyncCubit> m_sync;
};
