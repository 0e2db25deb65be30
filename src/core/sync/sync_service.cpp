#include "core/sync/sync_service.h"

#include "core/network/api_client.h"
#include "core/utils/clock.h"

#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcSync, "tavlino.sync")

// Push body and reply.
constexpr std::string_view kOperationsKey = "operations";
constexpr std::string_view kUuidKey = "uuid";
constexpr std::string_view kDataKey = "data";
constexpr std::string_view kMessageKey = "message";
constexpr std::string_view kAccepted = "ok";

// Pull query and reply.
constexpr std::string_view kEntityParam = "entity";
constexpr std::string_view kSinceParam = "since";
constexpr std::string_view kPageParam = "page";
constexpr std::string_view kServerTimeKey = "server_time";
constexpr std::string_view kRowsKey = "rows";
constexpr std::string_view kLastPageKey = "last_page";
constexpr std::string_view kDeletedAtKey = "deleted_at";
constexpr std::string_view kProductIdKey = "product_id";
constexpr std::string_view kWarehouseIdKey = "warehouse_id";
// Followed by the entity name: a mark that earlier builds left while an entity's pull was unfinished.
constexpr auto kStalePagePrefix = "pull_page:";

json::value fieldOrNull(const json::object &object, std::string_view key)
{
    const json::value *value = Json::find(object, key);
    return value ? *value : json::value(nullptr);
}

QString bookmarkKey(const QString &entity)
{
    return QLatin1String(SyncService::kSincePrefix) + entity;
}

const LocalDb::RowStore *rowStoreFor(const QString &entity)
{
    for (const LocalDb::RowStore &store : LocalDb::syncStores)
        if (entity == QLatin1String(store.name))
            return &store;
    return nullptr;
}

} // namespace

SyncService::SyncService(ApiClient &client, LocalDb &db, Clock &clock)
    : m_client(client), m_db(db), m_clock(clock)
{
}

QString SyncService::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString SyncService::localTimestamp(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so the microsecond digits never apply.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QCoro::Task<QString> SyncService::enqueue(QString entity, json::object payload, std::optional<QString> uuid)
{
    const QString key = uuid ? *uuid : newId();
    const LocalDb::Written written = queueOperation(key, entity, payload);
    co_await written;
    co_return key;
}

LocalDb::Written SyncService::queueOperation(const QString &key, const QString &entity, const json::object &payload)
{
    json::object record;
    record[kEntityKey] = Json::jstr(entity);
    record[kPayloadKey] = payload;
    record[kCreatedAtKey] = Json::jstr(localTimestamp(m_clock.now()));
    return m_db.put(LocalDb::outbox, key, record);
}

std::vector<StoredRecord<QString>> SyncService::pending() const
{
    // The outbox lists records in the order they were first queued.
    return m_db.find(LocalDb::outbox);
}

qint64 SyncService::pendingCount() const
{
    return m_db.count(LocalDb::outbox);
}

void SyncService::discard(const QString &uuid)
{
    LocalDb::Transaction tx(m_db);
    m_db.remove(LocalDb::outbox, uuid);
    m_db.remove(LocalDb::offlineInvoices, uuid);
    tx.commit();
}

void SyncService::cancel()
{
    ++m_cancels;
}

SyncService::Run SyncService::begin() const
{
    return {m_cancels, m_db.generation()};
}

void SyncService::checkSameData(const Run &run) const
{
    if (m_db.generation() != run.data)
        throw SyncCancelled("The local database was cleared for another store while the sync was on its way");
}

void SyncService::checkStands(const Run &run) const
{
    checkSameData(run);
    if (m_cancels != run.cancels)
        throw SyncCancelled("The sync was cancelled");
}

QCoro::Task<qint64> SyncService::push()
{
    const Run run = begin();
    // A snapshot: operations queued while a batch is on its way go with the next push.
    const std::vector<StoredRecord<QString>> records = pending();
    qint64 rejected = 0;
    for (std::size_t start = 0; start < records.size(); start += kBatchSize) {
        const std::size_t end = std::min(records.size(), start + kBatchSize);
        json::array operations;
        operations.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) {
            const StoredRecord<QString> &record = records[i];
            json::object operation;
            operation[kUuidKey] = Json::jstr(record.key);
            operation[kEntityKey] = fieldOrNull(record.value, kEntityKey);
            operation[kPayloadKey] = fieldOrNull(record.value, kPayloadKey);
            operations.push_back(std::move(operation));
        }
        json::object body;
        body[kOperationsKey] = std::move(operations);

        const json::object reply = co_await m_client.post(QString::fromLatin1(kPushPath), json::value(std::move(body)));
        // The service's verdict is a fact about this device's outbox and is kept even when the
        // push was cancelled meanwhile: dropping it would only send accepted sales again. A
        // database cleared for another store has no use for it.
        checkSameData(run);
        const json::array *results = Json::arrayAt(reply, kDataKey);
        if (!results)
            throw SyncReplyError("The push reply holds no list of results");

        for (const json::value &item : *results) {
            const json::object *result = item.if_object();
            if (!result)
                continue;
            const QString uuid = Json::text(*result, kUuidKey);
            const json::value status = fieldOrNull(*result, kStatusKey);
            if (status.is_string() && status.get_string() == kAccepted) {
                // Separate writes on purpose: an accepted sale must leave the outbox even if
                // its offline invoice cannot be removed.
                m_db.remove(LocalDb::outbox, uuid);
                m_db.remove(LocalDb::offlineInvoices, uuid);
                continue;
            }
            ++rejected;
            // It may have been discarded by hand while the batch was on its way.
            if (std::optional<json::object> record = m_db.get(LocalDb::outbox, uuid)) {
                (*record)[kErrorKey] = fieldOrNull(*result, kMessageKey);
                (*record)[kStatusKey] = status;
                m_db.put(LocalDb::outbox, uuid, *record);
            }
        }
        // The verdicts are on the disk before the next batch goes; a database that refuses them
        // ends the push as a failed request would.
        const LocalDb::Written verdicts = m_db.lastWritten();
        co_await verdicts;
        // Cancelled: the rest waits for the push of whoever syncs next.
        checkStands(run);
    }
    co_return rejected;
}

