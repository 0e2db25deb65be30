/*
 * Holds the data side of the fake service's HTTP layer: reading requests and building JSON
 * answers. parseQuery and parseMultipart split raw bytes into lists of the kind the Request
 * accessors search, while ok, error and paged wrap a handler's result in a common envelope and
 * serialise it into the body. Lookups by name return an empty optional or a null pointer when
 * nothing matches, so absent stays distinct from empty.
 */
#include "fake_http.h"

#include <QUrl>

namespace FakeApi {

namespace {

// The value of `key=` in a header such as `form-data; name="x"; filename="y"`.
std::optional<QByteArray> headerParam(const QByteArray &header, const QByteArray &key)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        const qsizetype eq = piece.indexOf('=');
        // The parameter name is lowered but key is not, so callers have to pass key in lower case.
        if (eq < 0 || piece.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> Request::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QList<QByteArray> Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &entry : headers)
        names.append(entry.first);
    return names;
}

// A key given twice yields its first value. A key that is present without a value yields empty
// text, not nullopt.
std::optional<QString> Request::queryValue(const QString &key) const
{
    for (const auto &[name, value] : query)
        if (name == key)
            return value;
    return std::nullopt;
}

json::object Request::jsonObject() const
{
    if (json && json->is_object())
        return json->get_object();
    return {};
}

const FormPart *Request::part(const QString &name) const
{
    for (const FormPart &p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

std::optional<QString> Request::field(const QString &name) const
{
    const FormPart *p = part(name);
    // Parts with a file name count as uploads, even when that name is empty, and are reached
    // through part() instead.
    if (!p || p->fileName)
        return std::nullopt;
    return QString::fromUtf8(p->data);
}

std::optional<qint64> Request::idParam(const QString &name) const
{
    bool ok = false;
    const qint64 id = params.value(name).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Response Response::json(const json::value &value, int status)
{
    return Response{status, toBytes(value), "application/json"};
}

Response Response::ok(json::value data, const QString &message)
{
    json::object envelope;
    envelope["ok"] = true;
    if (!message.isEmpty())
        envelope["message"] = jstr(message);
    envelope["data"] = std::move(data);
    Response response = json(envelope);
    response.ownWords = !message.isEmpty();
    return response;
}

Response Response::error(int status, const QString &message, json::object errors)
{
    json::object envelope;
    envelope["ok"] = false;
    envelope["message"] = jstr(message);
    if (!errors.empty())
        envelope["errors"] = std::move(errors);
    Response response = json(envelope, status);
    response.ownWords = true;
    return response;
}

Response Response::paged(const json::array &rows, qint64 page, qint64 perPage)
{
    return paged(static_cast<qint64>(rows.size()), page, perPage, [&](std::size_t i) { return rows[i]; });
}

Response Response::paged(qint64 total, qint64 page, qint64 perPage, const std::function<json::value(std::size_t)> &rowAt)
{
    page = std::max<qint64>(page, 1);
    perPage = std::max<qint64>(perPage, 1);
    // A remainder adds one page: 25 rows at 10 a page make 2 + 1 = 3 pages, and page 3 runs from
    // row 20 up to 25. No rows still make one page.
    const qint64 lastPage = std::max<qint64>(1, total / perPage + (total % perPage ? 1 : 0));
    json::array slice;
    // A page past the end gives an empty list while meta repeats the page asked for. The test also
    // keeps the multiplication from overflowing on a huge page number.
    if (page <= lastPage) {
        const qint64 first = (page - 1) * perPage;
        const qint64 end = first + std::min(perPage, std::max<qint64>(0, total - first));
        slice.reserve(std::size_t(end - first));
        for (qint64 i = first; i < end; ++i)
            slice.push_back(rowAt(static_cast<std::size_t>(i)));
    }
    json::object envelope;
    envelope["ok"] = true;
    envelope["data"] = std::move(slice);
    envelope["meta"] = json::object{{"total", total}, {"page", page}, {"per_page", perPage}, {"last_page", lastPage}};
    Response response = json(envelope);
    response.emptyList = total == 0;
    return response;
}

Response Response::withNoPages() const
{
    std::error_code failed;
    // Parses the finished body again. The error code keeps a body that is not JSON from throwing,
    // and such a response is returned unchanged.
    json::value envelope = json::parse(json::string_view(body.constData(), std::size_t(body.size())), failed);
    json::value *meta = failed || !envelope.is_object() ? nullptr : envelope.as_object().if_contains("meta");
    if (!meta || !meta->is_object())
        return *this;
    meta->as_object()["last_page"] = 0;
    Response response = *this;
    response.body = toBytes(envelope);
    return response;
}

Response Response::raw(int status, QByteArray body, QByteArray contentType)
{
    return Response{status, std::move(body), std::move(contentType)};
}

QList<std::pair<QString, QString>> parseQuery(const QByteArray &rawQuery)
{
    QList<std::pair<QString, QString>> items;
    const auto decode = [](QByteArray piece) {
        // Plus signs go first: once percent escapes are decoded, a plus written as %2B could not
        // be told from one that stands for a space.
        piece.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(piece));
    };
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        items.append(eq < 0 ? std::pair{decode(pair), QString()} : std::pair{decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return items;
}

QList<FormPart> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<FormPart> parts;
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return parts;
    const std::optional<QByteArray> boundary = headerParam(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return parts;
    const QByteArray delimiter = "--" + *boundary;
    qsizetype pos = body.indexOf(delimiter);
    // Each round begins with pos at a delimiter. Two dashes after it mark the end; a part without
    // the blank line after its headers or without a following delimiter stops the loop, and the
    // parts read so far are kept.
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, so both are searched for as
        // one text and the break stays out of the data. Starting at headersEnd + 4 lets an empty
        // part match at once with length 0.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            break;
        FormPart part;
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParam(value, "name").value_or(QByteArray()));
                if (const auto fileName = headerParam(value, "filename"))
                    part.fileName = QString::fromUtf8(*fileName);
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(std::move(part));
        // Skips the line break so that pos is at the delimiter again, as the loop expects.
        pos = next + 2;
    }
    return parts;
}

QByteArray toBytes(const json::value &value)
{
    const std::string text = json::serialize(value);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

json::string jstr(const QString &text)
{
    // Sizes are counted in UTF-8 bytes, not in characters. The local array must stay alive until
    // json::string has copied the view.
    const QByteArray utf8 = text.toUtf8();
    return json::string(json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString qstr(json::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace FakeApi
