#pragma once

#include "core/storage/local_db.h"

#include <QByteArray>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <string_view>

class QSqlError;

// The SQL both kinds of connection share.
namespace LocalDbSql {
QString connectionName();
QString errorText(const QSqlError &error);
LocalDbError errorOf(const QSqlError &error, const QString &folder, const std::string &context = {});
void throwIfFailed(const QSqlQuery &query, const QString &folder = {});
// Store names are fixed in code, never outside input; quoting keeps them plain identifiers.
QString table(const StoreInfo &store);
// Every record in the store's own order, values as their stored UTF-8 bytes.
QString findAllSql(const StoreInfo &store);
} // namespace LocalDbSql

// What one transaction changed: each store with the keys written or removed, or none when the
// keys are not known (the store emptied at once, or more than LocalDb::kMostListedKeys).
using LocalDbChanges = std::map<QString, std::optional<QSet<QString>>>;

// One SQLite connection to the device's file, with its prepared statements. Used on the thread
// that opened it only: the window's thread reads through one, the writer writes through another.
class LocalDbConnection final
{
public:
    explicit LocalDbConnection(QSqlDatabase db);
    ~LocalDbConnection();
    LocalDbConnection(const LocalDbConnection &) = delete;
    LocalDbConnection &operator=(const LocalDbConnection &) = delete;

    QString filePath() const;
    QString folder() const;
    QSqlDatabase database() const { return m_db; }

    // Reads. Throw LocalDbError.
    std::optional<QByteArray> readText(const StoreInfo &store, const QVariant &key) const;
    void readAll(const StoreInfo &store, const std::function<void(const QVariant &, QByteArray)> &take) const;
    qint64 countRows(const StoreInfo &store) const;

    // Writes, inside begin() and commit(). Throw LocalDbError.
    void writeText(const StoreInfo &store, const QVariant &key, const QString &json);
    bool removeKey(const StoreInfo &store, const QVariant &key);
    bool removeAll(const StoreInfo &store);

    // Runs `reads` in one read transaction: they all see the file as it stood at one moment.
    void readTogether(const std::function<void()> &reads) const;

    void begin();
    // What the transaction changed, for the listeners.
    LocalDbChanges commit();
    void rollback() noexcept;

    // Makes every store that is missing; a transaction of its own.
    void createStores();
    // Throws LocalDbError (kind readOnly, full or locked) when a write would fail now. The
    // probe is rolled back: nothing is stored and nothing is synced to the disk.
    void probeWrite();

private:
    enum class Sql { Get, Put, Remove, RemoveAll, FindAll, Count };
    QSqlQuery &statement(Sql sql, const StoreInfo &store) const;
    void execute(QSqlQuery &query) const;
    void executeOnce(const QString &sql) const;
    [[noreturn]] void fail(const QSqlError &error) const;
    // `key` is none when the change touched the store as a whole.
    void changed(const char *store, const QVariant *key);

    QSqlDatabase m_db;
    // Prepared once per statement and store; the hot paths (a page of puts, reads by id) then
    // only bind and step.
    mutable std::map<std::pair<Sql, std::string_view>, QSqlQuery> m_statements;
    std::optional<LocalDbChanges> m_open;
};
