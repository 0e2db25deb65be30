#pragma once

#include "core/storage/local_db.h"
#include "core/utils/json.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class ApiClient;
class Clock;

// A sync reply without the shape the protocol promises (push: no result list; pull: no rows or
// no page count). It ends the push or pull like a failed request.
class SyncReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A push or pull that was cancelled, or whose store left the device, ends with this as soon as
// it resumes: what it fetched is not written and nothing more is asked for.
class SyncCancelled : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Keeps the device and the server in step: work made offline waits in the outbox until `push`
// hands it over, and `pull` brings the reference data and stock down, entity by entity, from
// where each entity's last complete pull ended.
//
// It keeps no state of its own beyond a cancellation count: the outbox and the bookmarks live in
// the database, so an interrupted push or pull picks up at the next run. Only one push-and-pull
// may run at a time; the sync state holder guarantees that.
//
// A push or pull belongs to the session and store it began under: cancelled (the session ended
// or changed hands) it writes nothing more of what it fetches and asks for nothing more, and
// once the database was cleared for another store it writes nothing at all.
class SyncService final
{
public:
    static constexpr std::size_t kBatchSize = 50;
    static constexpr auto kPushPath = "/sync/push";
    static constexpr auto kPullPath = "/sync/pull";
    // Pulled after the reference entities; its rows replace stock records and never delete.
    static constexpr auto kStockEntity = "stock";
    static constexpr auto kLastSyncKey = "last_sync";
    // Followed by the entity name: the server time of that entity's last complete pull.
    static constexpr auto kSincePrefix = "since:";

    // Outbox record fields.
    static constexpr auto kEntityKey = "entity";
    static constexpr auto kPayloadKey = "payload";
    static constexpr auto kCreatedAtKey = "created_at";
    static constexpr auto kErrorKey = "error";
    static constexpr auto kStatusKey = "status";

    // The clock's wall time stamps "created_at" and "last_sync".
    SyncService(ApiClient &client, LocalDb &db, Clock &clock);

    // Writes an operation to the outbox under `uuid` (a new id when none is given) and returns
    // its key once it is on the disk. Writing a key again replaces the operation but keeps its
    // place in the queue. Fails with LocalDbError when it cannot be written.
    QCoro::Task<QString> enqueue(QString entity, json::object payload, std::optional<QString> uuid = std::nullopt);
    // The same write handed over without waiting: read back at once, on the disk when what it
    // returns is done. For a caller that writes it together with others in one transaction.
    LocalDb::Written queueOperation(const QString &key, const QString &entity, const json::object &payload);
    // A new random UUID version 4 text, for outbox keys and any other client-made id.
    static QString newId();

    // Every waiting operation, oldest first: in the order they were queued, not by their
    // "created_at", which is the local clock and can go back.
    std::vector<StoredRecord<QString>> pending() const;
    qint64 pendingCount() const;
    // Drops an operation by hand, with its offline invoice; an unknown key is not an error.
    void discard(const QString &uuid);
    // The database's count of clears (LocalDb::generation). Work that queues an operation after
    // an await compares it with the count it began under: once the device holds another
    // store's data, the old store's work has no place in this outbox.
    quint64 generation() const { return m_db.generation(); }

    // Sends the outbox in batches of 50, oldest first; the server's verdict on each operation
    // is applied as its batch's reply arrives. Returns how many operations were rejected.
    // A failed batch ends the push with its error; earlier batches stay applied.
    QCoro::Task<qint64> push();
    // Pulls every reference entity and then stock, and writes "last_sync". A failed request
    // ends the pull with its error; what was applied stays, the failing entity keeps its old
    // bookmark and later entities wait for the next run.
    QCoro::Task<> pull();
    // Ends the push and pull in flight with SyncCancelled when they resume. Those begun
    // afterwards run as usual.
    void cancel();

    // The entities of a pull, in order.
    static QStringList pullOrder();
    // Applies one pulled page of `entity` in one transaction, on the database's writer: the rows
    // are written and let go of there, not on the window's thread. Rows whose ids are not whole
    // numbers are skipped, not stored: one bad row must not stop every later sync.
    LocalDb::Written applyPage(const QString &entity, json::array rows);

    // The form of device time stamps: local time, ISO-8601 with milliseconds, no zone.
    static QString localTimestamp(const QDateTime &time);

private:
    // What a push or pull began under: the cancellations and the database's generation.
    struct Run
    {
        quint64 cancels;
        quint64 data;
    };
    Run begin() const;
    // Throws SyncCancelled when the run was cancelled or its store left the device.
    void checkStands(const Run &run) const;
    void checkSameData(const Run &run) const;

    QCoro::Task<> pullEntity(QString entity, Run run);
    // Removes the page marks of an unfinished pull that earlier builds kept in the meta store.
    void dropPageMarks();

    ApiClient &m_client;
    LocalDb &m_db;
    Clock &m_clock;
    quint64 m_cancels = 0;
};
