#pragma once

#include "core/utils/json.h"

#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class QSqlError;

// A failure of the local database: the file could not be opened or a statement failed. The text
// is the driver's own, so whoever shows it can say what went wrong; the kind says what the user
// can do about it, and the folder where.
class LocalDbError : public std::runtime_error
{
public:
    enum class Kind {
        other,
        readOnly, // the file or its folder cannot be written
        full,     // the disk holding it is full
        locked,   // another program holds the database
    };

    explicit LocalDbError(const std::string &what, Kind kind = Kind::other, QString folder = {})
        : std::runtime_error(what), m_kind(kind), m_folder(std::move(folder))
    {
    }

    Kind kind() const { return m_kind; }
    // The folder of the database file; empty when the failure did not come from the file.
    const QString &folder() const { return m_folder; }

private:
    Kind m_kind;
    QString m_folder;
};

// A stored value read as a type it does not hold (a meta entry written by an older build, say).
class LocalDbTypeError : public LocalDbError
{
public:
    using LocalDbError::LocalDbError;
};

enum class StoreKeyKind { Integer, Text };

// The untyped description of a store, for code that walks every store.
struct StoreInfo
{
    const char *name;
    StoreKeyKind keyKind;
    bool sequenced;
};

// A store and the C++ types of its keys and values, so that a text key can never reach a store
// keyed by server ids (or the other way round) without the compiler noticing.
template<typename Key, typename Value = json::object>
struct Store
{
    static_assert(std::is_same_v<Key, qint64> || std::is_same_v<Key, QString>);
    static_assert(std::is_same_v<Value, json::object> || std::is_same_v<Value, json::value>);
    static constexpr StoreKeyKind keyKind =
        std::is_same_v<Key, qint64> ? StoreKeyKind::Integer : StoreKeyKind::Text;

    const char *name;
    // Remembers the order in which keys were first written and lists them in that order.
    bool sequenced = false;

    constexpr StoreInfo info() const { return {name, keyKind, sequenced}; }
};

template<typename Key>
struct StoredRecord
{
    Key key;
    json::object value;
};

// A record as stored: its key and its JSON text, not yet parsed.
template<typename Key>
struct StoredText
{
    Key key;
    QByteArray text;
};

struct FindOptions
{
    // A top-level field of the stored maps to sort by, ascending unless `descending`. Absent and
    // null values come first, then booleans, numbers (by value), texts (by code point) and the
    // rest. Empty keeps the store's own order: by key, or first-write order for a sequenced
    // store. Records that compare equal keep that own order.
    std::string sortBy = {};
    bool descending = false;
    // Keeps only the records for which it answers true (before `limit` is applied).
    std::function<bool(const json::object &)> where = {};
    // At most this many records, taken after sorting.
    std::optional<std::size_t> limit = std::nullopt;
};

// Appends each (key, text) a store read hands over to `records`.
template<typename K>
std::function<void(const QVariant &, QByteArray)> storedTextCollector(std::vector<StoredText<K>> &records)
{
    return [&records](const QVariant &key, QByteArray text) {
        if constexpr (std::is_same_v<K, qint64>)
            records.push_back({key.toLongLong(), std::move(text)});
        else
            records.push_back({key.toString(), std::move(text)});
    };
}

// Opens (creating when absent) "tavlino.db" in `folder`, or in the per-user application-support
// folder when `folder` is empty, on a connection of its own. Throws LocalDbError.
QSqlDatabase openLocalDatabase(const QString &folder = {});

// The device's one database file: a copy of the tenant's reference data, the outbox of work made
// offline, the offline invoices and the meta key-value store.
//
// Calls are synchronous: SQLite answers a keyed read or write in microseconds, and a caller that
// runs inside a coroutine can use them between its awaits. Do not co_await while a Transaction
// is open: anything else that writes in the meantime would join it.
class LocalDb final : public QObject
{
    Q_OBJECT

public:
    // The most keys of one store that one transaction lists in recordsChanged.
    static constexpr qsizetype kMostListedKeys = 20000;

    using RowStore = Store<qint64>;
    using TextStore = Store<QString>;

