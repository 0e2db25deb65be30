#include "core/storage/local_db_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>

#include <array>
#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcDbConnection, "tavlino.storage")

constexpr int kSchemaVersion = 1;
// Written and rolled back at once by probeWrite; never committed.
constexpr auto kWriteProbeKey = "write_probe";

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

QString createSql(const StoreInfo &store)
{
    const QString t = LocalDbSql::table(store);
    if (store.sequenced)
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "key TEXT NOT NULL UNIQUE, value TEXT NOT NULL)")
            .arg(t);
    if (store.keyKind == StoreKeyKind::Integer)
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key INTEGER PRIMARY KEY, value TEXT NOT NULL)").arg(t);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
                          "WITHOUT ROWID")
        .arg(t);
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

} // namespace

namespace LocalDbSql {

QString connectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("tavlino-local-db-%1").arg(next++);
}

QString errorText(const QSqlError &error)
{
    return error.text().isEmpty() ? QStringLiteral("unknown database error") : error.text();
}

LocalDbError errorOf(const QSqlError &error, const QString &folder, const std::string &context)
{
    return LocalDbError(context + errorText(error).toStdString(), kindOf(error), folder);
}

void throwIfFailed(const QSqlQuery &query, const QString &folder)
{
    if (query.lastError().isValid())
        throw errorOf(query.lastError(), folder);
}

QString table(const StoreInfo &store)
{
    return QLatin1Char('"') + QLatin1String(store.name) + QLatin1Char('"');
}

// Values are read as the stored UTF-8 bytes: read as text they would go through UTF-16 and
// back before parsing, which is most of the cost of reading a large store.
QString findAllSql(const StoreInfo &store)
{
    return QStringLiteral("SELECT key, CAST(value AS BLOB) FROM %1 ORDER BY %2")
        .arg(table(store), store.sequenced ? QStringLiteral("seq") : QStringLiteral("key"));
}

} // namespace LocalDbSql

LocalDbConnection::LocalDbConnection(QSqlDatabase db)
    : m_db(std::move(db))
{
}

LocalDbConnection::~LocalDbConnection()
{
    if (m_open)
        rollback();
    // Statements and the handle must be gone before the connection can be removed.
    m_statements.clear();
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QString LocalDbConnection::filePath() const
{
    return m_db.databaseName();
}

QString LocalDbConnection::folder() const
{
    return QDir::toNativeSeparators(QFileInfo(filePath()).absolutePath());
}

QSqlQuery &LocalDbConnection::statement(Sql sql, const StoreInfo &store) const
{
    const auto key = std::make_pair(sql, std::string_view(store.name));
    auto it = m_statements.find(key);
    if (it != m_statements.end())
        return it->second;

    const QString t = LocalDbSql::table(store);
    QString text;
    switch (sql) {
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
    case Sql::FindAll: text = LocalDbSql::findAllSql(store); break;
    case Sql::Count: text = QStringLiteral("SELECT COUNT(*) FROM %1").arg(t); break;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(text))
        fail(query.lastError());
    return m_statements.emplace(key, query).first->second;
}

void LocalDbConnection::execute(QSqlQuery &query) const
{
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(error);
    }
}

void LocalDbConnection::executeOnce(const QString &sql) const
{
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        fail(query.lastError());
}

void LocalDbConnection::fail(const QSqlError &error) const
{
    throw LocalDbSql::errorOf(error, folder());
}

std::optional<QByteArray> LocalDbConnection::readText(const StoreInfo &store, const QVariant &key) const
{
    QSqlQuery &query = statement(Sql::Get, store);
    query.bindValue(0, key);
    execute(query);
    Finish finish(query);
    if (!query.next()) {
        LocalDbSql::throwIfFailed(query, folder());
        return std::nullopt;
    }
    return query.value(0).toByteArray();
}

void LocalDbConnection::readAll(const StoreInfo &store,
                                const std::function<void(const QVariant &, QByteArray)> &take) const
{
    QSqlQuery &query = statement(Sql::FindAll, store);
    execute(query);
    Finish finish(query);
    while (query.next())
        take(query.value(0), query.value(1).toByteArray());
    LocalDbSql::throwIfFailed(query, folder());
}

