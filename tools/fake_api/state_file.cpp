// Keeping the state on disk: a snapshot written whole now and then, and a journal beside it
// that every write request appends one line to. A write costs what it changed, not the size of
// the store; the journal is folded into a new snapshot when the state is next kept there.

#include "fake_state.h"

#include "state_books.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <stdexcept>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace FakeApi {

namespace {

// The snapshot.
constexpr std::string_view kTablesKey = "tables";
constexpr std::string_view kTokensKey = "tokens";
constexpr std::string_view kTokenSerialKey = "token_serial";
// Names the journal that continues the snapshot: a journal left from an older snapshot (the
// demo was killed while folding it in) is already part of the newer one and is not replayed.
constexpr std::string_view kJournalKey = "journal";

// A journal line is a list of changes: {"set": member, "value": v} replaces a member,
// {"set": table, "at": n, "value": row} one row (n at the end appends), {"token", "user",
// "serial"} and {"revoke"} the bearer tokens.
constexpr std::string_view kSetKey = "set";
constexpr std::string_view kAtKey = "at";
constexpr std::string_view kValueKey = "value";
constexpr std::string_view kTokenKey = "token";
constexpr std::string_view kUserKey = "user";
constexpr std::string_view kSerialKey = "serial";
constexpr std::string_view kRevokeKey = "revoke";

json::value parse(const QByteArray &text, std::error_code &ec)
{
    return json::parse(json::string_view(text.constData(), static_cast<std::size_t>(text.size())), ec);
}

json::value readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    std::error_code ec;
    json::value value = parse(file.readAll(), ec);
    if (ec || !value.is_object())
        throw std::runtime_error(path.toStdString() + " is not a JSON object");
    return value;
}

// The bytes are on the disk, not only handed to the system, before the client hears "saved".
bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#if defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

std::optional<qint64> integer(const json::object &object, std::string_view key)
{
    const json::value *value = object.if_contains(key);
    return value && value->is_int64() ? std::optional<qint64>(value->get_int64()) : std::nullopt;
}

QString newJournalName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

State State::fromSeedDir(const QString &dir)
{
    State state;
    const QDir folder(dir);
    if (!folder.exists())
        throw std::runtime_error("fake API seed folder not found: " + dir.toStdString());
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        json::value value = readJsonFile(folder.filePath(name));
        for (auto &entry : value.get_object())
            state.m_data[entry.key()] = std::move(entry.value());
    }
    return state;
}

QString State::journalPath(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".journal"));
}

State State::fromFile(const QString &path)
{
    json::value saved = readJsonFile(path);
    json::object &snapshot = saved.get_object();
    State state;
    if (json::value *tables = snapshot.if_contains(kTablesKey); tables && tables->is_object())
        state.m_data = std::move(tables->get_object());
    if (const json::value *tokens = snapshot.if_contains(kTokensKey); tokens && tokens->is_object())
        for (const auto &entry : tokens->get_object())
            if (entry.value().is_int64())
                state.m_tokens.insert(qstr(entry.key()), entry.value().get_int64());
    state.m_tokenSerial = std::max<qint64>(state.m_tokens.size(), integer(snapshot, kTokenSerialKey).value_or(0));
    if (const json::value *journal = snapshot.if_contains(kJournalKey); journal && journal->is_string())
        state.m_snapshotId = qstr(journal->get_string());
    const QString journal = journalPath(path);
    const bool clean = state.m_snapshotId.isEmpty() || !QFileInfo::exists(journal) ? true : state.replay(journal);
    if (clean && !state.m_snapshotId.isEmpty())
        state.m_cleanSnapshot = path;
    return state;
}

