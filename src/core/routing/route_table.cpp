/*
 * Finds the pages a path opens by a depth-first search through the route tree. Each matching route
 * consumes its segments, adds its page to a shared chain and hands the rest to its sub-routes; the
 * first branch that uses up every segment wins. The pages point into the caller's route list,
 * which must outlive them unchanged.
 */
#include "core/routing/route_table.h"

#include <QUrl>

namespace {

QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// `depth` is how many segments of a full path the parent's pattern already stands for.
bool matchAt(const RouteDef &route, const QStringList &segments, qsizetype position, qsizetype depth,
             const QHash<QString, QString> &params, QList<MatchedPage> &chain)
{
    const QStringList full = segmentsOf(route.path);
    // A full path drops what its parents cover: "/invoices/:id" at depth 1 leaves ":id". A path
    // without a leading slash is used whole.
    const QStringList pattern = route.path.startsWith(QLatin1Char('/')) ? full.mid(depth) : full;
    // A pattern with no segments left, such as "/", never matches, so each level of the recursion
    // consumes something.
    if (pattern.isEmpty() || position + pattern.size() > segments.size())
        return false;
    // A copy for each branch, so parameters from a failed attempt do not reach its siblings.
    QHash<QString, QString> found = params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &want = pattern.at(i);
        const QString &have = segments.at(position + i);
        if (want.startsWith(QLatin1Char(':')))
            found.insert(want.mid(1), have);
        else if (want != have)
            return false;
    }
    const qsizetype next = position + pattern.size();
    // For "/invoices/5/return" the nested pages get "/invoices", "/invoices/5" and the full path.
    chain.append({&route, QLatin1Char('/') + segments.mid(0, next).join(QLatin1Char('/')), found});
    if (next == segments.size())
        return true;
    for (const RouteDef &child : route.routes)
        if (matchAt(child, segments, next, depth + pattern.size(), found, chain))
            return true;
    // A dead end takes its own page back off, leaving the chain as the next sibling expects it.
    chain.removeLast();
    return false;
}

} // namespace

std::optional<QString> RouteState::param(const QString &name) const
{
    const auto it = pathParams.constFind(name);
    if (it == pathParams.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<qint64> RouteState::parseId(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number that fits: "12a" or an overflow gives none.
    const qint64 value = text->toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

QList<MatchedPage> matchRoutes(const QList<RouteDef> &routes, const QString &path)
{
    const QStringList segments = segmentsOf(path);
    QList<MatchedPage> chain;
    for (const RouteDef &route : routes)
        if (matchAt(route, segments, 0, 0, {}, chain))
            return chain;
    return {};
}
