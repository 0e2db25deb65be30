/*
 * Reads location text into a path and an ordered list of query items, and writes it back as text.
 * Both ways of building a location with a path go through the same normalisation, so equal places
 * compare equal whether or not they were written with a trailing slash. Lookups scan the list from
 * the front, which is why repeated keys can be kept.
 */
#include "core/routing/location.h"

#include <QUrl>

namespace {

// An empty path becomes "/", and "invoices/" becomes "/invoices".
QString normalisedPath(QString path)
{
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString decodeQueryPart(QString text)
{
    // Must come before the percent decoding: a real plus arrives as "%2B" and would otherwise end
    // up as a space.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encodeQueryPart(const QString &text)
{
    // Everything but the unreserved characters is escaped, so "/", "?", "&" and "=" inside a
    // value (a location carried in a query parameter) survive the round trip.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

Location::Location(QString path, QList<QueryItem> query)
    : m_path(normalisedPath(std::move(path))), m_query(std::move(query))
{
}

Location Location::parse(const QString &text)
{
    QString rest = text;
    // The fragment goes first, so a "?" inside it cannot start a query.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype mark = rest.indexOf(QLatin1Char('?'));
    const QString path = QUrl::fromPercentEncoding((mark >= 0 ? rest.left(mark) : rest).toUtf8());
    QList<QueryItem> query;
    if (mark >= 0) {
        const QStringList pairs = rest.mid(mark + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
        for (const QString &pair : pairs) {
            // Only the first "=" separates, so "a=b=c" gives the key "a" and the value "b=c".
            // Decoding waits until after the splits, which keeps an escaped "&" or "=" inside its
            // value.
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq < 0)
                query.append({decodeQueryPart(pair), QString()});
            else
                query.append({decodeQueryPart(pair.left(eq)), decodeQueryPart(pair.mid(eq + 1))});
        }
    }
    return Location(path, std::move(query));
}

std::optional<QString> Location::queryValue(const QString &key) const
{
    for (const QueryItem &item : m_query)
        if (item.first == key)
            return item.second;
    return std::nullopt;
}

QString Location::toString() const
{
    if (m_query.isEmpty())
        return m_path;
    QStringList pairs;
    for (const QueryItem &item : m_query)
        pairs << encodeQueryPart(item.first) + QLatin1Char('=') + encodeQueryPart(item.second);
    return m_path + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}
