/*
 * Serves records from one SQLite file through a write queue. A write by key goes into an in-memory
 * overlay and into the innermost open level, and the outermost commit hands the collected
 * operations to the writer as one numbered batch. Reads take the file's rows from a separate
 * connection and lay the unsettled overlay entries over them. Once the writer has a result,
 * deliver takes it in on the database's thread: it prunes the overlay, emits the change signals,
 * then finishes the state that callers wait on. A snapshot reads the same file through its own
 * connection.
 */
#include "core/storage/local_db.h"
#include "core/storage/local_db_connection.h"
#include "core/storage/local_db_overlay.h"
#include "core/storage/local_db_prepare.h"
#include "core/storage/local_db_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcLocalDb, "tavlino.storage")

constexpr auto kFileName = "tavlino.db";
constexpr auto kDriver = "QSQLITE";
// A second connection to the same file (a test, a tool) may hold the write lock briefly.
constexpr qint64 kBusyWaitMs = 5000;
// Holds the same number as kBusyWaitMs, which takesWritesNow falls back on when the wait in force
// cannot be read; change both together.
constexpr auto kConnectOptions = "QSQLITE_BUSY_TIMEOUT=5000";

// Order of kinds for sorting by a field: absent and null, booleans, numbers, texts, the rest.
int kindRank(const json::value *v)
{
    if (!v || v->is_null())
        return 0;
    if (v->is_bool())
        return 1;
    if (v->is_number())
        return 2;
    if (v->is_string())
        return 3;
    return 4;
}

// Ranks decide first, so the number 5 comes before the text "3" (ranks 2 and 3). The getters below
// then run only on two values of one kind, and a null pointer, rank 0, ends in the default case.
int compareField(const json::value *a, const json::value *b)
{
    const int ra = kindRank(a);
    const int rb = kindRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: return int(a->get_bool()) - int(b->get_bool());
    case 2: {
        const double x = a->to_number<double>();
        const double y = b->to_number<double>();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 3: {
        // UTF-8 byte order is code point order.
        const int c = a->get_string().compare(b->get_string());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: return 0;
    }
}

// The file's order of keys: whole numbers by value, texts by their UTF-8 bytes (SQLite's own
// comparison of texts).
bool keyBefore(const StoreInfo &store, const QVariant &a, const QVariant &b)
{
    // Compared as text, 10 would come before 9. The binary search in readAll needs the same order
    // in which the file gives its rows.
    if (store.keyKind == StoreKeyKind::Integer)
        return a.toLongLong() < b.toLongLong();
    return a.toString().toUtf8() < b.toString().toUtf8();
}

// The overlay names its keys by text; this gives back the type the store is keyed by, so "12"
// becomes the number 12 in a store of whole-number keys.
QVariant keyOf(const StoreInfo &store, const QString &text)
{
    if (store.keyKind == StoreKeyKind::Integer)
        return QVariant::fromValue(text.toLongLong());
    return QVariant::fromValue(text);
}

} // namespace

QSqlDatabase openLocalDatabase(const QString &folder)
{
    const QString dir = folder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : folder;
    if (dir.isEmpty())
        throw LocalDbError("No per-user application folder for the local database");
    if (!QDir().mkpath(dir))
        throw LocalDbError("Cannot create the folder " + dir.toStdString(), LocalDbError::Kind::readOnly,
                           QDir::toNativeSeparators(QDir(dir).absolutePath()));

    const QString name = LocalDbSql::connectionName();
    // Carries the failure out of the block below. The block has to end first, because
    // removeDatabase expects that no QSqlDatabase or QSqlQuery still uses the connection.
    std::optional<QSqlError> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
        db.setDatabaseName(QDir(dir).filePath(QLatin1String(kFileName)));
        db.setConnectOptions(QLatin1String(kConnectOptions));
        if (db.open()) {
            // SQLite answers journal_mode with a row naming the mode now in force and need not
            // fail when it cannot switch, so the row is compared too. Another mode is only logged,
            // and opening goes on.
            QSqlQuery pragma(db);
            // WAL with a full sync on every commit: a sale written to the outbox must survive
            // a power cut, and readers never wait for the writer.
            if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !pragma.next())
                failure = pragma.lastError();
            else if (pragma.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                qCWarning(lcLocalDb) << "journal mode stays" << pragma.value(0).toString();
            pragma.finish();
            if (!failure && !pragma.exec(QStringLiteral("PRAGMA synchronous=FULL")))
                failure = pragma.lastError();
            if (!failure)
                return db;
            db.close();
        } else {
            failure = db.lastError();
        }
    }
    QSqlDatabase::removeDatabase(name);
    throw LocalDbSql::errorOf(*failure, QDir::toNativeSeparators(QDir(dir).absolutePath()),
                              "Cannot open the local database in " + dir.toStdString() + ": ");
}

