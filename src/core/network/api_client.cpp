#include "core/network/api_client.h"

#include "core/errors/api_exception.h"
#include "core/network/reply_watch.h"

#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <QCoroSignal>
#include <QCoroNetworkReply>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

namespace {

constexpr auto kApiPath = "/backend/api";
constexpr std::string_view kOkKey = "ok";
constexpr std::string_view kMessageKey = "message";
constexpr std::string_view kErrorsKey = "errors";
constexpr auto kDefaultFileName = "file.jpg";
constexpr auto kOriginVariable = "TAVLINO_API_URL";

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Query values: booleans travel as 1/0, none and empty texts are left out.
std::optional<QString> queryText(const json::value &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_bool())
        return value.get_bool() ? QStringLiteral("1") : QStringLiteral("0");
    QString text = Json::text(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Form field names come partly from server data (option names); a quote or line break in
// one must not end the part header early. Escaped the way browsers do it.
QByteArray dispositionQuoted(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

// A multipart form written out whole: sent like any other write body, never through Qt's own
// multipart device, which Qt rewinds and sends again when a connection drops.
struct ApiClientForm
{
    QByteArray boundary = "tavlino-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray body;

    void add(const QByteArray &disposition, const QByteArray &contentType, const QByteArray &data)
    {
        body += "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
        if (!contentType.isEmpty())
            body += "Content-Type: " + contentType + "\r\n";
        body += "\r\n" + data + "\r\n";
    }
    QByteArray finished() const { return body + "--" + boundary + "--\r\n"; }
};

void addTextPart(ApiClientForm &form, const QString &name, const QString &value)
{
    form.add("form-data; name=" + dispositionQuoted(name), QByteArray(), value.toUtf8());
}

// Nested maps and lists become bracketed names: attrs[colour][0].
void addFields(ApiClientForm &form, const QString &name, const json::value &value)
{
    switch (value.kind()) {
    case json::kind::null: return;
    case json::kind::object:
        for (const auto &entry : value.get_object())
            addFields(form, name + QLatin1Char('[') + Json::qstr(entry.key()) + QLatin1Char(']'), entry.value());
        return;
    case json::kind::array: {
        int index = 0;
        for (const auto &item : value.get_array())
            addFields(form, name + QLatin1Char('[') + QString::number(index++) + QLatin1Char(']'), item);
        return;
    }
    case json::kind::bool_:
        addTextPart(form, name, value.get_bool() ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    default: addTextPart(form, name, Json::text(value)); return;
    }
}

// The body of a write, readable once. Qt sends a request again on its own when the connection
// closes before the answer comes, but only when it can rewind the body: a payment whose answer
// was lost would otherwise reach the server twice. Random-access so that Qt knows the length;
// unbuffered, with its own read position, so that Qt's peeking and seeking stay in step.
class ApiClientOneShotBody final : public QIODevice
{
public:
    ApiClientOneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 position) override
    {
        if (position < 0 || position > m_bytes.size() || !QIODevice::seek(position))
            return false;
        m_at = position;
        return true;
    }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - m_at);
        if (count <= 0)
            return 0; // the end
        std::memcpy(data, m_bytes.constData() + m_at, static_cast<std::size_t>(count));
        m_at += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

json::object fallbackEnvelope(int status)
{
    return json::object{{kOkKey, false}, {kMessageKey, Json::jstr(QStringLiteral("HTTP %1").arg(status))}};
}

} // namespace

ApiClient::ApiClient(QObject *parent) : ApiClient(configuredOrigin(), nullptr, parent) {}

ApiClient::ApiClient(const QString &origin, QNetworkAccessManager *http, QObject *parent)
    : QObject(parent), m_http(http), m_baseUrl(baseUrlFor(origin))
{
    if (!m_http)
        m_http = new QNetworkAccessManager(this);
}

ApiClient::~ApiClient() = default;

QString ApiClient::configuredOrigin()
{
    const QString fromEnvironment = qEnvironmentVariable(kOriginVariable).trimmed();
    return fromEnvironment.isEmpty() ? QStringLiteral(TAVLINO_DEFAULT_API_URL) : fromEnvironment;
}

QUrl ApiClient::baseUrlFor(const QString &origin)
{
    const QUrl url(origin.trimmed(), QUrl::StrictMode);
    const auto refuse = [&](const char *why) {
        throw ApiAddressError(QStringLiteral("API address \"%1\" refused: %2")
                                  .arg(origin, QLatin1String(why))
                                  .toStdString());
    };
    if (!url.isValid() || url.host().isEmpty())
        refuse("not an address such as https://shop.example.com");
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        refuse("only http and https are supported");
    if (url.scheme() == QLatin1String("http") && !isLoopbackHost(url.host()))
        refuse("plain http is allowed only for this computer (localhost); use https");
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        refuse("give only the origin (scheme, host and port)");
    QUrl base = url;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QLatin1String(kApiPath));
    return base;
}

Observable<qint64> &ApiClient::changes()
{
    // Process-wide and never destroyed: list screens may watch it until the very end.
    static auto *counter = new Observable<qint64>(0);
    return *counter;
}

void ApiClient::setAcceptLanguage(const QString &language)
{
    m_acceptLanguage = language;
    m_acceptLanguage.replace(QLatin1Char('_'), QLatin1Char('-'));
}

QUrl ApiClient::urlFor(const QString &path, const json::object &query) const
{
    QUrl url(m_baseUrl.toString(QUrl::FullyEncoded) + path, QUrl::TolerantMode);
    QByteArray encoded;
    for (const auto &entry : query) {
        const std::optional<QString> value = queryText(entry.value());
        if (!value)
            continue;
        if (!encoded.isEmpty())
            encoded += '&';
        // Everything but the unreserved characters is escaped, so "+" and "&" in a search
        // text reach the server as themselves.
        encoded += QUrl::toPercentEncoding(Json::qstr(entry.key())) + '=' + QUrl::toPercentEncoding(*value);
    }
    if (!encoded.isEmpty())
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

QNetworkRequest ApiClient::makeRequest(const QUrl &url, bool json) const
{
    QNetworkRequest request(url);
    // The token must stay with this server: redirects elsewhere are not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", m_acceptLanguage.toUtf8());
    if (m_token)
        request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    if (m_branchId)
        request.setRawHeader("X-Branch-Id", QByteArray::number(*m_branchId));
    if (json)
        request.setRawHeader("Content-Type", "application/json");
    return request;
}

QCoro::Task<json::object> ApiClient::get(QString path, json::object query, ReplyParsing parsing)
{
    // Made before the await: GCC 12 may destroy a temporary of the awaited call twice.
    QCoro::Task<json::object> sending = send(Verb::Get, makeRequest(urlFor(path, query), false), QByteArray(),
                                             m_defaultTimeout, false, parsing);
    co_return co_await std::move(sending);
}

QCoro::Task<json::object> ApiClient::post(QString path, std::optional<json::value> body,
                                          std::optional<std::chrono::milliseconds> timeout)
{
    QByteArray text = Json::write(body ? *body : json::value(json::object()));
    co_return co_await send(Verb::Post, makeRequest(urlFor(path), true), std::move(text),
                            timeout.value_or(m_defaultTimeout), true);
}

QCoro::Task<json::object> ApiClient::put(QString path, json::value body)
{
    QByteArray text = Json::write(body);
    co_return co_await send(Verb::Put, makeRequest(urlFor(path), true), std::move(text), m_defaultTimeout, true);
}

QCoro::Task<json::object> ApiClient::del(QString path)
{
    QCoro::Task<json::object> sending = send(Verb::Delete, makeRequest(urlFor(path), false), QByteArray(),
                                             m_defaultTimeout, true);
    co_return co_await std::move(sending);
}

QCoro::Task<json::object> ApiClient::multipart(QString path, json::object fields, FilePart file)
{
    ApiClientForm form;
    for (const auto &entry : fields)
        addFields(form, Json::qstr(entry.key()), entry.value());
    if (file.fileField && file.fileBytes)
        form.add("form-data; name=" + dispositionQuoted(*file.fileField)
                     + "; filename=" + dispositionQuoted(file.fileName.value_or(kDefaultFileName)),
                 "application/octet-stream", *file.fileBytes);
    QNetworkRequest request = makeRequest(urlFor(path), false);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + form.boundary);
    co_return co_await send(Verb::Post, std::move(request), form.finished(), m_defaultTimeout, true);
}

QCoro::Task<json::object> ApiClient::send(Verb verb, QNetworkRequest request, QByteArray body,
                                          std::chrono::milliseconds timeout, bool write, ReplyParsing parsing)
{
    QNetworkReply *reply = nullptr;
    if (verb == Verb::Get) {
        reply = m_http->get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto *once = new ApiClientOneShotBody(std::move(body), nullptr);
        if (verb == Verb::Post)
            reply = m_http->post(request, once);
        else if (verb == Verb::Put)
            reply = m_http->put(request, once);
        else // an empty one-shot body too: without any body Qt resends it freely
            reply = m_http->sendCustomRequest(request, "DELETE", once);
        once->setParent(reply);
    }
    co_return co_await finish(reply, timeout, write, parsing);
}

QCoro::Task<json::object> ApiClient::finish(QNetworkReply *rawReply, std::chrono::milliseconds timeout, bool write,
                                            ReplyParsing parsing)
{
    ReplyWatch::Owned reply(rawReply);
    ReplyWatch::Deadline deadline(rawReply, timeout);
    // Once a write has gone out whole, a missing answer no longer means it was not applied.
    bool sent = false;
    if (write)
        QObject::connect(rawReply, &QNetworkReply::requestSent, rawReply, [&sent] { sent = true; });
    co_await rawReply;
    deadline.stop();

    if (ReplyWatch::isTransportFailure(*reply)) {
        // A connection that closed with the request on it: Qt would have sent it again, and
        // whether the first one arrived cannot be told.
        const QNetworkReply::NetworkError error = reply->error();
        if (write && (error == QNetworkReply::ContentReSendError || error == QNetworkReply::RemoteHostClosedError))
            sent = true;
        Q_EMIT reachedServer(false);
        if (!sent)
            throw ApiException::offline();
        // Lists on screen reload: what they show may be out of date now.
        changes().set(changes().value() + 1);
        throw ApiException::unsure();
    }
    Q_EMIT reachedServer(true);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto read = [](const QByteArray &text) -> std::optional<json::object> {
        try {
            return Json::parseObject(text);
        } catch (const Json::FormatError &) {
            return std::nullopt;
        }
    };
    std::optional<json::object> parsed;
    if (parsing == ReplyParsing::onWorker) {
        QFuture<std::optional<json::object>> reading =
            QtConcurrent::run([read, text = reply->readAll()] { return read(text); });
        // Watched from the reply: a client gone meanwhile (its replies with it) is not resumed,
        // as a reply that never finishes is not.
        auto *watcher = new QFutureWatcher<std::optional<json::object>>(rawReply);
        watcher->setFuture(reading);
        co_await qCoro(watcher, &QFutureWatcherBase::finished);
        delete watcher;
        parsed = reading.result();
    } else
        parsed = read(reply->readAll());
    const bool unreadable = !parsed;
    json::object envelope = parsed ? std::move(*parsed) : fallbackEnvelope(status);

    if (status == 401) {
        if (const auto onUnauthorized = m_onUnauthorized)
            onUnauthorized();
    }

    // "HTTP 200" would name a success as the failure; say that the reply could not be read.
    if (unreadable && status < 400)
        throw ApiException::unreadableReply(status);

    const json::value *ok = Json::find(envelope, kOkKey);
    const bool refused = ok && ok->is_bool() && !ok->get_bool();
    if (status < 400 && !refused) {
        if (write)
            changes().set(changes().value() + 1);
        co_return envelope;
    }

    const json::value *message = Json::find(envelope, kMessageKey);
    const json::object *errors = Json::objectAt(envelope, kErrorsKey);
    // An "errors" member that is not an object carries no field errors worth showing.
    throw ApiException(message && !message->is_null() ? Json::text(*message) : QStringLiteral("HTTP %1").arg(status),
                       status, errors ? *errors : json::object());
}
