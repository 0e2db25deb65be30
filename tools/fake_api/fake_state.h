#pragma once

#include "fake_http.h"

#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace FakeApi {

// A way of finding the rows of one table by something other than their id: the keys a row is
// found under (none, one, or several, such as a product's codes). Declared once as a constant
// of the route file that needs it; the state builds it on the first lookup and keeps it up to
// date as rows change. Its name tells it apart from the table's other indexes.
struct Index
{
    using Keys = std::function<void(const json::object &row, std::vector<std::string> &keys)>;

    std::string name;
    Keys keys;

    // The row's `field`: a whole number as its digits ("7" for 7 and 7.0), any other number
    // in its shortest form, text as it is; no key when the field is absent or null.
    static Index field(std::string_view field);
};

struct IndexData;

// Everything the fake service knows: the seeded store and whatever requests have changed.
// Tables are JSON arrays of row objects under a name ("products", "users", ...); single
// records ("tenant") are objects. A new table needs no declaration: the first row appended
// makes it.
//
// Routes read through `rows`, `find` and `lookup`, and change rows through `findById`,
// `rowAt` and `append`; `table` and `record` hand out a whole member to change as it likes.
// What a route changed is what `commit` journals: one row for a row, the whole member for
// `table` and `record`, so `table` is for small tables and tests' set-up. Take a row to change
// when you change it: a lookup in its table files it as it is then (and the end of the
// request files it again).
class State
{
public:
    State();
    ~State();
    State(State &&) noexcept;
    State &operator=(State &&) noexcept;
    // A copy holds the same tables and tokens; it keeps no journal.
    State(const State &other);
    State &operator=(const State &other);

    // Loads every *.json file of `dir`; each is an object whose members are tables (arrays)
    // or single records (objects such as "tenant"), merged into one state. Throws
    // std::runtime_error naming the file when one cannot be read.
    static State fromSeedDir(const QString &dir);
    // The seed shipped with the server.
    static QString defaultSeedDir();
    // A state kept at `path` (the snapshot saved with `saveFile` or `keepIn`, then every change
    // journalled after it); throws when the snapshot is unreadable. A journal cut short by a
    // kill loses only the write that was being made.
    static State fromFile(const QString &path);
    // Written whole and atomically, so a demo that is killed mid-write keeps the last state.
    void saveFile(const QString &path) const;
    // Keeps the state at `path` from now on: the snapshot there is brought up to date (unless
    // the state was just read from it with nothing journalled since), and every `commit`
    // appends what changed to the journal beside it. Empty: nothing is kept.
    void keepIn(const QString &path);
    // Makes what changed since the last commit durable: one line of the journal, written and
    // flushed to the disk. Nothing happens when the state is kept nowhere.
    void commit();
    // Where the journal of a state kept at `path` lives.
    static QString journalPath(const QString &path);

    const json::object &data() const { return m_data; }

    // A table to read; empty when there is none.
    const json::array &rows(std::string_view table) const;
    // A record to read; empty when there is none.
    const json::object &recordOf(std::string_view name) const;
    // The row of `table` whose "id" is `id` (the first such row), to read.
    const json::object *find(std::string_view table, qint64 id) const;
    // Its place in the table.
    std::optional<std::size_t> positionOf(std::string_view table, qint64 id) const;

    // A table to change as a whole; made empty on first use. Journalled whole.
    json::array &table(std::string_view name);
    // A single record by name ("tenant"); made empty on first use. Journalled whole.
    json::object &record(std::string_view name);
    // The row of `table` whose "id" is `id`, to change.
    json::object *findById(std::string_view table, qint64 id);
    // The row at `position` of `table` (an object), to change.
    json::object &rowAt(std::string_view table, std::size_t position);
    // Appends `row` to `table` (made on first use); returns the stored row.
    json::object &append(std::string_view table, json::object row);
    // One above the largest "id" of the table.
    qint64 nextId(std::string_view table) const;

    // Files what the rows handed out to change hold now and forgets them: the server calls it
    // when a request is done.
    void settleChanges();

    // The places of the rows whose keys under `index` include `key`, in table order.
    std::span<const std::size_t> lookup(std::string_view table, const Index &index, std::string_view key) const;
    // The places of the rows with a key at or after `key` under `index` (text order), in table
    // order.
    std::vector<std::size_t> lookupFrom(std::string_view table, const Index &index, std::string_view key) const;

    using Selection = std::shared_ptr<const std::vector<std::size_t>>;
    // The places of the rows a query keeps, in the order it answers them: worked out by `pick`
    // once and kept while none of `tables` changes, so a client paging through a large answer
    // costs one pass and each page reads only its own rows. `query` names the query and
    // everything it depends on besides the tables.
    Selection selection(const QString &query, std::initializer_list<std::string_view> tables,
                        const std::function<std::vector<std::size_t>()> &pick) const;

    // Bearer tokens: made at sign-in, checked on every authenticated route.
    QString issueToken(qint64 userId);
    std::optional<qint64> userForToken(const QString &token) const;
    void revokeToken(const QString &token);

private:
    struct Bookkeeping;
    struct Journal;

    // Brings the indexes of `table` up to what its rows are now.
    void settle(std::string_view table) const;
    const IndexData &indexOf(std::string_view table, const Index &index) const;
    void markRow(std::string_view table, std::size_t position);
    void markWhole(std::string_view member);
    // Applies a journal that continues this state's snapshot; false when it held anything.
    bool replay(const QString &journalFile);

    json::object m_data;
    QHash<QString, qint64> m_tokens;
    qint64 m_tokenSerial = 0;
    // The snapshot file this state equals (read from it, or kept there, and nothing handed out
    // to change since), and the name that snapshot gives the journal that belongs to it.
    QString m_cleanSnapshot;
    QString m_snapshotId;
    // Indexes, cached selections and what changed since the last commit: all worked out again
    // from the tables when lost.
    mutable std::unique_ptr<Bookkeeping> m_books;
    std::unique_ptr<Journal> m_journal;
};

} // namespace FakeApi