    // Device-local settings and sync bookmarks; any JSON value under a text key.
    static constexpr Store<QString, json::value> meta{"meta"};
    // Server rows stored whole under their "id".
    static constexpr RowStore categories{"categories"};
    static constexpr RowStore brands{"brands"};
    static constexpr RowStore units{"units"};
    static constexpr RowStore branches{"branches"};
    static constexpr RowStore warehouses{"warehouses"};
    static constexpr RowStore accounts{"accounts"};
    static constexpr RowStore products{"products"};
    static constexpr RowStore contacts{"contacts"};
    static constexpr RowStore employees{"employees"};
    // {"quantity": number} under stockKey(product id, warehouse id).
    static constexpr TextStore stock{"stock"};
    // Operations made offline, under their UUID. The store numbers each key when it is first
    // written and keeps that number when the record is written back (a rejection adds its
    // error), so find(outbox) lists operations in the order they were queued. The push must
    // send them in this order and not sort on "created_at": that is the local clock, which can
    // go back (a corrected clock, a time-zone change) and would then send later sales first.
    static constexpr TextStore outbox{"outbox", true};
    // Receipt-shaped offline invoices, under the UUID of their outbox record.
    static constexpr TextStore offlineInvoices{"offline_invoices"};
    // Writes whose answer was lost (UnsureWrite), each until the service's records settle it.
    // They belong to the store they were sent for, not to the data the device holds now:
    // clear() leaves them, so a doubt waits through another store's sign-in for its own.
    static constexpr TextStore doubts{"doubts"};

    // The reference entities of the sync protocol; the entity name is the store name, and this
    // is the order in which they are pulled.
    static constexpr std::array<RowStore, 9> syncStores{categories, brands,     units,
                                                        branches,   warehouses, accounts,
                                                        products,   contacts,   employees};

    static constexpr const char *kIdKey = "id";
    static constexpr const char *kQuantityKey = "quantity";

    // Opens the database file (see openLocalDatabase), makes sure every store exists and that
    // the file takes writes. Throws LocalDbError; start-up stops on it.
    static std::unique_ptr<LocalDb> open(const QString &folder = {});
    ~LocalDb() override;

    // The integer key of a server row: its "id", where 7.0 and "7" both give 7. A row without a
    // whole-number id cannot be stored under a key and throws LocalDbError.
    static qint64 rowKey(const json::object &row);
    // The key of a stock record: the product id, ":" and the warehouse id (12:3).
    static QString stockKey(qint64 productId, qint64 warehouseId);
    static json::object stockRecord(const json::value &quantity);

    template<typename K, typename V>
    std::optional<V> get(const Store<K, V> &store, const std::type_identity_t<K> &key) const
    {
        std::optional<json::value> value = readValue(store.info(), QVariant::fromValue(key));
        if (!value)
            return std::nullopt;
        if constexpr (std::is_same_v<V, json::object>)
            return requireObject(std::move(*value), store.name);
        else
            return value;
    }

    // Writes (replaces whole) the record under the key.
    template<typename K, typename V>
    void put(const Store<K, V> &store, const std::type_identity_t<K> &key, const json::value &value)
    {
        writeValue(store.info(), QVariant::fromValue(key), value);
    }

    // Replaces the record under the row's own id (rowKey) with the whole row.
    void putRow(const RowStore &store, const json::object &row);

    // True when a record was there to delete; deleting an absent key is not an error.
    template<typename K, typename V>
    bool remove(const Store<K, V> &store, const std::type_identity_t<K> &key)
    {
        return removeKey(store.info(), QVariant::fromValue(key));
    }

    template<typename K>
    std::vector<StoredRecord<K>> find(const Store<K, json::object> &store,
                                      const FindOptions &options = {}) const
    {
        std::vector<RawRecord> raw = findRaw(store.info(), options);
        std::vector<StoredRecord<K>> records;
        records.reserve(raw.size());
        for (RawRecord &r : raw) {
            if constexpr (std::is_same_v<K, qint64>)
                records.push_back({r.key.toLongLong(), std::move(r.value)});
            else
                records.push_back({r.key.toString(), std::move(r.value)});
        }
        return records;
    }

