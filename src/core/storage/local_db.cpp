#include "core/storage/local_db.h"
#include "core/storage/local_db_prepare.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcLocalDb, "tavlino.storage")

constexpr auto kFileName = "tavlino.db";
constexpr auto kDriver = "QSQLITE";
// A second connection to the same file (a test, a tool) may hold the write lock briefly.
constexpr qint64 kBusyWaitMs = 5000;
constexpr int kSchemaVersion = 1;
// Written and rolled back at once by checkWritable; never committed.
constexpr auto kWriteProbeKey = "write_probe";

QString connectOptions()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs);
}

// Emptied in this order by clear: the reference stores in pull order, then the rest, meta last.
constexpr std::array<StoreInfo, 13> kClearedStores{
    LocalDb::categories.info(), LocalDb::brands.info(),   LocalDb::units.info(),
    LocalDb::branches.info(),   LocalDb::warehouses.info(), LocalDb::accounts.info(),
    LocalDb::products.info(),   LocalDb::contacts.info(),  LocalDb::employees.info(),
    LocalDb::stock.info(),      LocalDb::outbox.info(),    LocalDb::offlineInvoices.info(),
    LocalDb::meta.info()};

QString connectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("tavlino-local-db-%1").arg(next++);
}

QString errorText(const QSqlError &error)
{
    return error.text().isEmpty() ? QStringLiteral("unknown database error") : error.text();
}

// SQLite's own result codes, which the driver hands on as the native code (an extended code
// keeps its primary one in the low byte).
constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;

LocalDbError::Kind kindOf(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return LocalDbError::Kind::other;
    switch (code) {
    case kSqlitePerm:
    case kSqliteReadOnly:
    // In a folder that exists, a file that cannot be opened or made is one that may not be.
    case kSqliteCantOpen: return LocalDbError::Kind::readOnly;
    case kSqliteFull: return LocalDbError::Kind::full;
    case kSqliteBusy:
    case kSqliteLocked: return LocalDbError::Kind::locked;
    default: return LocalDbError::Kind::other;
    }
}

LocalDbError errorOf(const QSqlError &error, const QString &folder, const std::string &context = {})
{
    return LocalDbError(context + errorText(error).toStdString(), kindOf(error), folder);
}

// Store names are fixed in code, never outside input; quoting keeps them plain identifiers.
QString table(const StoreInfo &store)
{
    return QLatin1Char('"') + QLatin1String(store.name) + QLatin1Char('"');
}

QString createSql(const StoreInfo &store)
{
    if (store.sequenced)
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "key TEXT NOT NULL UNIQUE, value TEXT NOT NULL)")
            .arg(table(store));
    if (store.keyKind == StoreKeyKind::Integer)
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key INTEGER PRIMARY KEY, value TEXT NOT NULL)")
            .arg(table(store));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
                          "WITHOUT ROWID")
        .arg(table(store));
}

QString ownOrder(const StoreInfo &store)
{
    return store.sequenced ? QStringLiteral("seq") : QStringLiteral("key");
}

// Every record in the store's own order. Values are read as the stored UTF-8 bytes: read as
// text they would go through UTF-16 and back before parsing, which is most of the cost of
// reading a large store.
QString findAllSql(const StoreInfo &store)
{
    return QStringLiteral("SELECT key, CAST(value AS BLOB) FROM %1 ORDER BY %2").arg(table(store), ownOrder(store));
}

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

// Resets a cached statement however its reading ends: one left stepping would keep a read
// transaction open and hold back WAL checkpoints.
class Finish
{
public:
    explicit Finish(QSqlQuery &query) : m_query(query) {}
    ~Finish() { m_query.finish(); }
    Finish(const Finish &) = delete;
    Finish &operator=(const Finish &) = delete;

private:
    QSqlQuery &m_query;
};

