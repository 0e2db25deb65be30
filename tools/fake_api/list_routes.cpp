#include "list_routes.h"

#include "fake_server.h"
#include "routes.h"

#include <algorithm>

namespace FakeApi {

namespace {

// Every table of the state as a paged list, for lists that have no route of their own yet.
constexpr auto kAnyTablePath = "/lists/:table";
constexpr auto kTableParam = "table";
constexpr auto kPageParam = "page";
constexpr auto kPerPageParam = "per_page";
constexpr auto kSearchParam = "search";
constexpr auto kSortParam = "sort";
constexpr auto kDirParam = "dir";
constexpr auto kFromParam = "from";
constexpr auto kToParam = "to";
constexpr auto kDescending = "desc";
constexpr qint64 kDefaultPerPage = 10;

QString fieldText(const json::value &value)
{
    if (value.is_string())
        return qstr(value.get_string());
    if (value.is_int64())
        return QString::number(value.get_int64());
    if (value.is_uint64())
        return QString::number(value.get_uint64());
    if (value.is_double())
        return QString::number(value.get_double());
    if (value.is_bool())
        return value.get_bool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

bool mentions(const json::object &row, const QString &text)
{
    return std::any_of(row.begin(), row.end(), [&](const auto &field) {
        return field.value().is_string() && qstr(field.value().get_string()).contains(text, Qt::CaseInsensitive);
    });
}

// Numbers order as numbers, everything else as text.
bool before(const json::value *a, const json::value *b)
{
    if (!a || !b)
        return !a && b;
    if (a->is_number() && b->is_number())
        return a->to_number<double>() < b->to_number<double>();
    return fieldText(*a) < fieldText(*b);
}

Response answer(const Request &request, const json::array &rows, const ListControl::Options &options)
{
    qint64 page = 1;
    qint64 perPage = kDefaultPerPage;
    QString search, sort, dir, from, to;
    QList<std::pair<QString, QString>> equal;
    for (const auto &[key, value] : request.query) {
        if (key == QLatin1String(kPageParam))
            page = value.toLongLong();
        else if (key == QLatin1String(kPerPageParam))
            perPage = value.toLongLong();
        else if (key == QLatin1String(kSearchParam))
            search = value;
        else if (key == QLatin1String(kSortParam))
            sort = value;
        else if (key == QLatin1String(kDirParam))
            dir = value;
        else if (key == QLatin1String(kFromParam))
            from = value;
        else if (key == QLatin1String(kToParam))
            to = value;
        else
            equal.append({key, value});
    }

    std::vector<const json::object *> kept;
    for (const json::value &value : rows) {
        if (!value.is_object())
            continue;
        const json::object &row = value.get_object();
        if (!search.isEmpty() && !mentions(row, search))
            continue;
        const bool matches = std::all_of(equal.begin(), equal.end(), [&](const auto &filter) {
            const json::value *field = row.if_contains(jstr(filter.first));
            return !field || fieldText(*field) == filter.second;
        });
        if (!matches)
            continue;
        if (!from.isEmpty() || !to.isEmpty()) {
            const json::value *dated = row.if_contains(options.dateField);
            const QString day = dated ? fieldText(*dated).left(10) : QString();
            if (day.isEmpty() || (!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
                continue;
        }
        kept.push_back(&row);
    }
    if (!sort.isEmpty()) {
        const json::string key = jstr(sort);
        const bool descending = dir == QLatin1String(kDescending);
        std::stable_sort(kept.begin(), kept.end(), [&](const json::object *a, const json::object *b) {
            return descending ? before(b->if_contains(key), a->if_contains(key))
                              : before(a->if_contains(key), b->if_contains(key));
        });
    }
    json::array out;
    out.reserve(kept.size());
    for (const json::object *row : kept)
        out.push_back(*row);
    return Response::paged(out, page, perPage);
}

} // namespace

namespace ListControl {

void servePaged(Server &server, const QString &path, std::string_view table, Options options)
{
    const std::string name(table);
    server.route(QStringLiteral("GET"), path, [name, options](const Request &request, State &state) {
        return answer(request, state.table(name), options);
    });
}

QList<std::pair<QString, QString>> lastQuery(const Server &server, const QString &path)
{
    const QList<Request> sent = server.requestsTo(QStringLiteral("GET"), path);
    return sent.isEmpty() ? QList<std::pair<QString, QString>>{} : sent.last().query;
}

} // namespace ListControl

void installListRoutes(Server &server)
{
    server.route(QStringLiteral("GET"), QLatin1String(kAnyTablePath), [](const Request &request, State &state) {
        const std::string table = request.params.value(QLatin1String(kTableParam)).toStdString();
        if (!state.data().contains(table))
            return Response::error(404, QStringLiteral("Not found."));
        return answer(request, state.table(table), {});
    });
}

} // namespace FakeApi