// Makes a writer in its inline mode and drops it at once, all on a new thread. What it throws
// comes out of the future's get. A future from std::async also waits in its destructor, so
// dropping it blocks until the work is over.
std::future<void> prepareLocalDatabase(const QString &folder)
{
    return std::async(std::launch::async, [folder] {
        // The connection and its driver belong to this thread and close with it.
        LocalDbWriter(folder, true, {});
    });
}

void LocalDbWritten::onDone(std::function<void(std::exception_ptr)> then) const
{
    if (isDone())
        then(error());
    else
        m_state->then.push_back(std::move(then));
}

// The result is set before anyone is told, so a callback that asks again gets the final answer.
// Callbacks run before coroutines. Callers hold a shared_ptr of their own during the call, since a
// resumed coroutine may drop the others.
void LocalDbWritten::finish(const std::shared_ptr<State> &state, std::exception_ptr error)
{
    state->done = true;
    state->error = std::move(error);
    // Taken first: whoever is told may write again, and wait on another state.
    std::vector<std::function<void(std::exception_ptr)>> then = std::move(state->then);
    std::vector<std::coroutine_handle<>> waiting = std::move(state->waiting);
    for (const auto &tell : then)
        tell(state->error);
    for (std::coroutine_handle<> coroutine : waiting)
        coroutine.resume();
}

// Lives as long as one Transaction, or for a single write made outside one. An inner commit merges
// both lists into the level around it, which can then still be rolled back whole.
struct LocalDb::Level
{
    std::vector<LocalDbWriteOp> ops;
    std::vector<LocalDbOverlay::Undo> undo;
};

// Adding a store means raising the size here and in the header: too many entries do not compile,
// while too few leave a last entry whose name is null.
const std::array<StoreInfo, 13> &LocalDb::clearedStores()
{
    static constexpr std::array<StoreInfo, 13> stores{
        categories.info(), brands.info(), units.info(),    branches.info(),        warehouses.info(),
        accounts.info(),   products.info(), contacts.info(), employees.info(),     stock.info(),
        outbox.info(),     offlineInvoices.info(), meta.info()};
    return stores;
}

// The writer comes first and the reader opens the folder of the writer's file, so both use one
// file even when `folder` is empty and the default is taken.
std::unique_ptr<LocalDb> LocalDb::open(const QString &folder, Writes writes)
{
    std::unique_ptr<LocalDb> db(new LocalDb());
    LocalDb *front = db.get();
    // The callback may come from the writer's thread, so it only posts deliver to the thread this
    // object lives on. A posted call is dropped if the object is gone by then.
    db->m_writer = std::make_unique<LocalDbWriter>(folder, writes == Writes::onCallingThread, [front] {
        QMetaObject::invokeMethod(front, [front] { front->deliver(); }, Qt::QueuedConnection);
    });
    db->m_reader = std::make_unique<LocalDbConnection>(
        openLocalDatabase(QFileInfo(db->m_writer->filePath()).absolutePath()));
    return db;
}

LocalDb::LocalDb()
    : m_overlay(std::make_unique<LocalDbOverlay>())
{
}

LocalDb::~LocalDb()
{
    // Everything handed over reaches the disk; nobody is told any more, and nothing that waits
    // for a write is resumed: whoever waits belongs to services going away with the database.
    if (m_writer)
        m_writer->waitFor(m_lastSubmitted);
    // The writer ends while this object is still whole, because its callback posts to it. The test
    // above covers an open that failed while the writer was being made.
    m_writer.reset();
    m_reader.reset();
}

bool LocalDb::writesOffThread() const
{
    return !m_writer->isInline();
}

qint64 LocalDb::rowKey(const json::object &row)
{
    const std::optional<qint64> id = Json::intOpt(row, kIdKey);
    if (!id)
        throw LocalDbError("A row without a whole-number \"id\" cannot be stored");
    return *id;
}