QStringList SyncService::pullOrder()
{
    QStringList entities;
    for (const LocalDb::RowStore &store : LocalDb::syncStores)
        entities << QLatin1String(store.name);
    entities << QLatin1String(kStockEntity);
    return entities;
}

void SyncService::dropPageMarks()
{
    // Earlier builds noted how far an unfinished pull of each entity got, under "pull_page:" and
    // the entity, and went on from there. Nothing reads those marks now; left in the file they
    // would only sit there, and a build that still knew them would resume from a stale page.
    LocalDb::Transaction tx(m_db);
    for (const QString &entity : pullOrder())
        m_db.remove(LocalDb::meta, QLatin1String(kStalePagePrefix) + entity);
    tx.commit();
}

QCoro::Task<> SyncService::pull()
{
    const Run run = begin();
    dropPageMarks();
    for (const QString &entity : pullOrder()) {
        co_await pullEntity(entity, run);
        checkStands(run);
    }
    const LocalDb::Written written = m_db.setMeta(QLatin1String(kLastSyncKey), Json::jval(localTimestamp(m_clock.now())));
    co_await written;
}

QCoro::Task<> SyncService::pullEntity(QString entity, Run run)
{
    const QString bookmark = bookmarkKey(entity);
    const std::optional<json::value> since = m_db.getMeta<json::value>(bookmark);
    const json::value sinceValue = since ? *since : json::value(nullptr);
    std::optional<json::value> serverTime;
    // Where the writes go, the reply is read: a page of a first sync is megabytes of text.
    const ApiClient::ReplyParsing parsing =
        m_db.writesOffThread() ? ApiClient::ReplyParsing::onWorker : ApiClient::ReplyParsing::onThisThread;
    // The page before, on its way to the disk while this one is fetched.
    LocalDb::Written applying;
    // A pull cut short starts again from page 1 under the old bookmark: the pages it applied
    // are applied again, which is harmless because rows replace by id.
    for (qint64 page = 1;; ++page) {
        json::object query;
        query[kEntityParam] = Json::jstr(entity);
        // None is left out of the query altogether.
        query[kSinceParam] = sinceValue;
        query[kPageParam] = page;
        QCoro::Task<json::object> fetching = m_client.get(QString::fromLatin1(kPullPath), std::move(query), parsing);
        json::object reply;
        std::exception_ptr failed;
        try {
            reply = co_await std::move(fetching);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            // The pages that came stay applied: the pull ends once they are in.
            const LocalDbSettled before = LocalDbSettled(applying);
            co_await before;
            std::rethrow_exception(failed);
        }
        // A page for a session that has ended, or for a store whose data the device no longer
        // holds, is not written, nor is its bookmark.
        checkStands(run);

        if (!serverTime) {
            const json::value *time = Json::find(reply, kServerTimeKey);
            if (time && !time->is_null())
                serverTime = *time;
        }
        json::value *dataValue = reply.if_contains(kDataKey);
        json::object *data = dataValue ? dataValue->if_object() : nullptr;
        json::value *rows = data ? data->if_contains(kRowsKey) : nullptr;
        const std::optional<double> lastPage = data ? Json::numOpt(*data, kLastPageKey) : std::nullopt;
        if (!rows || !rows->is_array() || !lastPage || !std::isfinite(*lastPage))
            throw SyncReplyError("The pull reply for \"" + entity.toStdString() + "\" has no rows or no page count");

        // A page the database refused ends the pull with its failure before the next is written.
        co_await applying;
        checkStands(run);
        applying = applyPage(entity, std::move(rows->get_array()));
        if (double(page + 1) > std::trunc(*lastPage))
            break;
    }
    co_await applying;
    checkStands(run);
    // Only a pull that saw every page moves the bookmark; a failure above leaves the old one.
    if (serverTime)
        m_db.setMeta(bookmark, Json::jval(Json::text(*serverTime)));
}

