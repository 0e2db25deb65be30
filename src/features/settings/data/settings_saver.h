#pragma once

#include "core/utils/json.h"

#include <QString>

#include <QCoroTask>

#include <optional>

class ApiClient;
class QObject;
class SessionCubit;

// The store settings change only through a multipart POST to "/settings" followed by a session
// refresh, so every screen reads the new values from the session. Callers send only the keys
// they change: the service keeps the rest.
namespace StoreSettings {

inline constexpr const char *kPath = "/settings";

// The request's fields: the tenant's name, the business type (the given one, else the
// tenant's) and the partial settings map.
json::object fields(const json::object &tenant, json::object settings,
                    const std::optional<QString> &businessType = std::nullopt);

} // namespace StoreSettings

// Sends `settings` for the signed-in store, then refreshes the session unless `context` (the
// calling screen) has gone meanwhile. Catches nothing: a refused or unanswered save reaches the
// caller, and the session is then not refreshed.
QCoro::Task<void> saveStoreSettings(QObject *context, ApiClient &api, SessionCubit &sessions, json::object settings,
                                    std::optional<QString> businessType = std::nullopt);