QString LocalDb::stockKey(qint64 productId, qint64 warehouseId)
{
    return QString::number(productId) + QLatin1Char(':') + QString::number(warehouseId);
}

json::object LocalDb::stockRecord(const json::value &quantity)
{
    return json::object{{kQuantityKey, quantity}};
}

LocalDb::Written LocalDb::putRow(const RowStore &store, const json::object &row)
{
    return put(store, rowKey(row), row);
}

LocalDb::Written LocalDb::setMeta(const QString &key, const json::value &value)
{
    return put(meta, key, value);
}

// Copies the bytes, so the caller's buffer may go after the call. The text is not parsed here.
LocalDb::Written LocalDb::setMetaText(const QString &key, std::string_view json)
{
    return writeText(meta.info(), key, QByteArray(json.data(), qsizetype(json.size())));
}

QString LocalDb::filePath() const
{
    return m_writer->filePath();
}

QString LocalDb::folder() const
{
    return QDir::toNativeSeparators(QFileInfo(filePath()).absolutePath());
}

// The outer optional says whether the overlay knows the key, the inner one whether a record is
// there. A pending removal is a set outer with an empty inner: it must be returned as it is, or
// the file would still give the old record.
std::optional<QByteArray> LocalDb::readText(const StoreInfo &store, const QVariant &key, quint64 settled) const
{
    if (std::optional<std::optional<QByteArray>> pending = m_overlay->find(store.name, key.toString(), settled))
        return *pending;
    return m_reader->readText(store, key);
}

std::optional<json::value> LocalDb::readValue(const StoreInfo &store, const QVariant &key) const
{
    // The settled number is read before the file: a batch it covers is already there when the
    // reader looks, and one that settles in between is still answered from the overlay.
    const std::optional<QByteArray> text = readText(store, key, m_writer->settled());
    if (!text)
        return std::nullopt;
    return Json::parse(*text);
}

LocalDb::Written LocalDb::writeValue(const StoreInfo &store, const QVariant &key, const json::value &value)
{
    return writeText(store, key, Json::write(value));
}

LocalDb::Written LocalDb::writeText(const StoreInfo &store, const QVariant &key, QByteArray json)
{
    return queue({store, key, std::move(json)});
}

// Takes every write by key, removal and emptying made on this thread. An invalid key empties the
// whole store; a valid key without a text removes one record. Outside a transaction the operation
// gets a level of its own, committed at once, so a lone write is a batch of one.
LocalDb::Written LocalDb::queue(LocalDbWriteOp op)
{
    const bool alone = m_levels.empty();
    if (alone)
        beginLevel();
    Level &level = m_levels.back();
    if (!op.key.isValid())
        m_overlay->clear(op.store.name, m_openBatch, level.undo);
    else
        m_overlay->write(op.store.name, op.key.toString(), op.text, m_openBatch, m_writer->settled(), level.undo);
    level.ops.push_back(std::move(op));
    // Taken before commitLevel moves m_openState away. Inside a transaction each write returns the
    // state of the whole batch, which is not done before the outermost commit.
    Written written(m_openState);
    if (alone)
        commitLevel(0);
    return written;
}

// Answers from what this thread sees, pending writes included: removing a record twice in a row
// gives true, then false, even before the first removal reaches the file.
bool LocalDb::removeKey(const StoreInfo &store, const QVariant &key)
{
    // Deleting what is not there changes nothing: nothing to hand over.
    if (!readText(store, key, m_writer->settled()))
        return false;
    queue({store, key, std::nullopt});
    return true;
}

LocalDb::Written LocalDb::write(std::function<void(Writing &)> work)
{
    // Its batch would be handed over before the open transaction's, which was made first.
    if (!m_levels.empty())
        throw std::logic_error("Work for the writer cannot be handed over inside a transaction");
    auto state = std::make_shared<Written::State>();
    submit(m_nextBatch++, {}, std::move(work), state);
    return Written(state);
}

// Writes of a transaction still open are not covered, as m_last changes only in submit. Before the
// first batch it is null, which counts as done.
LocalDb::Written LocalDb::lastWritten() const
{
    return Written(m_last);
}

