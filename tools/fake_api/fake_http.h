#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <boost/json.hpp>

#include <functional>
#include <optional>
#include <utility>

namespace FakeApi {

namespace json = boost::json;

// One part of a multipart/form-data body.
struct FormPart
{
    QString name;
    std::optional<QString> fileName; // set for file parts
    QByteArray contentType;
    QByteArray data;
};

// A request as the server saw it, kept for the tests' assertions.
struct Request
{
    QString method;                                   // "GET", "POST", ...
    QString target;                                   // the whole path: "/backend/api/products"
    QString path;                                     // below the API prefix: "/products"
    QByteArray rawQuery;                              // as sent, still encoded
    QList<std::pair<QString, QString>> query;         // decoded, in order
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;
    std::optional<json::value> json; // the body, when it is JSON
    QList<FormPart> parts;           // the body, when it is multipart/form-data
    QHash<QString, QString> params;  // ":id"-style segments of the matched route
    std::optional<qint64> userId;    // the bearer's user on authenticated routes

    // First value of a header, matched without regard to case; none when absent.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // Header names in the order received.
    QList<QByteArray> headerNames() const;
    std::optional<QString> queryValue(const QString &key) const;
    // The JSON body when it is an object, else an empty object.
    json::object jsonObject() const;
    // A multipart text field or file part by name.
    const FormPart *part(const QString &name) const;
    std::optional<QString> field(const QString &name) const;
    // The route parameter as an integer (the ":id" of "/products/:id").
    std::optional<qint64> idParam(const QString &name = QStringLiteral("id")) const;
};

// What a handler answers. The helpers build the service's reply envelope.
struct Response
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // The body is the envelope with a "message" (and perhaps "errors") of the server's own
    // words, which it answers in the language the request asks for (messages.h).
    bool ownWords = false;
    // The body is a page of a list that has no rows at all (`paged` of a total of 0), which a
    // server may count as no pages (Server::setEmptyListsHaveNoPages).
    bool emptyList = false;

    static Response json(const json::value &value, int status = 200);
    // {"ok": true, "message"?, "data"}.
    static Response ok(json::value data = nullptr, const QString &message = {});
    // {"ok": false, "message", "errors"?}.
    static Response error(int status, const QString &message, json::object errors = {});
    // One page of `rows` with the paging "meta" (total, page, per_page, last_page).
    static Response paged(const json::array &rows, qint64 page, qint64 perPage);
    // The same for a list of `total` rows of which only the page is made, by `rowAt` (a row's
    // place in the whole list): a page of a large table reads only its own rows.
    static Response paged(qint64 total, qint64 page, qint64 perPage,
                          const std::function<json::value(std::size_t)> &rowAt);
    static Response raw(int status, QByteArray body, QByteArray contentType = "text/plain");

    // This page of an empty list with "last_page" 0, as the service's sync pull counts the
    // pages of nothing.
    Response withNoPages() const;
};

// Form-style query decoding: "+" is a space, then percent-escapes; order kept.
QList<std::pair<QString, QString>> parseQuery(const QByteArray &rawQuery);
// Splits a multipart/form-data body; an unreadable body gives no parts.
QList<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body);

// Serialises with key order kept (Boost.JSON writes objects in insertion order).
QByteArray toBytes(const json::value &value);
json::string jstr(const QString &text);
QString qstr(json::string_view text);

} // namespace FakeApi
