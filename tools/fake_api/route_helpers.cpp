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

Response invalid(std::string_view field, const QString &message)
{
    json::object errors;
    errors[jkey(field)] = json::array{jstr(message)};
    return Response::error(422, message, std::move(errors));
}

} // namespace FakeApi
