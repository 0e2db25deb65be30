#include "route_helpers.h"

namespace FakeApi {

QString textOf(const json::value *value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return qstr(value->get_string());
    return QString::fromUtf8(toBytes(*value));
}

QString stringOf(const json::value *value)
{
    return value && value->is_string() ? qstr(value->get_string()) : QString();
}

std::optional<double> numberOf(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return value->to_number<double>();
    if (value->is_string()) {
        bool ok = false;
        const double d = qstr(value->get_string()).trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::optional<double> typedNumberOf(const json::value *value)
{
    if (!value || !value->is_string())
        return numberOf(value);
    const json::value plain(qstr(value->get_string()).remove(QLatin1Char(',')).toStdString());
    return numberOf(&plain);
}

Response invalid(std::string_view field, const QString &message)
{
    json::object errors;
    errors[jkey(field)] = json::array{jstr(message)};
    return Response::error(422, message, std::move(errors));
}

} // namespace FakeApi

#include "fake_state.h"

namespace FakeApi {

bool userCan(const State &state, std::optional<qint64> userId, std::string_view permission)
{
    const json::object *user = userId ? state.find("users", *userId) : nullptr;
    const json::value *roleId = user ? user->if_contains("role_id") : nullptr;
    const std::optional<double> role = numberOf(roleId);
    const json::object *row = role ? state.find("roles", qint64(*role)) : nullptr;
    const json::value *keys = row ? row->if_contains("permissions") : nullptr;
    if (!keys || !keys->is_array())
        return false;
    for (const json::value &key : keys->get_array())
        if (key.is_string() && key.get_string() == jkey(permission))
            return true;
    return false;
}

} // namespace FakeApi