qint64 LocalDbConnection::countRows(const StoreInfo &store) const
{
    QSqlQuery &query = statement(Sql::Count, store);
    execute(query);
    Finish finish(query);
    if (!query.next())
        LocalDbSql::throwIfFailed(query, folder());
    return query.value(0).toLongLong();
}

void LocalDbConnection::writeText(const StoreInfo &store, const QVariant &key, const QString &json)
{
    QSqlQuery &query = statement(Sql::Put, store);
    query.bindValue(0, key);
    query.bindValue(1, json);
    execute(query);
    // The statement is kept for the next write; a large value must not stay bound to it.
    query.bindValue(1, QVariant());
    changed(store.name, &key);
}

bool LocalDbConnection::removeKey(const StoreInfo &store, const QVariant &key)
{
    QSqlQuery &query = statement(Sql::Remove, store);
    query.bindValue(0, key);
    execute(query);
    const bool removed = query.numRowsAffected() > 0;
    if (removed)
        changed(store.name, &key);
    return removed;
}

bool LocalDbConnection::removeAll(const StoreInfo &store)
{
    QSqlQuery &query = statement(Sql::RemoveAll, store);
    execute(query);
    const bool removed = query.numRowsAffected() > 0;
    if (removed)
        changed(store.name, nullptr);
    return removed;
}

void LocalDbConnection::readTogether(const std::function<void()> &reads) const
{
    executeOnce(QStringLiteral("BEGIN"));
    try {
        reads();
    } catch (...) {
        try {
            executeOnce(QStringLiteral("ROLLBACK"));
        } catch (const std::exception &e) {
            qCWarning(lcDbConnection) << "end of reads:" << e.what();
        }
        throw;
    }
    executeOnce(QStringLiteral("COMMIT"));
}

void LocalDbConnection::begin()
{
    Q_ASSERT(!m_open);
    // IMMEDIATE takes the write lock up front, so a transaction never fails half way through
    // for want of it.
    executeOnce(QStringLiteral("BEGIN IMMEDIATE"));
    m_open.emplace();
}

LocalDbChanges LocalDbConnection::commit()
{
    Q_ASSERT(m_open);
    executeOnce(QStringLiteral("COMMIT"));
    LocalDbChanges changes = std::move(*m_open);
    m_open.reset();
    return changes;
}

void LocalDbConnection::rollback() noexcept
{
    m_open.reset();
    try {
        executeOnce(QStringLiteral("ROLLBACK"));
    } catch (const std::exception &e) {
        // SQLite may already have rolled back on its own (a failed commit, a full disk).
        qCWarning(lcDbConnection) << "rollback:" << e.what();
    }
}

void LocalDbConnection::createStores()
{
    begin();
    try {
        for (const StoreInfo &store : LocalDb::clearedStores())
            executeOnce(createSql(store));
        executeOnce(createSql(LocalDb::doubts.info()));
        // Set only when it differs: the same number written again would still be a change to
        // commit and sync to disk, on every start.
        QSqlQuery version(m_db);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
            fail(version.lastError());
        const bool current = version.value(0).toInt() == kSchemaVersion;
        version.finish();
        if (!current)
            executeOnce(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

void LocalDbConnection::probeWrite()
{
    begin();
    try {
        QSqlQuery &query = statement(Sql::Put, LocalDb::meta.info());
        query.bindValue(0, QLatin1String(kWriteProbeKey));
        query.bindValue(1, QStringLiteral("null"));
        execute(query);
    } catch (...) {
        rollback();
        throw;
    }
    rollback();
}

// Inside a transaction every change is gathered for the commit to tell.
void LocalDbConnection::changed(const char *store, const QVariant *key)
{
    if (!m_open)
        return;
    // A write in a large transaction costs one look-up here once its keys stop being listed.
    auto entry = m_open->find(QLatin1String(store));
    if (entry == m_open->end())
        entry = m_open->emplace(QLatin1String(store), QSet<QString>()).first;
    if (!entry->second)
        return;
    if (!key || entry->second->size() >= LocalDb::kMostListedKeys)
        entry->second.reset();
    else
        entry->second->insert(key->toString());
}
