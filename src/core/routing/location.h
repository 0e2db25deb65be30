#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Where a screen is: a slash path and an optional query ("/invoices/find?code=S-12&return=1").
// The query keeps its order and its repeated keys.
class Location
{
public:
    using QueryItem = std::pair<QString, QString>;

    Location() : m_path(QStringLiteral("/")) {}
    explicit Location(QString path, QList<QueryItem> query = {});

    // Reads a location as written in code or carried in a query parameter. Percent escapes are
    // decoded, "+" in the query is a space, a fragment is dropped, and a trailing slash is not
    // part of the path.
    static Location parse(const QString &text);

    // The matched path: the location without its query.
    const QString &path() const { return m_path; }
    const QList<QueryItem> &query() const { return m_query; }
    // The first value of the key, none when absent.
    std::optional<QString> queryValue(const QString &key) const;

    // The path with its query encoded, so that it reads back as the same location.
    QString toString() const;

    bool operator==(const Location &) const = default;

private:
    QString m_path;
    QList<QueryItem> m_query;
};
