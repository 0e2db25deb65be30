#pragma once

#include "core/routing/location.h"

#include <QHash>
#include <QList>
#include <QString>

#include <any>
#include <functional>
#include <optional>

class AppScope;
class QWidget;

// What a screen is given when its route is built: the location, its path parameters and the
// extra object handed over with the navigation (never part of the location).
struct RouteState
{
    Location location;
    QHash<QString, QString> pathParams;
    std::any extra;

    const QString &matchedPath() const { return location.path(); }
    std::optional<QString> param(const QString &name) const;
    std::optional<QString> query(const QString &key) const { return location.queryValue(key); }

    // A decimal integer, none when absent or not a number.
    static std::optional<qint64> parseId(const std::optional<QString> &text);
};

// Builds a route's screen from the application's scope (services and state holders, handed
// on to the page) and what the location says; none when the screen cannot be shown with it
// (an id that is not a number), and a not-found page takes its place.
using PageBuilder = std::function<QWidget *(AppScope &scope, const RouteState &state)>;

// A route: its path from `Paths`, written in full; a sub-route's path lies under its parent's
// and the sub-route is a page over its parent. ":name" segments are parameters. Sub-routes are
// tried in order, so literal ones go before parameter ones.
struct RouteDef
{
    QString path;
    // The screen's name, for diagnostics and the pages still to come.
    QString screen;
    PageBuilder build;
    QList<RouteDef> routes = {};
};

// One page of a matched location: its route, the location prefix it stands for and the path
// parameters known at its level.
struct MatchedPage
{
    const RouteDef *route = nullptr;
    QString path;
    QHash<QString, QString> params;
};

// The pages that a path opens, from its top-level route (or section) to the page asked for;
// empty when no route matches.
QList<MatchedPage> matchRoutes(const QList<RouteDef> &routes, const QString &path);
