/*
 * Answers a GET for one table of the state with a page of its rows, filtered and ordered by the
 * query. Lists registered through servePaged and the general table route both end in answer, which
 * splits the query keys into paging, search, order, dates, special matchers and plain equality. It
 * asks the state for the selection under a text key built from those choices. A selection holds
 * row positions, not rows, and only the paging step at the end turns positions back into rows.
 */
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

// The text a query value is compared with. True reads "1", so "is_active=1" finds it and
// "is_active=true" does not; null, arrays and objects read as empty.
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

// Looks at the row's own string fields only: a number, or text inside a nested object, is not
// found by a search.
bool mentions(const json::object &row, const QString &text)
{
    return std::any_of(row.begin(), row.end(), [&](const auto &field) {
        return field.value().is_string() && qstr(field.value().get_string()).contains(text, Qt::CaseInsensitive);
    });
}

// Numbers order as numbers, everything else as text.
bool before(const json::value *a, const json::value *b)
{
    // A missing field orders before a present one, and two missing fields are equal, as a sort's
    // comparison must have it.
    if (!a || !b)
        return !a && b;
    if (a->is_number() && b->is_number())
        return a->to_number<double>() < b->to_number<double>();
    return fieldText(*a) < fieldText(*b);
}

Response answer(const Request &request, const State &state, std::string_view table, const ListControl::Options &options)
{
    qint64 page = 1;
    qint64 perPage = kDefaultPerPage;
    QString search, sort, dir, from, to;
    QList<std::pair<QString, QString>> equal;
    QList<std::pair<ListControl::Options::Matcher, QString>> special;
    // Everything but the page names the rows kept, so paging through them works them out once.
    QString selected = QStringLiteral("list ") + QString::fromUtf8(table.data(), qsizetype(table.size()));
    for (const auto &[key, value] : request.query) {
        // The page and its size stay out of the key, so page 2 asks for the same selection as page
        // 1.
        if (key == QLatin1String(kPageParam)) {
            page = value.toLongLong();
            continue;
        }
        if (key == QLatin1String(kPerPageParam)) {
            perPage = value.toLongLong();
            continue;
        }
        selected += QLatin1Char('\n') + key + QLatin1Char('=') + value;
        if (key == QLatin1String(kSearchParam))
            search = value;
        else if (key == QLatin1String(kSortParam))
            sort = value;
        else if (key == QLatin1String(kDirParam))
            dir = value;
        else if (key == QLatin1String(kFromParam))
            from = value;
        else if (key == QLatin1String(kToParam))
            to = value;
        else if (const auto matcher = std::find_if(options.matchers.begin(), options.matchers.end(),
                                                   [&key](const auto &m) { return key == QLatin1String(m.first.data(), qsizetype(m.first.size())); });
                 matcher != options.matchers.end())
            special.append({matcher->second, value});
        else
            equal.append({key, value});
    }
    // Without a sort the whole default order applies, so a "dir" sent alone is overridden. It
    // joins the key because the order of the positions depends on it.
    if (sort.isEmpty() && !options.defaultSort.empty()) {
        sort = QString::fromUtf8(options.defaultSort.data(), qsizetype(options.defaultSort.size()));
        dir = options.defaultDescending ? QLatin1String(kDescending) : QLatin1String("asc");
        selected += QStringLiteral("\nsort=") + sort + QStringLiteral("\ndir=") + dir;
    }
    selected += QStringLiteral("\ndate=") + QString::fromUtf8(options.dateField.data(), qsizetype(options.dateField.size()));

    const json::array &rows = state.rows(table);
    const State::Selection kept = state.selection(selected, {table}, [&] {
        std::vector<std::size_t> places;
        for (std::size_t place = 0; place < rows.size(); ++place) {
            if (!rows[place].is_object())
                continue;
            const json::object &row = rows[place].get_object();
            if (!search.isEmpty() && !mentions(row, search))
                continue;
            // A row without the named field passes: "status=paid" keeps the paid rows and those
            // with no status at all, so an unknown key filters nothing.
            const bool matches = std::all_of(equal.begin(), equal.end(), [&](const auto &filter) {
                const json::value *field = row.if_contains(jstr(filter.first));
                return !field || fieldText(*field) == filter.second;
            });
            if (!matches)
                continue;
            if (!std::all_of(special.begin(), special.end(), [&](const auto &m) { return m.first(row, m.second); }))
                continue;
            if (!from.isEmpty() || !to.isEmpty()) {
                const json::value *dated = row.if_contains(options.dateField);
                // The first ten characters are the day of an ISO time: "2024-05-03T10:00:00" gives
                // "2024-05-03". ISO days compare as text in date order, both ends are included,
                // and a row with no date is dropped once either end is given.
                const QString day = dated ? fieldText(*dated).left(10) : QString();
                if (day.isEmpty() || (!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
                    continue;
            }
            places.push_back(place);
        }
        if (!sort.isEmpty()) {
            const json::string key = jstr(sort);
            const bool descending = dir == QLatin1String(kDescending);
            // Descending swaps the two rows instead of negating the result, so equal rows keep the
            // table's order in both directions. Rows missing the field come first ascending and
            // last descending.
            std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
                const json::object &x = rows[a].get_object();
                const json::object &y = rows[b].get_object();
                return descending ? before(y.if_contains(key), x.if_contains(key))
                                  : before(x.if_contains(key), y.if_contains(key));
            });
        }
        return places;
    });
    // The index counts within the selection: with positions 4 and 7 kept, index 1 is row 7 of the
    // table.
    return Response::paged(qint64(kept->size()), page, perPage,
                           [&](std::size_t i) { return rows[(*kept)[i]]; });
}

} // namespace

namespace ListControl {

bool recordedBy(const json::object &row, const QString &userId)
{
    // A filled "user_id" settles it and "user" is not looked at; only a missing or null one falls
    // through to the nested id.
    if (const json::value *id = row.if_contains("user_id"); id && !id->is_null())
        return fieldText(*id) == userId;
    const json::value *user = row.if_contains("user");
    const json::value *id = user && user->is_object() ? user->get_object().if_contains("id") : nullptr;
    return id && !id->is_null() && fieldText(*id) == userId;
}

void servePaged(Server &server, const QString &path, std::string_view table, Options options)
{
    // The handler outlives this call, so the table's name is copied. The options are copied too,
    // but their string views still point at the caller's text, which must last as long as the
    // server; literals do.
    const std::string name(table);
    server.route(QStringLiteral("GET"), path, [name, options](const Request &request, State &state) {
        return answer(request, state, name, options);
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
        // Default options: dated by "date", in the table's order unless the request sorts.
        return answer(request, state, table, {});
    });
}

} // namespace FakeApi
