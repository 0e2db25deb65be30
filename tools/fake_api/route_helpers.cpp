/*
 * Turns loosely typed request data into JSON and plain values, and checks role permissions against
 * the fake state. Multipart form names with brackets are unfolded into nested objects first, then
 * objects keyed by indexes are turned into arrays. The number readers accept numeric text as well
 * as JSON numbers and give an empty optional when nothing parses, so callers must handle that
 * case. The permission check relies on the same reader for the role id.
 */
#include "route_helpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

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
        // The whole trimmed text must parse: " 12.5 " gives 12.5, while "12kg" gives no number.
        const double d = qstr(value->get_string()).trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

namespace {

// Maps whose keys are all 0, 1, 2, ... become lists in that order ("barcodes[0][barcode]").
json::value listsFromIndexes(json::value value)
{
    json::object *map = value.if_object();
    if (!map)
        return value;
    // Children are converted first, so nested lists work even when this level stays an object.
    for (auto &entry : *map)
        entry.value() = listsFromIndexes(std::move(entry.value()));
    std::vector<std::pair<qint64, json::value>> items;
    for (auto &entry : *map) {
        bool ok = false;
        const qint64 index = qstr(entry.key()).toLongLong(&ok);
        if (!ok || index < 0)
            return value;
        // Copied rather than moved, because a later key that is no index returns the map, which
        // must still be intact.
        items.emplace_back(index, entry.value());
    }
    if (items.empty())
        return value;
    // Numeric order, so 10 follows 2 whatever order the parts came in. Gaps close up: keys 2 and 7
    // give a list of two.
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    json::array list;
    for (auto &item : items)
        list.push_back(std::move(item.second));
    return list;
}

} // namespace

json::object formFields(const Request &request, FieldTyper typed)
{
    static const QRegularExpression segment(QStringLiteral("\\[([^\\]]*)\\]"));
    json::object fields;
    for (const FormPart &part : request.parts) {
        if (part.fileName)
            continue;
        const qsizetype bracket = part.name.indexOf(QLatin1Char('['));
        const QString base = bracket < 0 ? part.name : part.name.left(bracket);
        QStringList path{base};
        // "barcodes[0][barcode]" yields the path barcodes, 0, barcode; a name without a bracket
        // starts the search at its end and keeps only the base.
        for (auto it = segment.globalMatch(part.name, bracket < 0 ? part.name.size() : bracket); it.hasNext();)
            path << it.next().captured(1);
        json::value *at = &fields[jstr(path.front())];
        for (qsizetype i = 1; i < path.size(); ++i) {
            // A plain value already stored here is replaced once a later part nests below it.
            if (!at->is_object())
                *at = json::object();
            at = &at->get_object()[jstr(path[i])];
        }
        *at = typed(path.last().toStdString(), QString::fromUtf8(part.data));
    }
    // Must wait until all parts are stored, since the loop above descends through objects only.
    for (auto &entry : fields)
        entry.value() = listsFromIndexes(std::move(entry.value()));
    return fields;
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
    // A failed lookup leaves a null that passes down the chain, so a missing user, role or
    // permission list ends in a refusal.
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
