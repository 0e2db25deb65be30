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
#include <coroutine>
#include <exception>
#include <functional>
#include <initializer_list>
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

// A write handed to the database's writer. Awaited, it completes once the write is committed and
// synced to the disk, and throws LocalDbError when it failed: then it never happened, and the
// reads that saw it meanwhile see the file again. Lives on the database's thread.
class LocalDbWritten
{
public:
    struct State
    {
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiting;
        std::vector<std::function<void(std::exception_ptr)>> then;
    };

    LocalDbWritten() = default;
    explicit LocalDbWritten(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool isDone() const { return !m_state || m_state->done; }
    // The failure once done; none while it is on its way or when it succeeded.
    std::exception_ptr error() const { return m_state ? m_state->error : nullptr; }
    // Told once when it is done (at once when it is already).
    void onDone(std::function<void(std::exception_ptr)> then) const;

    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(std::coroutine_handle<> waiting) const { m_state->waiting.push_back(waiting); }
    void await_resume() const
    {
        if (m_state && m_state->error)
            std::rethrow_exception(m_state->error);
    }

    // Marks the state done and tells whoever waits, in the order they came.
    static void finish(const std::shared_ptr<State> &state, std::exception_ptr error);

private:
    std::shared_ptr<State> m_state;
};

// The same, for an awaiter that only waits for it to be over and never fails on it.
class LocalDbSettled
{
public:
    explicit LocalDbSettled(LocalDbWritten written) : m_written(std::move(written)) {}
    bool await_ready() const noexcept { return m_written.await_ready(); }
    void await_suspend(std::coroutine_handle<> waiting) const { m_written.await_suspend(waiting); }
    void await_resume() const noexcept {}

private:
    LocalDbWritten m_written;
};

class LocalDbConnection;
class LocalDbOverlay;
class LocalDbWriter;
struct LocalDbWriteOp;

// Opens (creating when absent) "tavlino.db" in `folder`, or in the per-user application-support
// folder when `folder` is empty, on a connection of its own. Throws LocalDbError.
QSqlDatabase openLocalDatabase(const QString &folder = {});

// The device's one database file: a copy of the tenant's reference data, the outbox of work made
// offline, the offline invoices and the meta key-value store.
//
// Reads are synchronous: SQLite answers a keyed read in microseconds, and a caller that runs
// inside a coroutine can use them between its awaits. Writes are handed to one writer that owns
// the file's write connection on a thread of its own and writes them in the order they were
// made, each with a full sync on its commit: the window's thread never waits for the disk. A
// read sees every write made before it on this thread at once, committed or not. What a write
// returns tells when it is on the disk (a sale is done only then) and whether it failed. Do not
// co_await while a Transaction is open: anything else that writes in the meantime would join it.
class LocalDb final : public QObject
{
    Q_OBJECT

public:
    using Written = LocalDbWritten;

    // Where writes are made: by the writer on its own thread, or at once on the calling thread
    // (the window's thread waiting for each sync, as before the writer; kept for comparing).
    enum class Writes { offThread, onCallingThread };

    // The writer's side of the file, for work handed to it whole (a pulled page): its writes go
    // into the work's one transaction. Used on the writer's thread only.
    class Writing
    {
    public:
        template<typename K, typename V>
        void put(const Store<K, V> &store, const std::type_identity_t<K> &key, const json::value &value)
        {
            writeValue(store.info(), QVariant::fromValue(key), value);
        }
        void putRow(const Store<qint64> &store, const json::object &row);
        template<typename K, typename V>
        bool remove(const Store<K, V> &store, const std::type_identity_t<K> &key)
        {
            return removeKey(store.info(), QVariant::fromValue(key));
        }

    private:
        friend class LocalDbWriter;
        explicit Writing(LocalDbConnection &connection) : m_connection(connection) {}
        void writeValue(const StoreInfo &store, const QVariant &key, const json::value &value);
        bool removeKey(const StoreInfo &store, const QVariant &key);

        LocalDbConnection &m_connection;
    };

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

    // The stores clear empties, in its order: the reference stores in pull order, then the
    // rest, meta last. Every store but doubts.
    static const std::array<StoreInfo, 13> &clearedStores();

    // Opens the database file (see openLocalDatabase), makes sure every store exists and that
    // the file takes writes. Throws LocalDbError; start-up stops on it.
    static std::unique_ptr<LocalDb> open(const QString &folder = {}, Writes writes = Writes::offThread);
    // Writes whatever is still on its way first; tells no one of it.
    ~LocalDb() override;

    bool writesOffThread() const;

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
    Written put(const Store<K, V> &store, const std::type_identity_t<K> &key, const json::value &value)
    {
        return writeValue(store.info(), QVariant::fromValue(key), value);
    }

    // Replaces the record under the row's own id (rowKey) with the whole row.
    Written putRow(const RowStore &store, const json::object &row);

    // True when a record was there to delete; deleting an absent key is not an error. The
    // removal itself is on its way like any write; lastWritten() tells when it is done.
    template<typename K, typename V>
    bool remove(const Store<K, V> &store, const std::type_identity_t<K> &key)
    {
        return removeKey(store.info(), QVariant::fromValue(key));
    }

