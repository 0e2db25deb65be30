/*
 * Builds the multipart fields from the signed-in tenant and the caller's partial settings, posts
 * them, then refreshes the session.
 */
#include "features/settings/data/settings_saver.h"

#include "core/auth/session_cubit.h"
#include "core/network/api_client.h"
#include "core/store/store_profile.h"

#include <QObject>
#include <QPointer>

namespace StoreSettings {

json::object fields(const json::object &tenant, json::object settings, const std::optional<QString> &businessType)
{
    json::object out;
    out["name"] = Json::jstr(Json::text(tenant, Session::kName));
    // The tenant's stored value is copied as it is; with neither a given nor a stored type the
    // field is sent as JSON null.
    const json::value *storedType = Json::find(tenant, StoreProfile::kBusinessType);
    out["business_type"] = businessType ? json::value(Json::jstr(*businessType))
                           : storedType  ? *storedType
                                         : json::value(nullptr);
    out[Session::kSettings] = std::move(settings);
    return out;
}

} // namespace StoreSettings

QCoro::Task<void> saveStoreSettings(QObject *context, ApiClient &api, SessionCubit &sessions, json::object settings,
                                    std::optional<QString> businessType)
{
    // Taken before the await, because the raw pointer cannot tell afterwards whether the screen
    // was destroyed.
    QPointer<QObject> alive(context);
    const std::optional<Session> session = sessions.session();
    const json::object tenant = session ? session->tenant() : json::object();
    // Made before the await: GCC 12 destroys temporaries of an awaited call twice.
    QCoro::Task<json::object> post =
        api.multipart(QString::fromLatin1(StoreSettings::kPath), StoreSettings::fields(tenant, std::move(settings), businessType));
    co_await std::move(post);
    // A caller that passed a null context has no screen to lose, so its session is refreshed
    // regardless.
    if (context && !alive)
        co_return;
    co_await sessions.refresh();
}