void throwIfFailed(const QSqlQuery &query, const QString &folder = {})
{
    if (query.lastError().isValid())
        throw errorOf(query.lastError(), folder);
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

    const QString name = connectionName();
    std::optional<QSqlError> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
        db.setDatabaseName(QDir(dir).filePath(QLatin1String(kFileName)));
        db.setConnectOptions(connectOptions());
        if (db.open()) {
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
    throw errorOf(*failure, QDir::toNativeSeparators(QDir(dir).absolutePath()),
                  "Cannot open the local database in " + dir.toStdString() + ": ");
}

std::unique_ptr<LocalDb> LocalDb::open(const QString &folder)
{
    std::unique_ptr<LocalDb> db(new LocalDb(openLocalDatabase(folder)));
    db->createStores();
    // A file or folder made read-only after the file was made still opens and reads; said
    // now, the user learns it before a sale, a sign-in or a draft fails on it.
    db->checkWritable();
    return db;
}

LocalDb::LocalDb(QSqlDatabase db)
    : m_db(std::move(db))
{
}

LocalDb::~LocalDb()
{
    // Statements and the handle must be gone before the connection can be removed.
    m_statements.clear();
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

std::future<void> prepareLocalDatabase(const QString &folder)
{
    return std::async(std::launch::async, [folder] {
        // The connection and its driver belong to this thread and close with it.
        LocalDb::open(folder);
    });
}

void LocalDb::createStores()
{
    Transaction tx(*this);
    for (const StoreInfo &store : kClearedStores)
        executeOnce(createSql(store));
    executeOnce(createSql(doubts.info()));
    // Set only when it differs: the same number written again would still be a change to commit
    // and sync to disk, on every start.
    QSqlQuery version(m_db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        fail(version.lastError());
    const bool current = version.value(0).toInt() == kSchemaVersion;
    version.finish();
    if (!current)
        executeOnce(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    tx.commit();
}

QSqlQuery &LocalDb::statement(Sql sql, const StoreInfo &store) const
{
    const auto key = std::make_pair(sql, std::string_view(store.name));
    auto it = m_statements.find(key);
    if (it != m_statements.end())
        return it->second;

    const QString t = table(store);
    QString text;
    switch (sql) {
    // Values are read as the stored UTF-8 bytes: read as text they would go through UTF-16 and
    // back before parsing, which is most of the cost of reading a large store.
    case Sql::Get: text = QStringLiteral("SELECT CAST(value AS BLOB) FROM %1 WHERE key = ?").arg(t); break;
    case Sql::Put:
        // An upsert rather than a replace: a replace deletes the row first, which would give an
        // outbox record written back after a rejection a new place at the end of the queue.
        text = QStringLiteral("INSERT INTO %1 (key, value) VALUES (?, ?) "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
                   .arg(t);
        break;
    case Sql::Remove: text = QStringLiteral("DELETE FROM %1 WHERE key = ?").arg(t); break;
    case Sql::RemoveAll: text = QStringLiteral("DELETE FROM %1").arg(t); break;
    case Sql::FindAll: text = findAllSql(store); break;
    case Sql::Count: text = QStringLiteral("SELECT COUNT(*) FROM %1").arg(t); break;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(text))
        fail(query.lastError());
    return m_statements.emplace(key, query).first->second;
}

void LocalDb::execute(QSqlQuery &query) const
{
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(error);
    }
}

void LocalDb::executeOnce(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        fail(query.lastError());
}

void LocalDb::fail(const QSqlError &error) const
{
    throw errorOf(error, folder());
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

void LocalDb::putRow(const RowStore &store, const json::object &row)
{
    put(store, rowKey(row), row);
}

void LocalDb::setMeta(const QString &key, const json::value &value)
{
    put(meta, key, value);
}

void LocalDb::setMetaText(const QString &key, std::string_view json)
{
    writeText(meta.info(), key, QString::fromUtf8(json.data(), qsizetype(json.size())));
}

QString LocalDb::filePath() const
{
    return m_db.databaseName();
}

QString LocalDb::folder() const
{
    return QDir::toNativeSeparators(QFileInfo(filePath()).absolutePath());
}

void LocalDb::checkWritable()
{
    // Not through writeValue: a probe is no change anyone is told of.
    Transaction probe(*this);
    QSqlQuery &query = statement(Sql::Put, meta.info());
    query.bindValue(0, QLatin1String(kWriteProbeKey));
    query.bindValue(1, QStringLiteral("null"));
    execute(query);
    // Left open on purpose: the destructor rolls the probe back.
}

bool LocalDb::takesWritesNow()
{
    // Every write waits for a lock a while before it gives up; asked this way each time, the
    // window would stall that long on every question.
    const auto busyWait = [this](std::optional<qint64> ms) -> std::optional<qint64> {
        QSqlQuery pragma(m_db);
        if (!pragma.exec(ms ? QStringLiteral("PRAGMA busy_timeout=%1").arg(*ms) : QStringLiteral("PRAGMA busy_timeout"))
            || !pragma.next())
            return std::nullopt;
        const qint64 value = pragma.value(0).toLongLong();
        pragma.finish();
        return value;
    };
    // Put back as it was, or as the connection was made when that cannot be read: a wait left
    // at nothing would fail every write on a lock held for a moment.
    const qint64 wait = busyWait(std::nullopt).value_or(kBusyWaitMs);
    busyWait(0);
    bool takes = true;
    try {
        checkWritable();
    } catch (const LocalDbError &) {
        takes = false;
    }
    busyWait(wait);
    return takes;
}

std::optional<json::value> LocalDb::readValue(const StoreInfo &store, const QVariant &key) const
{
    QSqlQuery &query = statement(Sql::Get, store);
    query.bindValue(0, key);
    execute(query);
    Finish finish(query);
    if (!query.next()) {
        throwIfFailed(query, folder());
        return std::nullopt;
    }
    return Json::parse(query.value(0).toByteArray());
}

void LocalDb::writeValue(const StoreInfo &store, const QVariant &key, const json::value &value)
{
    writeText(store, key, QString::fromUtf8(Json::write(value)));
}

void LocalDb::writeText(const StoreInfo &store, const QVariant &key, QString json)
{
    QSqlQuery &query = statement(Sql::Put, store);
    query.bindValue(0, key);
    query.bindValue(1, std::move(json));
    execute(query);
    // The statement is kept for the next write; a large value must not stay bound to it.
    query.bindValue(1, QVariant());
    changed(store.name, &key);
}

bool LocalDb::removeKey(const StoreInfo &store, const QVariant &key)
{
    QSqlQuery &query = statement(Sql::Remove, store);
    query.bindValue(0, key);
    execute(query);
    const bool removed = query.numRowsAffected() > 0;
    if (removed)
        changed(store.name, &key);
    return removed;
}

bool LocalDb::removeAll(const StoreInfo &store)
{
    QSqlQuery &query = statement(Sql::RemoveAll, store);
    execute(query);
    const bool removed = query.numRowsAffected() > 0;
    if (removed)
        changed(store.name, nullptr);
    return removed;
}

void LocalDb::readAll(const StoreInfo &store, const std::function<void(const QVariant &, QByteArray)> &take) const
{
    QSqlQuery &query = statement(Sql::FindAll, store);
    execute(query);
    Finish finish(query);
    while (query.next())
        take(query.value(0), query.value(1).toByteArray());
    throwIfFailed(query, folder());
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

qint64 LocalDb::countRows(const StoreInfo &store) const
{
    QSqlQuery &query = statement(Sql::Count, store);
    execute(query);
    Finish finish(query);
    if (!query.next())
        throwIfFailed(query, folder());
    return query.value(0).toLongLong();
}

void LocalDb::clear()
{
    Transaction tx(*this);
    for (const StoreInfo &store : kClearedStores) {
        Transaction step(*this);
        removeAll(store);
        step.commit();
    }
    // Before the commit tells the listeners: whatever they start belongs to the new generation.
    ++m_generation;
    tx.commit();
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

// Changes made outside a transaction are committed by their own statement and told at once;
// inside one they wait for the outer commit.
void LocalDb::changed(const char *store, const QVariant *key)
{
    const QString name = QLatin1String(store);
    if (m_levels.empty()) {
        std::optional<QSet<QString>> keys;
        if (key)
            keys.emplace().insert(key->toString());
        tell(name, keys);
        return;
    }
    // A write in a large transaction costs one look-up here once its keys stop being listed.
    Changes &changes = m_levels.back();
    auto entry = changes.find(name);
    if (entry == changes.end())
        entry = changes.emplace(name, QSet<QString>()).first;
    if (!entry->second)
        return;
    if (!key || entry->second->size() >= kMostListedKeys)
        entry->second.reset();
    else
        entry->second->insert(key->toString());
}

void LocalDb::addChange(Changes &changes, const QString &store, const std::optional<QSet<QString>> &keys)
{
    const auto [entry, added] = changes.try_emplace(store, keys);
    if (added || !entry->second)
        return;
    if (!keys)
        entry->second.reset();
    else if (entry->second->unite(*keys).size() > kMostListedKeys)
        entry->second.reset();
}

void LocalDb::tell(const QString &store, const std::optional<QSet<QString>> &keys)
{
    // A list is never longer than kMostListedKeys: changed() and addChange() stop keeping it past that.
    if (keys)
        Q_EMIT recordsChanged(store, QStringList(keys->begin(), keys->end()));
    Q_EMIT storeChanged(store);
}

void LocalDb::beginLevel()
{
    const std::size_t level = m_levels.size();
    // IMMEDIATE takes the write lock up front, so a transaction never fails half way through
    // for want of it.
    executeOnce(level == 0 ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT level%1").arg(level));
    m_levels.emplace_back();
}

void LocalDb::commitLevel(std::size_t level)
{
    Q_ASSERT(level + 1 == m_levels.size());
    executeOnce(level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE level%1").arg(level));
    Changes changes = std::move(m_levels.back());
    m_levels.pop_back();
    if (!m_levels.empty()) {
        for (const auto &[store, keys] : changes)
            addChange(m_levels.back(), store, keys);
        return;
    }
    // In the order of the stores' names.
    for (const auto &[store, keys] : changes)
        tell(store, keys);
}

void LocalDb::rollbackLevel(std::size_t level) noexcept
{
    Q_ASSERT(level + 1 == m_levels.size());
    m_levels.pop_back();
    try {
        if (level == 0) {
            executeOnce(QStringLiteral("ROLLBACK"));
        } else {
            executeOnce(QStringLiteral("ROLLBACK TO level%1").arg(level));
            executeOnce(QStringLiteral("RELEASE level%1").arg(level));
        }
    } catch (const std::exception &e) {
        // SQLite may already have rolled back on its own (a failed commit, a full disk).
        qCWarning(lcLocalDb) << "rollback:" << e.what();
    }
}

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

void LocalDb::Transaction::commit()
{
    Q_ASSERT(m_open);
    if (!m_open)
        return;
    m_db.commitLevel(m_level);
    m_open = false;
}

LocalDbSnapshot::LocalDbSnapshot(const QString &filePath)
{
    const QString name = connectionName();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
        db.setDatabaseName(filePath);
        // Read-only: a snapshot can never take the write lock from the till.
        db.setConnectOptions(connectOptions() + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        if (!db.open())
            failure = errorText(db.lastError());
        else if (!db.transaction())
            failure = errorText(db.lastError());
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
    const QString name = m_db.connectionName();
    // Only reads happened: ending the transaction either way lets checkpoints pass it again.
    m_db.rollback();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

std::vector<std::optional<QByteArray>> LocalDbSnapshot::readKeys(const StoreInfo &store, const QVariantList &keys) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM %1 WHERE key = ?").arg(table(store))))
        throw LocalDbError(errorText(query.lastError()).toStdString());
    std::vector<std::optional<QByteArray>> texts;
    texts.reserve(std::size_t(keys.size()));
    for (const QVariant &key : keys) {
        query.bindValue(0, key);
        if (!query.exec())
            throw LocalDbError(errorText(query.lastError()).toStdString());
        if (query.next())
            texts.emplace_back(query.value(0).toByteArray());
        else
            texts.emplace_back(std::nullopt);
        throwIfFailed(query);
        query.finish();
    }
    return texts;
}

void LocalDbSnapshot::readAll(const StoreInfo &store,
                              const std::function<void(const QVariant &, QByteArray)> &take) const
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(findAllSql(store)))
        throw LocalDbError(errorText(query.lastError()).toStdString());
    while (query.next())
        take(query.value(0), query.value(1).toByteArray());
    throwIfFailed(query);
}
