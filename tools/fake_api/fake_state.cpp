#include "fake_state.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <stdexcept>

#ifndef TAVLINO_FAKE_API_SEED_DIR
#define TAVLINO_FAKE_API_SEED_DIR "seed"
#endif

namespace FakeApi {

namespace {

json::string_view key(std::string_view name)
{
    return json::string_view(name.data(), name.size());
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
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read seed file " + name.toStdString());
        const QByteArray text = file.readAll();
        std::error_code ec;
        json::value value = json::parse(json::string_view(text.constData(), static_cast<std::size_t>(text.size())), ec);
        if (ec || !value.is_object())
            throw std::runtime_error("seed file " + name.toStdString() + " is not a JSON object");
        for (auto &entry : value.get_object())
            state.m_data[entry.key()] = std::move(entry.value());
    }
    return state;
}

QString State::defaultSeedDir()
{
    return QStringLiteral(TAVLINO_FAKE_API_SEED_DIR);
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
