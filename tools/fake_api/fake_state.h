#pragma once

#include "fake_http.h"

#include <QHash>
#include <QString>

#include <optional>
#include <string_view>

namespace FakeApi {

// Everything the fake service knows: the seeded store and whatever requests have changed.
// Tables are JSON arrays of row objects under a name ("products", "users", ...); routes read
// and write them directly, so a new route needs no new storage code.
class State
{
public:
    State() = default;

    // Loads every *.json file of `dir`; each is an object whose members are tables (arrays)
    // or single records (objects such as "tenant"), merged into one state. Throws
    // std::runtime_error naming the file when one cannot be read.
    static State fromSeedDir(const QString &dir);
    // The seed shipped with the server.
    static QString defaultSeedDir();
    // A state saved with `saveFile` (tables and the issued tokens); throws when unreadable.
    static State fromFile(const QString &path);
    // Written whole and atomically, so a demo that is killed mid-write keeps the last state.
    void saveFile(const QString &path) const;

    json::object &data() { return m_data; }
    const json::object &data() const { return m_data; }

    // A table by name; made empty on first use.
    json::array &table(std::string_view name);
    // A single record by name ("tenant"); made empty on first use.
    json::object &record(std::string_view name);
    // The row of `table` whose "id" is `id`.
    json::object *findById(std::string_view table, qint64 id);
    // One above the largest "id" of the table.
    qint64 nextId(std::string_view table);

    // Bearer tokens: made at sign-in, checked on every authenticated route.
    QString issueToken(qint64 userId);
    std::optional<qint64> userForToken(const QString &token) const;
    void revokeToken(const QString &token);

private:
    json::object m_data;
    QHash<QString, qint64> m_tokens;
    qint64 m_tokenSerial = 0;
};

} // namespace FakeApi
