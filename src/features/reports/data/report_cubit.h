#pragma once

#include "core/utils/cubit.h"
#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class ApiClient;

// What a report screen shows, whichever report it is: summary values, rows, paging, and the
// filters of the last request.
struct ReportState
{
    bool loading = true;
    std::exception_ptr error;
    json::object summary;
    json::array rows; // every element a map
    std::optional<json::object> meta;
    json::object filters;

    // The table's column keys: the first row's keys in their order, without the ids.
    QStringList columns() const;
};

// The state holder of one report screen. Loads nothing by itself.
class ReportCubit final : public Cubit<ReportState>
{
public:
    // A GET of a path with a query, the way the REST client sends one.
    using Fetch = std::function<QCoro::Task<json::object>(QString path, json::object query)>;

    ReportCubit(ApiClient &api, QString key, json::object initialFilters, QObject *parent = nullptr);
    ReportCubit(Fetch fetch, QString key, json::object initialFilters, QObject *parent = nullptr);

    const QString &key() const { return m_key; }

    // Puts `patch` over the filters (null or "" removes a key) and asks the server. Returns
    // when the request has ended; a failure lands in the state, never here. When loads
    // overlap only the latest one's answer is applied: an older reply would otherwise put
    // back rows for filters the user has already changed.
    QCoro::Task<> load(json::object patch = {});

    // Every row the shown filters give, not only the shown page: the pages are asked for one
    // after another from the first (`progress` hears each page that arrived and the last
    // one). A report without paging gives the rows it shows. Failures reach the caller; the
    // state is left as it is.
    QCoro::Task<json::array> allRows(std::function<void(qint64 page, qint64 lastPage)> progress = {});

    // The filters `patch` gives from `current`, in the order they are sent.
    static json::object patched(const json::object &current, const json::object &patch);
    // The summary, rows and paging of a reply; throws Json::FormatError for a reply of the
    // wrong shape.
    struct Parsed
    {
        json::object summary;
        json::array rows;
        std::optional<json::object> meta;
    };
    static Parsed parseReply(const json::object &reply);

private:
    Fetch m_fetch;
    QString m_key;
    quint64 m_loads = 0;
};