// Batches settle in the order of their numbers, so the highest unfinished one stands for all: with
// products last written in batch 4 and stock in batch 7, it waits for 7. With none unfinished the
// state stays null, and the result is done at once.
LocalDbSettled LocalDb::settled(std::initializer_list<StoreInfo> stores) const
{
    std::pair<quint64, std::shared_ptr<Written::State>> newest{0, nullptr};
    for (const StoreInfo &store : stores) {
        const auto it = m_lastTo.find(store.name);
        if (it != m_lastTo.end() && !it->second.second->done && it->second.first > newest.first)
            newest = it->second;
    }
    return LocalDbSettled(Written(newest.second));
}

void LocalDb::checkWritable()
{
    runDirect([](LocalDbConnection &connection) { connection.probeWrite(); });
}

bool LocalDb::takesWritesNow()
{
    bool takes = true;
    runDirect([&takes](LocalDbConnection &connection) {
        const auto busyWait = [&connection](std::optional<qint64> ms) -> std::optional<qint64> {
            QSqlQuery pragma(connection.database());
            if (!pragma.exec(ms ? QStringLiteral("PRAGMA busy_timeout=%1").arg(*ms) : QStringLiteral("PRAGMA busy_timeout"))
                || !pragma.next())
                return std::nullopt;
            const qint64 value = pragma.value(0).toLongLong();
            pragma.finish();
            return value;
        };
        // Put back as it was, or as the connection was made when that cannot be read: a wait
        // left at nothing would fail every write on a lock held for a moment.
        const qint64 wait = busyWait(std::nullopt).value_or(kBusyWaitMs);
        // With a wait of 0 a lock held elsewhere fails the probe at once instead of after up to
        // 5000 ms.
        busyWait(0);
        try {
            connection.probeWrite();
        } catch (const LocalDbError &) {
            takes = false;
        }
        busyWait(wait);
    });
    return takes;
}

void LocalDb::runOnWriteConnection(const std::function<void(QSqlDatabase &)> &task)
{
    runDirect([&task](LocalDbConnection &connection) {
        QSqlDatabase database = connection.database();
        task(database);
    });
}

// The task takes a batch number like a write, so it runs after all that was submitted before.
// waitForWrites then calls deliver, which finds `state` under that number and sets the error
// rethrown here. Because this blocks, tasks may capture the caller's locals by reference.
void LocalDb::runDirect(std::function<void(LocalDbConnection &)> task)
{
    if (!m_levels.empty())
        throw std::logic_error("The writer cannot be used directly inside a transaction");
    const quint64 id = m_nextBatch++;
    auto state = std::make_shared<Written::State>();
    m_unsettled.emplace(id, state);
    m_lastSubmitted = id;
    LocalDbWriter::Job job;
    job.id = id;
    // Asked for its own answer: a failure told before does not decide it.
    job.knownFailure = std::numeric_limits<quint64>::max();
    job.direct = std::move(task);
    m_writer->submit(std::move(job));
    waitForWrites();
    if (state->error)
        std::rethrow_exception(state->error);
}

// Calls deliver itself instead of leaving it to the event loop, so the changes are told before
// this returns. The call the writer posted finds these results already taken.
void LocalDb::waitForWrites()
{
    m_writer->waitFor(m_lastSubmitted);
    deliver();
}

std::vector<LocalDb::RawRecord> LocalDb::findRaw(const StoreInfo &store, const FindOptions &options) const
{
    // Read everything before parsing, so the statement is free again before `where` (which may
    // read the database itself) runs.
    std::vector<std::pair<QVariant, QByteArray>> rows;
    readAll(store, [&](const QVariant &key, QByteArray text) { rows.emplace_back(key, std::move(text)); });
    std::vector<RawRecord> records;
    records.reserve(rows.size());
    for (auto &[key, text] : rows) {
        json::object value = requireObject(Json::parse(text), store.name);
        if (options.where && !options.where(value))
            continue;
        records.push_back({std::move(key), std::move(value)});
    }

    // Descending turns the comparison round, not the list, so equal records keep the store's order
    // either way: a, b, c holding 5, 7, 5 come out as b, a, c.
    if (!options.sortBy.empty()) {
        const std::string_view field = options.sortBy;
        std::stable_sort(records.begin(), records.end(), [&](const RawRecord &a, const RawRecord &b) {
            const int c = compareField(Json::find(a.value, field), Json::find(b.value, field));
            return options.descending ? c > 0 : c < 0;
        });
    }
    if (options.limit && records.size() > *options.limit)
        records.resize(*options.limit);
    return records;
}

