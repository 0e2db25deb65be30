#include "fake_state.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

#ifndef TAVLINO_FAKE_API_SEED_DIR
#define TAVLINO_FAKE_API_SEED_DIR "seed"
#endif

namespace FakeApi {

namespace {

constexpr auto kTablesKey = "tables";
constexpr auto kTokensKey = "tokens";

json::string_view key(std::string_view name)
{
    return json::string_view(name.data(), name.size());
}

json::value readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray text = file.readAll();
    std::error_code ec;
    json::value value = json::parse(json::string_view(text.constData(), static_cast<std::size_t>(text.size())), ec);
    if (ec || !value.is_object())
        throw std::runtime_error(path.toStdString() + " is not a JSON object");
    return value;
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

QString State::defaultSeedDir()
{
    return QStringLiteral(TAVLINO_FAKE_API_SEED_DIR);
}

State State::fromFile(const QString &path)
{
    const json::value saved = readJsonFile(path);
    State state;
    if (const json::value *tables = saved.get_object().if_contains(kTablesKey); tables && tables->is_object())
        state.m_data = tables->get_object();
    if (const json::value *tokens = saved.get_object().if_contains(kTokensKey); tokens && tokens->is_object())
        for (const auto &entry : tokens->get_object())
            if (entry.value().is_int64())
                state.m_tokens.insert(qstr(entry.key()), entry.value().get_int64());
    state.m_tokenSerial = state.m_tokens.size();
    return state;
}

void State::saveFile(const QString &path) const
{
    json::object tokens;
    for (auto it = m_tokens.constBegin(); it != m_tokens.constEnd(); ++it)
        tokens[jstr(it.key())] = it.value();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(toBytes(json::object{{kTablesKey, m_data}, {kTokensKey, std::move(tokens)}}));
    if (!file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

json::array &State::table(std::string_view name)
{
    json::value &slot = m_data[key(name)];
    if (!slot.is_array())
        slot = json::array();
    return slot.get_array();
}

json::object &State::record(std::string_view name)
{
    json::value &slot = m_data[key(name)];
    if (!slot.is_object())
        slot = json::object();
    return slot.get_object();
}

json::object *State::findById(std::string_view tableName, qint64 id)
{
    for (json::value &row : table(tableName)) {
        json::object *object = row.if_object();
        if (!object)
            continue;
        const json::value *rowId = object->if_contains("id");
        if (rowId && rowId->is_number() && rowId->to_number<double>() == static_cast<double>(id))
            return object;
    }
    return nullptr;
}

qint64 State::nextId(std::string_view tableName)
{
    qint64 largest = 0;
    for (const json::value &row : table(tableName)) {
        const json::object *object = row.if_object();
        const json::value *rowId = object ? object->if_contains("id") : nullptr;
        if (rowId && rowId->is_number())
            largest = std::max(largest, static_cast<qint64>(rowId->to_number<double>()));
    }
    return largest + 1;
}

QString State::issueToken(qint64 userId)
{
    // Unique and opaque enough for a loopback test server; not a security boundary.
    const QByteArray seed = QByteArray::number(userId) + ':' + QByteArray::number(++m_tokenSerial);
    const QString token = QString::number(userId) + QLatin1Char('|')
        + QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(40));
    m_tokens.insert(token, userId);
    return token;
}

std::optional<qint64> State::userForToken(const QString &token) const
{
    const auto found = m_tokens.constFind(token);
    return found == m_tokens.constEnd() ? std::nullopt : std::optional<qint64>(found.value());
}

void State::revokeToken(const QString &token)
{
    m_tokens.remove(token);
}

} // namespace FakeApi