    // Every record's JSON text in the store's own order, unparsed: for a reader of a whole large
    // store that parses it its own way (spread over several threads, say).
    template<typename K>
    std::vector<StoredText<K>> findText(const Store<K, json::object> &store) const
    {
        std::vector<StoredText<K>> records;
        readAll(store.info(), storedTextCollector(records));
        return records;
    }

    template<typename K, typename V>
    qint64 count(const Store<K, V> &store) const
    {
        return countRows(store.info());
    }

    // The meta value under the key as T (json::value, json::object, json::array, QString, bool,
    // double or qint64); none when the key is absent or holds null. A value of another type
    // throws LocalDbTypeError.
    template<typename T>
    std::optional<T> getMeta(const QString &key) const
    {
        std::optional<json::value> value = get(meta, key);
        if (!value || value->is_null())
            return std::nullopt;
        return metaAs<T>(std::move(*value), key);
    }

    void setMeta(const QString &key, const json::value &value);
    // The same for a value already written as JSON text (Json::write's form), for a caller that
    // keeps the text of its parts between writes rather than building the whole value each time.
    void setMetaText(const QString &key, std::string_view json);

    // The file behind this database, for a LocalDbSnapshot read on another thread.
    QString filePath() const;
    // The folder that holds it, named to the user when it cannot be written.
    QString folder() const;

    // Throws LocalDbError (kind readOnly, full or locked) when a write would fail now. What it
    // writes is rolled back: nothing is stored and nothing is synced to the disk.
    void checkWritable();
    // The same question asked without waiting for another program's lock to end, for a caller
    // on the window's thread that asks again and again until it does: false while a write would
    // fail now. Never throws.
    bool takesWritesNow();

    // Empties every store, meta included (the language, bookmarks, printer settings and cart
    // drafts go with the data), in one transaction; the writes in doubt stay with their stores.
    void clear();
    // Advanced by every clear. Work that fetched data for the store the device held when it
    // began (a pulled page on its way) compares it before writing: after a clear the device
    // holds another store's data, and the old store's records must not land in it.
    quint64 generation() const { return m_generation; }

    // Groups writes: all of them or none. Rolls back on scope exit unless committed, so an
    // exception half way through a pulled page leaves the stores as they were. Transactions
    // nest; an inner one that is not committed undoes only its own writes.
    class Transaction
    {
    public:
        explicit Transaction(LocalDb &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        // Throws LocalDbError when the database refuses; the destructor then rolls back.
        void commit();

    private:
        LocalDb &m_db;
        std::size_t m_level;
        bool m_open = true;
    };

Q_SIGNALS:
    // A committed change of the named store: once per store and transaction, after the commit,
    // and never for writes that were rolled back. The catalogue listens for "products" and
    // "stock".
    void storeChanged(const QString &store);
    // Told just before storeChanged when every record of that change was written or removed by
    // its key: those keys, as text. A store emptied at once, or more records in one transaction
    // than kMostListedKeys, tells storeChanged alone, and a listener reads the whole store.
    void recordsChanged(const QString &store, const QStringList &keys);

private:
    struct RawRecord
    {
        QVariant key;
        json::object value;
    };

    explicit LocalDb(QSqlDatabase db);

    void createStores();
    enum class Sql { Get, Put, Remove, RemoveAll, FindAll, Count };
    QSqlQuery &statement(Sql sql, const StoreInfo &store) const;
    void execute(QSqlQuery &query) const;
    void executeOnce(const QString &sql);
    [[noreturn]] void fail(const QSqlError &error) const;

    std::optional<json::value> readValue(const StoreInfo &store, const QVariant &key) const;
    void writeValue(const StoreInfo &store, const QVariant &key, const json::value &value);
    void writeText(const StoreInfo &store, const QVariant &key, QString json);
    bool removeKey(const StoreInfo &store, const QVariant &key);
    bool removeAll(const StoreInfo &store);
    std::vector<RawRecord> findRaw(const StoreInfo &store, const FindOptions &options) const;
    void readAll(const StoreInfo &store, const std::function<void(const QVariant &, QByteArray)> &take) const;
    qint64 countRows(const StoreInfo &store) const;

    // `key` is none when the change touched the store as a whole.
    void changed(const char *store, const QVariant *key);
    void beginLevel();
    void commitLevel(std::size_t level);
    void rollbackLevel(std::size_t level) noexcept;

