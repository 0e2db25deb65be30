#pragma once

#include "core/pagination/paged.h"
#include "core/utils/json.h"

#include <QString>

#include <QCoroTask>

class ApiClient;

// The REST calls behind the invoice screens. Holds only the client, so each screen makes its
// own. Failures are the client's ApiException; a reply whose "data" is not an object fails
// with Json::FormatError. Invoices stay maps: the screens and the printed documents read the
// same keys.
class InvoicesApi
{
public:
    static constexpr auto kInvoicesPath = "/invoices";
    static constexpr auto kFindPath = "/invoices/find";

    explicit InvoicesApi(ApiClient &api);

    // The list's filters in their own order, empty ones left out, then the page.
    QCoro::Task<Paged<json::object>> page(int page, int perPage, json::object filters);
    QCoro::Task<json::object> show(qint64 id);
    // A receipt's type ("sale" or "purchase") and number.
    QCoro::Task<json::object> find(QString type, QString number);
    QCoro::Task<json::object> cancel(qint64 id, QString reason);
    // Posts a new invoice body (a return).
    QCoro::Task<json::object> create(json::object body);

    // The query `page` sends: exposed so its order can be checked without a server.
    static json::object pageQuery(int page, int perPage, const json::object &filters);

private:
    ApiClient *m_api;
};