void LocalDb::readAll(const StoreInfo &store, const std::function<void(const QVariant &, QByteArray)> &take) const
{
    // One number serves the whole read, so every question to the overlay agrees on which batches
    // are still pending.
    const quint64 settled = m_writer->settled();
    if (!m_overlay->touches(store.name, settled)) {
        m_reader->readAll(store, take);
        return;
    }
    QHash<QString, const LocalDbOverlay::Entry *> pending;
    for (const auto &[key, entry] : m_overlay->entries(store.name, settled))
        pending.insert(key, entry);
    std::vector<std::pair<QVariant, QByteArray>> rows;
    // A pending clear hides all the file's rows, so they are not read; what was written after it
    // is placed below as new.
    if (!m_overlay->cleared(store.name, settled)) {
        m_reader->readAll(store, [&](const QVariant &key, QByteArray text) {
            const auto it = pending.find(key.toString());
            if (it == pending.end()) {
                rows.emplace_back(key, std::move(text));
                return;
            }
            // An entry with a text replaces the row, one without drops it. In a sequenced store a
            // record removed and written again skips the row but stays in `pending`, so it is
            // added at the end.
            const LocalDbOverlay::Entry *entry = *it;
            // A record written again keeps its place, unless it was removed before.
            if (entry->text && (!store.sequenced || entry->keepsPlace)) {
                rows.emplace_back(key, *entry->text);
                pending.erase(it);
            } else if (!entry->text) {
                pending.erase(it);
            }
        });
    }
    // What is left is new to the file: at the end in the order first written, or among the
    // others in the order of keys.
    std::vector<std::pair<QVariant, const LocalDbOverlay::Entry *>> added;
    // An entry without a text that is still here removes a key the file did not give, so there is
    // nothing to leave out.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        if (it.value()->text)
            added.emplace_back(keyOf(store, it.key()), it.value());
    if (store.sequenced) {
        // The hash has no order of its own; the ordinals bring back the order of writing.
        std::sort(added.begin(), added.end(),
                  [](const auto &a, const auto &b) { return a.second->ordinal < b.second->ordinal; });
        for (const auto &[key, entry] : added)
            rows.emplace_back(key, *entry->text);
    } else {
        // Each insertion keeps `rows` sorted for the next search: file keys 3 and 9 with new keys
        // 10 and 5 end as 3, 5, 9, 10.
        for (const auto &[key, entry] : added) {
            const auto at = std::lower_bound(rows.begin(), rows.end(), key, [&](const auto &row, const QVariant &k) {
                return keyBefore(store, row.first, k);
            });
            rows.emplace(at, key, *entry->text);
        }
    }
    for (auto &[key, text] : rows)
        take(key, std::move(text));
}

// Corrects the file's count key by key. Ten rows with one overwritten, one new and one removed
// give 10 + (1-1) + (1-0) + (0-1) = 10. A new key committed after `settled` was read is in the
// file's count and is subtracted again, so it counts once.
qint64 LocalDb::countRows(const StoreInfo &store) const
{
    const quint64 settled = m_writer->settled();
    if (!m_overlay->touches(store.name, settled))
        return m_reader->countRows(store);
    const bool cleared = m_overlay->cleared(store.name, settled);
    qint64 count = 0;
    // The file's count and whether it holds each pending key, as of one moment.
    m_reader->readTogether([&] {
        count = cleared ? 0 : m_reader->countRows(store);
        for (const auto &[key, entry] : m_overlay->entries(store.name, settled)) {
            const bool inFile = !cleared && m_reader->readText(store, keyOf(store, key)).has_value();
            count += (entry->text ? 1 : 0) - (inFile ? 1 : 0);
        }
    });
    return count;
}

// If queuing throws, the transaction rolls back and the generation stays as it was. Within an open
// transaction the emptying joins that one.
LocalDb::Written LocalDb::clear()
{
    Transaction tx(*this);
    for (const StoreInfo &store : clearedStores())
        queue({store, QVariant(), std::nullopt});
    // Before the commit is told: whatever the listeners start belongs to the new generation.
    ++m_generation;
    return tx.commit();
}