    static json::object requireObject(json::value value, const char *store);
    [[noreturn]] static void wrongMetaType(const QString &key, const char *expected);

    template<typename T>
    static T metaAs(json::value value, const QString &key)
    {
        if constexpr (std::is_same_v<T, json::value>) {
            return value;
        } else if constexpr (std::is_same_v<T, json::object>) {
            if (!value.is_object())
                wrongMetaType(key, "a map");
            return std::move(value.get_object());
        } else if constexpr (std::is_same_v<T, json::array>) {
            if (!value.is_array())
                wrongMetaType(key, "a list");
            return std::move(value.get_array());
        } else if constexpr (std::is_same_v<T, QString>) {
            if (!value.is_string())
                wrongMetaType(key, "a text");
            return Json::qstr(value.get_string());
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!value.is_bool())
                wrongMetaType(key, "a boolean");
            return value.get_bool();
        } else if constexpr (std::is_same_v<T, double>) {
            if (!value.is_number())
                wrongMetaType(key, "a number");
            return value.to_number<double>();
        } else {
            static_assert(std::is_same_v<T, qint64>, "no meta reading for this type");
            const std::optional<qint64> whole =
                (value.is_int64() || value.is_uint64()) ? Json::intOpt(&value) : std::nullopt;
            if (!whole)
                wrongMetaType(key, "a whole number");
            return *whole;
        }
    }

    QSqlDatabase m_db;
    // Prepared once per statement and store; the hot paths (a page of puts, reads by id) then
    // only bind and step.
    mutable std::map<std::pair<Sql, std::string_view>, QSqlQuery> m_statements;
    // What one transaction level changed: each store with the keys written, or none when the
    // keys are not known (the store emptied at once, or too many to list).
    using Changes = std::map<QString, std::optional<QSet<QString>>>;
    static void addChange(Changes &changes, const QString &store, const std::optional<QSet<QString>> &keys);
    void tell(const QString &store, const std::optional<QSet<QString>> &keys);

    // One entry per open transaction level: what it changed, told after the outer commit.
    std::vector<Changes> m_levels;
    quint64 m_generation = 0;
};

// The committed stores as they stood at one moment, read on a thread other than the database's
// own: a connection of its own to the file and one read transaction around all its reads, so
// they see one state, never half a transaction, and the writer never waits for them (the file
// is in WAL mode). Make, use and drop it on one thread.
class LocalDbSnapshot final
{
public:
    // Throws LocalDbError.
    explicit LocalDbSnapshot(const QString &filePath);
    ~LocalDbSnapshot();
    LocalDbSnapshot(const LocalDbSnapshot &) = delete;
    LocalDbSnapshot &operator=(const LocalDbSnapshot &) = delete;

    // As LocalDb::findText. Throws LocalDbError.
    template<typename K>
    std::vector<StoredText<K>> findText(const Store<K, json::object> &store) const
    {
        std::vector<StoredText<K>> records;
        readAll(store.info(), storedTextCollector(records));
        return records;
    }

    // The same records handed to `take` one by one as they are read, for a reader that starts
    // on them before the last one has come. Throws LocalDbError.
    template<typename K>
    void forEachText(const Store<K, json::object> &store, const std::function<void(StoredText<K>)> &take) const
    {
        readAll(store.info(), [&take](const QVariant &key, QByteArray text) {
            if constexpr (std::is_same_v<K, qint64>)
                take({key.toLongLong(), std::move(text)});
            else
                take({key.toString(), std::move(text)});
        });
    }

    // The records under these keys as stored, in the order given; a key with no record gives
    // none. One prepared statement serves them all. Throws LocalDbError.
    template<typename K>
    std::vector<std::optional<QByteArray>> getTexts(const Store<K, json::object> &store, const QList<K> &keys) const
    {
        QVariantList asked;
        asked.reserve(keys.size());
        for (const K &key : keys)
            asked.append(QVariant::fromValue(key));
        return readKeys(store.info(), asked);
    }

private:
    void readAll(const StoreInfo &store, const std::function<void(const QVariant &, QByteArray)> &take) const;
    std::vector<std::optional<QByteArray>> readKeys(const StoreInfo &store, const QVariantList &keys) const;

    QSqlDatabase m_db;
};