bool State::replay(const QString &journalFile)
{
    QFile file(journalFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::error_code ec;
    const json::value header = parse(file.readLine(), ec);
    const json::value *name = !ec && header.is_object() ? header.get_object().if_contains(kJournalKey) : nullptr;
    if (!name || !name->is_string() || qstr(name->get_string()) != m_snapshotId)
        return true; // another snapshot's journal, or one cut short before its first line
    bool clean = true;
    while (!file.atEnd()) {
        clean = false;
        const QByteArray line = file.readLine();
        // A line without its end was being written when the demo was killed: that request
        // never heard back, and everything before it stands.
        if (!line.endsWith('\n'))
            break;
        const json::value changes = parse(line, ec);
        if (ec || !changes.is_array())
            break;
        for (const json::value &entry : changes.get_array()) {
            const json::object *change = entry.if_object();
            if (!change)
                continue;
            if (const json::value *member = change->if_contains(kSetKey); member && member->is_string()) {
                const json::value &value = change->contains(kValueKey) ? change->at(kValueKey) : json::value();
                const std::optional<qint64> at = integer(*change, kAtKey);
                if (!at) {
                    m_data[member->get_string()] = value;
                    continue;
                }
                json::value &slot = m_data[member->get_string()];
                if (!slot.is_array())
                    slot = json::array();
                json::array &rows = slot.get_array();
                if (*at >= 0 && std::size_t(*at) < rows.size())
                    rows[std::size_t(*at)] = value;
                else if (std::size_t(*at) == rows.size())
                    rows.push_back(value);
            } else if (const json::value *token = change->if_contains(kTokenKey); token && token->is_string()) {
                m_tokens.insert(qstr(token->get_string()), integer(*change, kUserKey).value_or(0));
                m_tokenSerial = std::max(m_tokenSerial, integer(*change, kSerialKey).value_or(0));
            } else if (const json::value *revoked = change->if_contains(kRevokeKey); revoked && revoked->is_string()) {
                m_tokens.remove(qstr(revoked->get_string()));
            }
        }
    }
    return clean;
}

namespace {

// Written a piece at a time: a shop-sized store is tens of megabytes, and neither a copy of it
// nor its whole text is needed in memory.
void writeSnapshot(const QString &path, const json::object &data, const QHash<QString, qint64> &tokens,
                   qint64 tokenSerial, const QString &journalName)
{
    json::object tokenRows;
    for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it)
        tokenRows[jstr(it.key())] = it.value();
    json::object rest;
    rest[kTokensKey] = std::move(tokenRows);
    rest[kTokenSerialKey] = tokenSerial;
    rest[kJournalKey] = jstr(journalName);
    QByteArray tail = toBytes(rest);
    tail[0] = ','; // the rest of the object after "tables"

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write("{\"" + QByteArray(kTablesKey.data(), qsizetype(kTablesKey.size())) + "\":");
    json::serializer serializer;
    serializer.reset(&data);
    char buffer[1 << 16];
    while (!serializer.done()) {
        const json::string_view piece = serializer.read(buffer);
        file.write(piece.data(), qint64(piece.size()));
    }
    file.write(tail);
    if (!file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

void State::saveFile(const QString &path) const
{
    writeSnapshot(path, m_data, m_tokens, m_tokenSerial, newJournalName());
}

void State::keepIn(const QString &path)
{
    m_journal.reset();
    if (path.isEmpty())
        return;
    // The snapshot first: until it is in place the old one and its journal still stand.
    if (m_cleanSnapshot != path || !QFileInfo::exists(path)) {
        m_snapshotId = newJournalName();
        writeSnapshot(path, m_data, m_tokens, m_tokenSerial, m_snapshotId);
    }
    auto journal = std::make_unique<Journal>();
    journal->snapshotPath = path;
    journal->file.setFileName(journalPath(path));
    if (!journal->file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || journal->file.write(toBytes(json::object{{kJournalKey, jstr(m_snapshotId)}}) + '\n') < 0
        || !syncToDisk(journal->file))
        throw std::runtime_error("cannot write " + journal->file.fileName().toStdString());
    m_journal = std::move(journal);
    m_cleanSnapshot = path;

    Bookkeeping &books = *m_books;
    books.wholeChanged.clear();
    books.rowsChanged.clear();
    books.tokenChanges.clear();
    books.journalledSizes.clear();
    for (const auto &entry : m_data)
        if (entry.value().is_array())
            books.journalledSizes.emplace(std::string(entry.key()), entry.value().get_array().size());
}

void State::commit()
{
    if (!m_journal)
        return;
    Bookkeeping &books = *m_books;
    json::array changes;
    for (const auto &entry : m_data) {
        const std::string_view member(entry.key());
        const json::value &value = entry.value();
        const auto sized = books.journalledSizes.find(member);
        const bool whole = books.wholeChanged.contains(member) || (value.is_array() && sized == books.journalledSizes.end())
                           || (value.is_array() && value.get_array().size() < sized->second);
        if (whole) {
            changes.push_back(json::object{{kSetKey, entry.key()}, {kValueKey, value}});
        } else if (value.is_array()) {
            // Rows handed out to change, and rows appended since the last line.
            const json::array &rows = value.get_array();
            std::set<std::size_t> places;
            if (const auto changed = books.rowsChanged.find(member); changed != books.rowsChanged.end())
                places = changed->second;
            for (std::size_t place = sized->second; place < rows.size(); ++place)
                places.insert(place);
            for (const std::size_t place : places)
                if (place < rows.size())
                    changes.push_back(json::object{{kSetKey, entry.key()}, {kAtKey, qint64(place)}, {kValueKey, rows[place]}});
        }
        if (value.is_array())
            books.journalledSizes[std::string(member)] = value.get_array().size();
    }
    for (const json::value &token : books.tokenChanges)
        changes.push_back(token);
    books.wholeChanged.clear();
    books.rowsChanged.clear();
    books.tokenChanges.clear();
    if (changes.empty())
        return;
    m_cleanSnapshot.clear();
    QFile &file = m_journal->file;
    if (file.write(toBytes(changes) + '\n') < 0 || !syncToDisk(file))
        qWarning("fake API: cannot write %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
}

} // namespace FakeApi