json::object LocalDb::requireObject(json::value value, const char *store)
{
    if (!value.is_object())
        throw LocalDbTypeError(std::string("A record of \"") + store + "\" is not a map");
    return std::move(value.get_object());
}

void LocalDb::wrongMetaType(const QString &key, const char *expected)
{
    throw LocalDbTypeError("The meta entry \"" + key.toStdString() + "\" is not " + expected);
}

void LocalDb::tell(const QString &store, const std::optional<QSet<QString>> &keys)
{
    // A list is never longer than kMostListedKeys: the writer stops keeping it past that.
    if (keys)
        Q_EMIT recordsChanged(store, QStringList(keys->begin(), keys->end()));
    Q_EMIT storeChanged(store);
}

// Only the outermost level takes a number and a state; nested levels share them, since all their
// writes leave in one batch.
void LocalDb::beginLevel()
{
    if (m_levels.empty()) {
        m_openBatch = m_nextBatch++;
        m_openState = std::make_shared<Written::State>();
    }
    m_levels.emplace_back();
}

// An inner commit only appends its operations and undo steps to the level around it, keeping the
// order of writing. Nothing reaches the writer before the outermost commit.
LocalDb::Written LocalDb::commitLevel(std::size_t level)
{
    Q_ASSERT(level + 1 == m_levels.size());
    // Taken off the stack before anyone is told: a callback may write again and must not find this
    // level open.
    Level done = std::move(m_levels.back());
    m_levels.pop_back();
    const Written written(m_openState);
    if (!m_levels.empty()) {
        Level &outer = m_levels.back();
        std::move(done.ops.begin(), done.ops.end(), std::back_inserter(outer.ops));
        std::move(done.undo.begin(), done.undo.end(), std::back_inserter(outer.undo));
        return written;
    }
    std::shared_ptr<Written::State> state = std::move(m_openState);
    // A transaction that wrote nothing succeeds here; its number is skipped and never reaches the
    // writer.
    if (done.ops.empty())
        Written::finish(state, nullptr);
    else
        submit(m_openBatch, std::move(done.ops), {}, state);
    return written;
}

// The writer has not seen these writes, so only the overlay is put back. After an inner rollback
// the batch is still open, and only the outermost one finishes the state, with an error. Callbacks
// told from here must not throw, as noexcept would end the program.
void LocalDb::rollbackLevel(std::size_t level) noexcept
{
    Q_ASSERT(level + 1 == m_levels.size());
    Level undone = std::move(m_levels.back());
    m_levels.pop_back();
    m_overlay->undo(undone.undo);
    if (m_levels.empty()) {
        std::shared_ptr<Written::State> state = std::move(m_openState);
        Written::finish(state, std::make_exception_ptr(LocalDbError("The writes were rolled back")));
    }
}

void LocalDb::submit(quint64 id, std::vector<LocalDbWriteOp> ops, std::function<void(Writing &)> work,
                     const std::shared_ptr<Written::State> &state)
{
    // Filled before `ops` is moved into the job. The map's key is a view of the store's name, not
    // a copy, so the name must outlive this object.
    for (const LocalDbWriteOp &op : ops)
        m_lastTo[op.store.name] = {id, state};
    m_unsettled.emplace(id, state);
    m_last = state;
    m_lastSubmitted = id;
    m_writer->submit({id, m_knownFailure, std::move(ops), std::move(work), {}});
    // Written at once: told at once, as the writes made on this thread always were.
    if (m_writer->isInline())
        deliver();
}

void LocalDb::deliver()
{
    // One at a time: a listener told of one batch may wait for the next (waitForWrites), which
    // then takes it in before this loop goes on.
    while (std::optional<LocalDbWriter::Result> result = m_writer->take()) {
        std::shared_ptr<Written::State> state;
        // Moved out of the map before anyone is told, because a listener may write or wait and so
        // change the map.
        if (const auto it = m_unsettled.find(result->id); it != m_unsettled.end()) {
            state = std::move(it->second);
            m_unsettled.erase(it);
        }
        // Failed batches are pruned too, which is what turns reads back to the file's own records.
        m_overlay->prune(result->id);
        if (result->error) {
            m_knownFailure = std::max(m_knownFailure, result->id);
        } else {
            for (const auto &[store, keys] : result->changes)
                tell(store, keys);
        }
        // Last, so that whoever awaited the write resumes after the listeners have heard of the
        // change.
        if (state)
            Written::finish(state, result->error);
    }
}

