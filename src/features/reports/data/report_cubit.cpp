/*
 * Fetches one report and turns each reply into the state a screen draws. A load merges a patch
 * into the current filters, emits a loading state, awaits the fetch, parses the reply and emits
 * the outcome. The export path walks the pages through the same parser but emits nothing. Both can
 * resume after the cubit has been deleted, so they hold a guarded pointer and test it before
 * touching members again.
 */
#include "features/reports/data/report_cubit.h"

#include "core/network/api_client.h"
#include "core/utils/fmt.h"

#include <QPointer>

// The first row alone decides the columns: {"id": 1, "label": "A", "total": 5} gives label and
// total. A key that only later rows carry gets no column, and without rows the list is empty.
QStringList ReportState::columns() const
{
    QStringList keys;
    if (rows.empty() || !rows.front().is_object())
        return keys;
    for (const auto &entry : rows.front().get_object()) {
        const QString key = Json::qstr(entry.key());
        if (key != u"id" && key != u"product_id")
            keys << key;
    }
    return keys;
}

namespace {

ReportState firstReportState(const json::object &initial)
{
    ReportState state;
    state.filters["per_page"] = 10;
    // Written after the default, so a per_page from the caller wins over 10.
    for (const auto &entry : initial)
        state.filters[entry.key()] = entry.value();
    return state;
}

} // namespace

ReportCubit::ReportCubit(ApiClient &api, QString key, json::object initialFilters, QObject *parent)
    : ReportCubit(
          [client = QPointer<ApiClient>(&api)](QString path, json::object query) -> QCoro::Task<json::object> {
              return client->get(std::move(path), std::move(query));
          },
          std::move(key), std::move(initialFilters), parent)
{
}

ReportCubit::ReportCubit(Fetch fetch, QString key, json::object initialFilters, QObject *parent)
    : Cubit<ReportState>(firstReportState(initialFilters), parent), m_fetch(std::move(fetch)),
      m_key(std::move(key))
{
}

json::object ReportCubit::patched(const json::object &current, const json::object &patch)
{
    json::object next = current;
    for (const auto &entry : patch)
        next[entry.key()] = entry.value();
    // The blanks are dropped after the merge, so a null in the patch first overwrites the old
    // value and then takes the key away: {"sort": "total", "page": 3} with {"sort": null, "page":
    // 1} leaves {"page": 1}. False and 0 are values and stay.
    json::object kept;
    for (const auto &entry : next) {
        const json::value &value = entry.value();
        if (value.is_null() || (value.is_string() && value.get_string().empty()))
            continue;
        kept[entry.key()] = value;
    }
    return kept;
}

ReportCubit::Parsed ReportCubit::parseReply(const json::object &reply)
{
    Parsed parsed;
    if (const json::value *summary = Json::find(reply, "summary"); summary && !summary->is_null()) {
        if (!summary->is_object())
            throw Json::FormatError("The report's summary is not a map.");
        parsed.summary = summary->get_object();
    }

    const json::value *data = Json::find(reply, "data");
    const json::value *chosen = nullptr;
    if (data && data->is_array()) {
        chosen = data;
    } else if (data && data->is_object()) {
        const json::object &map = data->get_object();
        // Numbers lying beside the rows count as summary values and replace a summary entry of the
        // same name. Texts, lists and nested maps are passed over here.
        for (const auto &entry : map)
            if (entry.value().is_number())
                parsed.summary[entry.key()] = entry.value();
        // "lines" wins when both keys are present. With neither, the reply simply has no rows.
        if (const json::value *lines = Json::find(map, "lines"))
            chosen = lines;
        else if (const json::value *byCategory = Json::find(map, "by_category"))
            chosen = byCategory;
        if (chosen && !chosen->is_array())
            throw Json::FormatError("The report's rows are not a list.");
    }
    if (chosen) {
        // Checked before anything is stored, because the code that reads the rows calls
        // get_object() on each without asking again.
        for (const json::value &row : chosen->get_array())
            if (!row.is_object())
                throw Json::FormatError("A report row is not a map.");
        parsed.rows = chosen->get_array();
    }

    if (const json::value *meta = Json::find(reply, "meta"); meta && !meta->is_null()) {
        if (!meta->is_object())
            throw Json::FormatError("The report's paging is not a map.");
        parsed.meta = meta->get_object();
    }
    return parsed;
}

QCoro::Task<> ReportCubit::load(json::object patch)
{
    const quint64 ticket = ++m_loads;
    // Built on the filters already emitted, so a second change made while the first is still
    // loading keeps the first one's patch as well.
    const json::object filters = patched(state().filters, patch);
    {
        ReportState next = state();
        next.loading = true;
        next.error = nullptr;
        next.filters = filters;
        emit(std::move(next));
    }

    QPointer<CubitBase> alive(this);
    std::optional<Parsed> parsed;
    std::exception_ptr failure;
    try {
        const json::object reply = co_await m_fetch(QStringLiteral("/reports/") + m_key, filters);
        parsed = parseReply(reply);
    } catch (...) {
        // Kept rather than handled here, so that a failure passes the same check as an answer and
        // an outdated one is dropped too.
        failure = std::current_exception();
    }
    // A newer load owns the screen now: its filters are showing and its answer will come.
    if (!alive || isClosed() || ticket != m_loads)
        co_return;

    ReportState next = state();
    next.loading = false;
    next.filters = filters;
    // A failed load changes only the error, the loading flag and the filters; the summary, rows
    // and paging of the last good answer stay.
    if (failure) {
        next.error = failure;
    } else {
        next.error = nullptr;
        next.summary = std::move(parsed->summary);
        next.rows = std::move(parsed->rows);
        next.meta = std::move(parsed->meta);
    }
    emit(std::move(next));
}

QCoro::Task<json::array> ReportCubit::allRows(std::function<void(qint64 page, qint64 lastPage)> progress)
{
    // A copy, so filters changed while the pages arrive cannot mix into the later requests.
    const ReportState shown = state();
    if (!shown.meta)
        co_return shown.rows;
    // Large pages keep the requests few; the server may send fewer, its paging says how many.
    constexpr qint64 kExportPage = 100;
    json::object filters = shown.filters;
    filters["per_page"] = kExportPage;
    json::array rows;
    QPointer<CubitBase> alive(this);
    for (qint64 page = 1;; ++page) {
        filters["page"] = page;
        // The local copy lives in the coroutine's frame, so the callable outlasts the cubit if
        // that is deleted during the wait.
        const Fetch fetch = m_fetch;
        const json::object reply = co_await fetch(QStringLiteral("/reports/") + m_key, filters);
        if (!alive)
            co_return rows;
        Parsed parsed = parseReply(reply);
        for (json::value &row : parsed.rows)
            rows.push_back(std::move(row));
        // A reply without paging counts as the last page. With last_page 3, the loop asks for
        // pages 1, 2 and 3 and stops.
        const qint64 last = parsed.meta ? Fmt::toInt(Json::find(*parsed.meta, "last_page")) : page;
        if (progress)
            progress(page, std::max(page, last));
        // An empty page ends it too: a server whose count moved must not keep it asking.
        if (page >= last || parsed.rows.empty())
            break;
    }
    co_return rows;
}