namespace {

qint64 applyStockRows(LocalDb::Writing &writing, const json::array &rows)
{
    qint64 skipped = 0;
    for (const json::value &item : rows) {
        const json::object *row = item.if_object();
        const std::optional<qint64> productId = row ? Json::intOpt(*row, kProductIdKey) : std::nullopt;
        const std::optional<qint64> warehouseId = row ? Json::intOpt(*row, kWarehouseIdKey) : std::nullopt;
        if (!productId || !warehouseId) {
            ++skipped;
            continue;
        }
        // The server's figure wins over local moves made since the last pull.
        writing.put(LocalDb::stock, LocalDb::stockKey(*productId, *warehouseId),
                    LocalDb::stockRecord(fieldOrNull(*row, LocalDb::kQuantityKey)));
    }
    return skipped;
}

qint64 applyRows(LocalDb::Writing &writing, const LocalDb::RowStore &store, const json::array &rows)
{
    qint64 skipped = 0;
    for (const json::value &item : rows) {
        const json::object *row = item.if_object();
        const std::optional<qint64> id = row ? Json::intOpt(*row, LocalDb::kIdKey) : std::nullopt;
        if (!id) {
            ++skipped;
            continue;
        }
        const json::value *deletedAt = Json::find(*row, kDeletedAtKey);
        if (deletedAt && !deletedAt->is_null())
            writing.remove(store, *id);
        else
            writing.put(store, *id, *row);
    }
    return skipped;
}

} // namespace

LocalDb::Written SyncService::applyPage(const QString &entity, json::array rows)
{
    const LocalDb::RowStore *store = rowStoreFor(entity);
    if (!store && entity != QLatin1String(kStockEntity))
        throw std::invalid_argument("No local store for the entity \"" + entity.toStdString() + "\"");
    return m_db.write([entity, store, rows = std::move(rows)](LocalDb::Writing &writing) {
        const qint64 skipped = store ? applyRows(writing, *store, rows) : applyStockRows(writing, rows);
        if (skipped > 0)
            qCWarning(lcSync) << "skipped" << skipped << "pulled rows of" << entity << "without whole-number ids";
    });
}