// The size read before beginLevel is the index of the new level, 0 for the outermost. Commit and
// rollback expect it to be the innermost, so nested transactions must end in reverse order.
LocalDb::Transaction::Transaction(LocalDb &db)
    : m_db(db), m_level(db.m_levels.size())
{
    m_db.beginLevel();
}

LocalDb::Transaction::~Transaction()
{
    if (m_open)
        m_db.rollbackLevel(m_level);
}

LocalDb::Written LocalDb::Transaction::commit()
{
    Q_ASSERT(m_open);
    if (!m_open)
        return {};
    // Cleared first, because commitLevel takes the level off the stack and the destructor must not
    // roll back another one in its place.
    m_open = false;
    return m_db.commitLevel(m_level);
}

void LocalDb::Writing::putRow(const RowStore &store, const json::object &row)
{
    put(store, rowKey(row), row);
}

// Goes straight to the write connection, without the overlay, so this thread's own reads do not
// see it before the commit.
void LocalDb::Writing::writeValue(const StoreInfo &store, const QVariant &key, const json::value &value)
{
    m_connection.writeText(store, key, QString::fromUtf8(Json::write(value)));
}

bool LocalDb::Writing::removeKey(const StoreInfo &store, const QVariant &key)
{
    return m_connection.removeKey(store, key);
}

// SQLite's plain BEGIN fixes the state seen at the first read, not here; all later reads then
// share it. On failure the local handle ends with the block, before its connection is removed.
LocalDbSnapshot::LocalDbSnapshot(const QString &filePath)
{
    const QString name = LocalDbSql::connectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
        db.setDatabaseName(filePath);
        // Read-only: a snapshot can never take the write lock from the till.
        db.setConnectOptions(QLatin1String(kConnectOptions) + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        if (!db.open())
            failure = LocalDbSql::errorText(db.lastError());
        else if (!db.transaction())
            failure = LocalDbSql::errorText(db.lastError());
        if (failure.isEmpty()) {
            m_db = db;
            return;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    throw LocalDbError("Cannot read the local database " + filePath.toStdString() + ": " + failure.toStdString());
}

LocalDbSnapshot::~LocalDbSnapshot()
{
    // Kept now, since the name cannot be asked for once m_db is replaced by an empty handle, which
    // has to happen before removeDatabase.
    const QString name = m_db.connectionName();
    // Only reads happened: ending the transaction either way lets checkpoints pass it again.
    m_db.rollback();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// Runs the statement once per key, so answers match `keys` by position, repeats included: keys 5,
// 9, 5 with no record 9 give a text, none, and the text again.
std::vector<std::optional<QByteArray>> LocalDbSnapshot::readKeys(const StoreInfo &store, const QVariantList &keys) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // As a blob the value arrives as its stored bytes, without a conversion to QString and back.
    if (!query.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM %1 WHERE key = ?").arg(LocalDbSql::table(store))))
        throw LocalDbError(LocalDbSql::errorText(query.lastError()).toStdString());
    std::vector<std::optional<QByteArray>> texts;
    texts.reserve(std::size_t(keys.size()));
    for (const QVariant &key : keys) {
        query.bindValue(0, key);
        if (!query.exec())
            throw LocalDbError(LocalDbSql::errorText(query.lastError()).toStdString());
        if (query.next())
            texts.emplace_back(query.value(0).toByteArray());
        else
            texts.emplace_back(std::nullopt);
        // A failed step makes next answer false just as a missing record does, so the error is
        // checked before the answer counts.
        LocalDbSql::throwIfFailed(query);
        query.finish();
    }
    return texts;
}

void LocalDbSnapshot::readAll(const StoreInfo &store,
                              const std::function<void(const QVariant &, QByteArray)> &take) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(LocalDbSql::findAllSql(store)))
        throw LocalDbError(LocalDbSql::errorText(query.lastError()).toStdString());
    // Rows are handed over while the statement is still open. The loop also ends on a failed step,
    // hence the check after it; by then `take` has already had the rows before the failure.
    while (query.next())
        take(query.value(0), query.value(1).toByteArray());
    LocalDbSql::throwIfFailed(query);
}
