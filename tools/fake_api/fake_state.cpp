/*
 * Holds the fake service's data as one JSON object of tables and records, with books beside it
 * that are derived from the rows: places by id, places by index key, and cached selections.
 * Writers only mark what they hand out; every lookup first calls settle, which brings the table's
 * books up to date from those marks and from the table's size. Since a handler can go on editing a
 * row after a lookup has settled it, settleChanges must run at the end of each request to file
 * those rows again. The same marks feed the journal when there is one.
 */
#include "fake_state.h"

#include "state_books.h"

#include <QCryptographicHash>

#include <algorithm>
#include <charconv>
#include <cmath>

#ifndef TAVLINO_FAKE_API_SEED_DIR
#define TAVLINO_FAKE_API_SEED_DIR "seed"
#endif

namespace FakeApi {

namespace {

// A client paging through a few lists at once keeps each of them; more than this and the
// oldest is worked out again.
constexpr std::size_t kKeptSelections = 16;

json::string_view key(std::string_view name)
{
    return json::string_view(name.data(), name.size());
}

// None for a row that is no object, has no "id", or has one that is not a number, such as the
// string "7".
std::optional<double> idValue(const json::value &row)
{
    const json::object *object = row.if_object();
    const json::value *id = object ? object->if_contains("id") : nullptr;
    return id && id->is_number() ? std::optional<double>(id->to_number<double>()) : std::nullopt;
}

// Only whole ids are found by id; any numeric id counts towards the next one.
std::optional<qint64> wholeId(std::optional<double> id)
{
    // 7.0 counts as id 7, while 7.5 cannot be looked up.
    return id && std::trunc(*id) == *id ? std::optional<qint64>(qint64(*id)) : std::nullopt;
}

void insertSorted(std::vector<std::size_t> &places, std::size_t place)
{
    // Rows filed in table order land here, so building an index appends without searching. A place
    // already present is not added twice.
    if (places.empty() || places.back() < place) {
        places.push_back(place);
        return;
    }
    const auto at = std::lower_bound(places.begin(), places.end(), place);
    if (at == places.end() || *at != place)
        places.insert(at, place);
}

void eraseSorted(std::vector<std::size_t> &places, std::size_t place)
{
    const auto at = std::lower_bound(places.begin(), places.end(), place);
    if (at != places.end() && *at == place)
        places.erase(at);
}

std::vector<std::string> keysOf(const Index &index, const json::value &row)
{
    std::vector<std::string> keys;
    if (const json::object *object = row.if_object())
        index.keys(*object, keys);
    // Sorted and without repeats, so that refileRow can compare old and new keys with ==, and a
    // row that yields one key twice is filed under it once.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Files every row from scratch. `idAt` gets one entry per row, also for rows without an id, so
// that settle can compare by place. `maxId` starts at 0, which makes 1 the first id of an empty
// table.
void buildIds(TableBooks &books, const json::array &rows)
{
    books.ids.clear();
    books.idAt.assign(rows.size(), std::nullopt);
    books.maxId = 0;
    for (std::size_t place = 0; place < rows.size(); ++place) {
        const std::optional<double> id = idValue(rows[place]);
        books.idAt[place] = id;
        if (!id)
            continue;
        // A fraction is cut off here: 7.5 counts as 7, and the next id is 8.
        books.maxId = std::max(books.maxId, static_cast<qint64>(*id));
        if (const std::optional<qint64> whole = wholeId(id))
            books.ids.try_emplace(*whole, place); // the first row with an id is the one found
    }
    books.idsBuilt = true;
}

// Only for a place that is not filed yet: keys it was filed under before would stay behind.
// refileRow handles those.
void fileRow(IndexData &data, const Index &index, const json::value &row, std::size_t place)
{
    std::vector<std::string> keys = keysOf(index, row);
    for (const std::string &k : keys)
        insertSorted(data.byKey[k], place);
    if (data.keysAt.size() <= place)
        data.keysAt.resize(place + 1);
    data.keysAt[place] = std::move(keys);
}

void refileRow(IndexData &data, const Index &index, const json::value &row, std::size_t place)
{
    std::vector<std::string> keys = keysOf(index, row);
    // Most edits leave the indexed field alone, and then nothing needs moving.
    if (place < data.keysAt.size() && data.keysAt[place] == keys)
        return;
    if (place < data.keysAt.size()) {
        // The row itself has already been overwritten, so its old keys can only come from
        // `keysAt`. A row that moves from key "5" to "6" is taken out of the places of "5" here
        // and added to those of "6" below.
        for (const std::string &old : data.keysAt[place]) {
            const auto found = data.byKey.find(old);
            if (found == data.byKey.end())
                continue;
            eraseSorted(found->second, place);
            // Keys without rows are removed, so lookupFrom does not walk over them.
            if (found->second.empty())
                data.byKey.erase(found);
        }
    }
    for (const std::string &k : keys)
        insertSorted(data.byKey[k], place);
    if (data.keysAt.size() <= place)
        data.keysAt.resize(place + 1);
    data.keysAt[place] = std::move(keys);
}

void buildIndex(IndexData &data, const Index &index, const json::array &rows)
{
    data.byKey.clear();
    data.keysAt.clear();
    data.keysAt.reserve(rows.size());
    for (std::size_t place = 0; place < rows.size(); ++place)
        fileRow(data, index, rows[place], place);
    data.built = true;
}

const json::array &emptyTable()
{
    // Static because rows() returns a reference, which must outlive the call.
    static const json::array empty;
    return empty;
}

} // namespace

// Indexes a field by its value as text, so the number 7, the number 7.0 and the string "7" share
// the key "7"; 2.5 becomes "2.5" and true "true". A row whose field is missing, null, an array or
// an object gets no key and is not found through the index.
Index Index::field(std::string_view field)
{
    const std::string name(field);
    return Index{name, [name](const json::object &row, std::vector<std::string> &keys) {
                     const json::value *value = row.if_contains(name);
                     if (!value || value->is_null())
                         return;
                     if (value->is_string()) {
                         keys.emplace_back(value->get_string());
                     } else if (value->is_number()) {
                         const double n = value->to_number<double>();
                         // Below 9e15 a double holds every whole number exactly and the cast to
                         // qint64 fits; larger ones are written as doubles.
                         if (std::trunc(n) == n && std::abs(n) < 9e15) {
                             keys.push_back(std::to_string(qint64(n)));
                         } else {
                             // The shortest text that reads back as the same double takes at most
                             // 24 characters, so 32 are enough.
                             char text[32];
                             const auto written = std::to_chars(text, text + sizeof text, n);
                             keys.emplace_back(text, written.ptr);
                         }
                     } else if (value->is_bool()) {
                         keys.emplace_back(value->get_bool() ? "true" : "false");
                     }
                 }};
}

State::State() : m_books(std::make_unique<Bookkeeping>()) {}
State::~State() = default;
// A moved-from state has no books left and must be assigned to before it is used again.
State::State(State &&) noexcept = default;
State &State::operator=(State &&) noexcept = default;

// Takes over rows, tokens and the token serial, but no books: the copy's indexes are built when
// first asked for, and changes waiting for the original's journal stay there.
State::State(const State &other)
    : m_data(other.m_data), m_tokens(other.m_tokens), m_tokenSerial(other.m_tokenSerial),
      m_books(std::make_unique<Bookkeeping>())
{
}

State &State::operator=(const State &other)
{
    if (this != &other) {
        // Copied first and then moved in, so if the copying throws, this state is unchanged.
        State copy(other);
        *this = std::move(copy);
    }
    return *this;
}

QString State::defaultSeedDir()
{
    return QStringLiteral(TAVLINO_FAKE_API_SEED_DIR);
}

// A table that is missing or is not an array reads as empty; nothing is created.
const json::array &State::rows(std::string_view table) const
{
    const json::value *slot = m_data.if_contains(key(table));
    return slot && slot->is_array() ? slot->get_array() : emptyTable();
}

const json::object &State::recordOf(std::string_view name) const
{
    static const json::object empty;
    const json::value *slot = m_data.if_contains(key(name));
    return slot && slot->is_object() ? slot->get_object() : empty;
}

// Hands out the whole table for any edit, creating it when missing. The caller could touch every
// row, so the next settle throws away the ids and all indexes of the table; for single rows, rowAt
// and append cost far less.
json::array &State::table(std::string_view name)
{
    json::value &slot = m_data[key(name)];
    if (!slot.is_array())
        slot = json::array();
    m_books->tables[std::string(name)].wholePending = true;
    markWhole(name);
    return slot.get_array();
}

json::object &State::record(std::string_view name)
{
    json::value &slot = m_data[key(name)];
    if (!slot.is_object())
        slot = json::object();
    // Records have no ids or indexes, so only the journal and the snapshot need to hear of it.
    markWhole(name);
    return slot.get_object();
}

std::optional<std::size_t> State::positionOf(std::string_view table, qint64 id) const
{
    settle(table);
    // settle has just made the entry if there was none, so the find cannot miss.
    TableBooks &books = m_books->tables.find(table)->second;
    if (!books.idsBuilt)
        buildIds(books, rows(table));
    const auto found = books.ids.find(id);
    return found == books.ids.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

const json::object *State::find(std::string_view table, qint64 id) const
{
    const std::optional<std::size_t> place = positionOf(table, id);
    // Only objects can have an id in the books, so the row found is an object.
    return place ? &rows(table)[*place].get_object() : nullptr;
}

// Marks the row as changed even if the caller only reads it; find does the same lookup without
// that.
json::object *State::findById(std::string_view table, qint64 id)
{
    const std::optional<std::size_t> place = positionOf(table, id);
    return place ? &rowAt(table, *place) : nullptr;
}

// The mark is set before the caller edits anything, which works because books are brought up to
// date later, on the next lookup or in settleChanges. A table that does not exist or a position
// past its end throws.
json::object &State::rowAt(std::string_view table, std::size_t position)
{
    json::array &all = m_data[key(table)].as_array();
    markRow(table, position);
    return all.at(position).as_object();
}

// The returned reference holds only until the table grows again, since that may move its rows.
json::object &State::append(std::string_view table, json::object row)
{
    m_cleanSnapshot.clear();
    json::value &slot = m_data[key(table)];
    if (!slot.is_array()) {
        slot = json::array();
        markWhole(table);
    }
    json::array &all = slot.get_array();
    // Found again by the size check of the indexes and of the journal.
    all.push_back(std::move(row));
    return all.back().get_object();
}

qint64 State::nextId(std::string_view table) const
{
    settle(table);
    TableBooks &books = m_books->tables.find(table)->second;
    if (!books.idsBuilt)
        buildIds(books, rows(table));
    // Nothing is reserved: two calls without an append between them give the same id. With ids 3
    // and 7 the answer is 8; if row 7 is then removed, a rebuild makes it 4.
    return books.maxId + 1;
}

void State::markRow(std::string_view table, std::size_t position)
{
    m_cleanSnapshot.clear();
    // The mark for the indexes is always needed, the one for the journal only when there is a
    // journal. A place may be marked several times; settle sorts that out.
    m_books->tables[std::string(table)].pending.push_back(position);
    if (m_journal)
        m_books->rowsChanged[std::string(table)].insert(position);
}

void State::markWhole(std::string_view member)
{
    m_cleanSnapshot.clear();
    if (m_journal)
        m_books->wholeChanged.emplace(member);
}

// Brings one table's books up to date, for the price of the changed rows where it can. Const,
// since it alters only what is derived from the rows.
void State::settle(std::string_view table) const
{
    auto found = m_books->tables.find(table);
    if (found == m_books->tables.end())
        found = m_books->tables.emplace(std::string(table), TableBooks{}).first;
    TableBooks &books = found->second;
    const json::array &all = rows(table);
    bool changed = false;
    // A shorter table is noticed by its size, but rows swapped at equal length are not, so such
    // edits must go through table().
    if (books.wholePending || all.size() < books.knownSize) {
        // Handed out whole or shortened: every place may hold another row now.
        books.idsBuilt = false;
        for (auto &entry : books.indexes)
            entry.second.built = false;
        changed = true;
    } else {
        std::sort(books.pending.begin(), books.pending.end());
        books.pending.erase(std::unique(books.pending.begin(), books.pending.end()), books.pending.end());
        for (const std::size_t place : books.pending) {
            // A row appended and fetched again before any lookup has no entry in `idAt` or the
            // indexes yet.
            if (place >= books.knownSize)
                continue; // new, filed below
            changed = true;
            if (books.idsBuilt && idValue(all[place]) != books.idAt[place])
                books.idsBuilt = false; // a row that changed its id is rare: file every id again
            for (auto &entry : books.indexes)
                if (entry.second.built)
                    refileRow(entry.second, entry.second.index, all[place], place);
        }
        // With 10 rows known and 12 present, places 10 and 11 are filed here. They come in table
        // order, which keeps `idAt` in step with the rows.
        for (std::size_t place = books.knownSize; place < all.size(); ++place) {
            changed = true;
            if (books.idsBuilt) {
                const std::optional<double> id = idValue(all[place]);
                books.idAt.push_back(id);
                if (id) {
                    books.maxId = std::max(books.maxId, static_cast<qint64>(*id));
                    if (const std::optional<qint64> whole = wholeId(id))
                        books.ids.try_emplace(*whole, place);
                }
            }
            for (auto &entry : books.indexes)
                if (entry.second.built)
                    fileRow(entry.second, entry.second.index, all[place], place);
        }
    }
    books.knownSize = all.size();
    books.wholeHandedOut = books.wholeHandedOut || books.wholePending;
    books.wholePending = false;
    // The caller may still hold a reference to these rows and edit them after this point, so the
    // places are remembered for settleChanges. `wholeHandedOut` does the same for a whole table.
    books.handedOut.insert(books.handedOut.end(), books.pending.begin(), books.pending.end());
    books.pending.clear();
    if (changed)
        ++books.version;
}

// Files again everything handed out since the last call, as it may have been edited after settle
// saw it. References obtained before this call must not be written through afterwards: the books
// would not notice.
void State::settleChanges()
{
    for (auto &[name, books] : m_books->tables) {
        if (books.handedOut.empty() && !books.wholeHandedOut && books.pending.empty() && !books.wholePending)
            continue;
        books.wholePending = books.wholePending || books.wholeHandedOut;
        books.pending.insert(books.pending.end(), books.handedOut.begin(), books.handedOut.end());
        settle(name);
        // settle has just put the same places back into `handedOut`, so clearing has to come after
        // it. It adds no table while the loop runs, as each name is already there.
        books.handedOut.clear();
        books.wholeHandedOut = false;
    }
}

const IndexData &State::indexOf(std::string_view table, const Index &index) const
{
    settle(table);
    IndexData &data = m_books->tables.find(table)->second.indexes[index.name];
    if (!data.built) {
        // Kept so that settle can file changed rows later without the caller. Data is found by the
        // index's name alone, so two indexes of one table with different keys need different
        // names.
        data.index = index;
        buildIndex(data, index, rows(table));
    }
    return data;
}

// Returns the places in table order, as a view into the books: use it up before the table is
// changed and looked up again.
std::span<const std::size_t> State::lookup(std::string_view table, const Index &index, std::string_view key) const
{
    const IndexData &data = indexOf(table, index);
    const auto found = data.byKey.find(key);
    if (found == data.byKey.end())
        return {};
    return found->second;
}

// Collects the rows of every key from `key` upwards. They come grouped by key, and a row with
// several keys comes several times, so they are put back into table order and repeats removed.
std::vector<std::size_t> State::lookupFrom(std::string_view table, const Index &index, std::string_view key) const
{
    const IndexData &data = indexOf(table, index);
    std::vector<std::size_t> places;
    for (auto it = data.byKey.lower_bound(key); it != data.byKey.end(); ++it)
        places.insert(places.end(), it->second.begin(), it->second.end());
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// Runs `pick` only if the same query has not been answered for the same table versions. `query`
// must therefore name everything the result depends on, and `tables` every table that `pick`
// reads; otherwise an outdated list is returned.
State::Selection State::selection(const QString &query, std::initializer_list<std::string_view> tables,
                                  const std::function<std::vector<std::size_t>()> &pick) const
{
    std::vector<std::pair<std::string, quint64>> versions;
    for (const std::string_view table : tables) {
        settle(table);
        versions.emplace_back(std::string(table), m_books->tables.find(table)->second.version);
    }
    std::vector<CachedSelection> &kept = m_books->selections;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->query != query || it->versions != versions)
            continue;
        // A hit moves to the front, so the entry that falls off the end is the one unused for
        // longest. Outdated entries leave the same way.
        std::rotate(kept.begin(), it, it + 1);
        return kept.front().rows;
    }
    auto rows = std::make_shared<const std::vector<std::size_t>>(pick());
    // The rows are shared, so a caller's list stays valid after its entry is dropped.
    kept.insert(kept.begin(), CachedSelection{query, std::move(versions), rows});
    if (kept.size() > kKeptSelections)
        kept.pop_back();
    return rows;
}

QString State::issueToken(qint64 userId)
{
    // Unique and opaque enough for a loopback test server; not a security boundary.
    const QByteArray seed = QByteArray::number(userId) + ':' + QByteArray::number(++m_tokenSerial);
    const QString token = QString::number(userId) + QLatin1Char('|')
        + QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(40));
    m_tokens.insert(token, userId);
    m_cleanSnapshot.clear();
    if (m_journal)
        m_books->tokenChanges.push_back(json::object{{"token", jstr(token)}, {"user", userId}, {"serial", m_tokenSerial}});
    return token;
}

std::optional<qint64> State::userForToken(const QString &token) const
{
    const auto found = m_tokens.constFind(token);
    return found == m_tokens.constEnd() ? std::nullopt : std::optional<qint64>(found.value());
}

void State::revokeToken(const QString &token)
{
    // Revoking an unknown token changes nothing, so neither snapshot nor journal is touched.
    if (m_tokens.remove(token) == 0)
        return;
    m_cleanSnapshot.clear();
    if (m_journal)
        m_books->tokenChanges.push_back(json::object{{"revoke", jstr(token)}});
}

} // namespace FakeApi
