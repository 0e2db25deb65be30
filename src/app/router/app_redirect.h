#pragma once

#include "core/auth/session_cubit.h"
#include "core/routing/paths.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>

// What the redirect reads: the language holder's two flags and the session state.
struct RedirectInput
{
    bool languageLoaded = false;
    bool languageChosen = false;
    SessionState session = SessionUnknown{};
};

// The one rule of what a user may see, run before every navigation with the matched path (no
// query). None means the location stays; otherwise the location to go to instead.
std::optional<QString> appRedirect(const RedirectInput &input, const QString &matchedPath);

// Where /switching goes on: the location in its "to" parameter, or /home when that is absent,
// is not a path of this application or would lead through /switching again.
QString switchingTarget(const std::optional<QString> &to);

// A navigation whose redirects did not settle within the limit.
struct RedirectLoop
{
    QStringList visited;
};

// Follows the redirect from `location` (a full location text) until it stays, at most `limit`
// redirects in a row; the settled location text, or the loop.
std::variant<QString, RedirectLoop> resolveRedirects(
    const QString &location, const std::function<std::optional<QString>(const QString &matchedPath)> &redirect,
    int limit);