    // Hands `work` to the writer, which runs it on its own thread in one transaction of its own
    // after every write made before. What it writes is read here once it is committed, when
    // storeChanged tells of it; never half of it.
    Written write(std::function<void(Writing &)> work);

    // The newest write made on this thread (its batch: a whole transaction, or one write).
    Written lastWritten() const;
    // Whether a Transaction is open: what is written now is settled only by its commit, so
    // awaiting it before then would wait for ever.
    bool inTransaction() const { return !m_levels.empty(); }
    // Done once every write made so far to any of these stores has settled (committed or failed),
    // and its change told.
    LocalDbSettled settled(std::initializer_list<StoreInfo> stores) const;
    // Blocks until every write made so far has settled, and tells its changes. For the end of
    // the process, tests and tools: never for the window's thread at work.
    void waitForWrites();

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

    Written setMeta(const QString &key, const json::value &value);
    // The same for a value already written as JSON text (Json::write's form), for a caller that
    // keeps the text of its parts between writes rather than building the whole value each time.
    Written setMetaText(const QString &key, std::string_view json);

    // The file behind this database, for a LocalDbSnapshot read on another thread.
    QString filePath() const;
    // The folder that holds it, named to the user when it cannot be written.
    QString folder() const;

    // Throws LocalDbError (kind readOnly, full or locked) when a write would fail now. What it
    // writes is rolled back: nothing is stored and nothing is synced to the disk. Blocks until
    // the writer has answered: for start-up and tools.
    void checkWritable();
    // The same question asked without waiting for another program's lock to end: false while a
    // write would fail now. Never throws; blocks until the writer has answered.
    bool takesWritesNow();
    // Runs `task` on the write connection on the writer's thread, outside any transaction, after
    // every write made before; blocks until it is done. For tests and tools that put the
    // connection in a state of their own (a pragma).
    void runOnWriteConnection(const std::function<void(QSqlDatabase &)> &task);

    // Empties every store, meta included (the language, bookmarks, printer settings and cart
    // drafts go with the data), in one transaction; the writes in doubt stay with their stores.
    Written clear();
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

        // Hands the transaction's writes to the writer as one batch (or to the transaction
        // around it); what comes back tells when they are on the disk.
        Written commit();

    private:
        LocalDb &m_db;
        std::size_t m_level;
        bool m_open = true;
    };

Q_SIGNALS:
    // A committed change of the named store: once per store and transaction, after the commit
    // (on this thread, in the order of the commits), and never for writes that were rolled back
    // or failed. The catalogue listens for "products" and "stock".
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

    // What an open transaction level has written, and what undoes it in the overlay.
    struct Level;

    LocalDb();

    std::optional<json::value> readValue(const StoreInfo &store, const QVariant &key) const;
    std::optional<QByteArray> readText(const StoreInfo &store, const QVariant &key, quint64 settled) const;
    Written writeValue(const StoreInfo &store, const QVariant &key, const json::value &value);
    Written writeText(const StoreInfo &store, const QVariant &key, QByteArray json);
    Written queue(LocalDbWriteOp op);
    bool removeKey(const StoreInfo &store, const QVariant &key);
    std::vector<RawRecord> findRaw(const StoreInfo &store, const FindOptions &options) const;
    void readAll(const StoreInfo &store, const std::function<void(const QVariant &, QByteArray)> &take) const;
    qint64 countRows(const StoreInfo &store) const;

    void beginLevel();
    Written commitLevel(std::size_t level);
    void rollbackLevel(std::size_t level) noexcept;
    void submit(quint64 id, std::vector<LocalDbWriteOp> ops, std::function<void(Writing &)> work,
                const std::shared_ptr<Written::State> &state);
    // Runs `task` on the writer's connection, blocking, and throws its failure.
    void runDirect(std::function<void(LocalDbConnection &)> task);
    // Takes in what the writer has settled, in order: tells the changes, then whoever waits.
    void deliver();
    void tell(const QString &store, const std::optional<QSet<QString>> &keys);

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

    std::unique_ptr<LocalDbWriter> m_writer;
    // Reads on this thread; it never writes.
    std::unique_ptr<LocalDbConnection> m_reader;
    std::unique_ptr<LocalDbOverlay> m_overlay;
    std::vector<Level> m_levels;
    // The batch the open transaction will be, and what its writes return.
    quint64 m_openBatch = 0;
    std::shared_ptr<Written::State> m_openState;
    quint64 m_nextBatch = 1;
    quint64 m_lastSubmitted = 0;
    // The newest failed batch told here; see LocalDbWriter::Job.
    quint64 m_knownFailure = 0;
    std::map<quint64, std::shared_ptr<Written::State>> m_unsettled;
    // The newest batch written to each store, by name.
    std::map<std::string_view, std::pair<quint64, std::shared_ptr<Written::State>>> m_lastTo;
    std::shared_ptr<Written::State> m_last;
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
