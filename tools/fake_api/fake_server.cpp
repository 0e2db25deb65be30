/*
 * Turns each HTTP request into a Request, answers it from the route table and keeps what it
 * changed. handleRequest parses, then looks through the ordered faults; when none hits, dispatch
 * picks a route and runs its handler on the shared State, keepWrites files and commits the result,
 * and respond sends it. A fault may run the route too, but decides itself when or whether the
 * answer leaves. Either way writes are kept before an answer is sent, and requests are recorded
 * after dispatch, which fills in their params and user.
 */
#include "fake_server.h"

#include "messages.h"
#include "routes.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace FakeApi {

namespace {

// Empty parts are dropped, so "/products/" and "/products" both give the one segment "products",
// and an empty path gives none.
QStringList splitPath(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    default: return QStringLiteral("OTHER");
    }
}

// The scheme is matched in exactly this case. "Bearer " is 7 characters, so "Bearer 1|ab" gives
// "1|ab"; without such a header there is no token, which dispatch answers with 401.
std::optional<QString> bearerToken(const Request &request)
{
    const std::optional<QByteArray> authorization = request.header("Authorization");
    if (!authorization || !authorization->startsWith("Bearer "))
        return std::nullopt;
    return QString::fromUtf8(authorization->mid(7).trimmed());
}

} // namespace

Server::Server(QObject *parent) : Server(State::fromSeedDir(State::defaultSeedDir()), parent) {}

Server::Server(State state, QObject *parent) : QAbstractHttpServer(parent), m_state(std::move(state))
{
    // Runs once the state is in place. A later route() call with the same method and pattern
    // replaces a standard handler.
    installRoutes(*this);
}

quint16 Server::start(quint16 port)
{
    // For port 0 the system picks a free port and listen returns that one; a return of 0 means it
    // failed.
    m_port = listen(QHostAddress::LocalHost, port);
    if (m_port == 0)
        throw std::runtime_error("fake API cannot listen on port " + std::to_string(port));
    return m_port;
}

QString Server::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void Server::route(const QString &method, const QString &pattern, Handler handler, Access access)
{
    const QStringList segments = splitPath(pattern);
    // Patterns are compared as written, parameter names included: "/products/:id" and
    // "/products/:key" are two entries, and dispatch takes the earlier one. A replaced route keeps
    // its place in that order.
    for (Route &existing : m_routes) {
        if (existing.method == method && existing.segments == segments) {
            existing.handler = std::move(handler);
            existing.access = access;
            return;
        }
    }
    m_routes.push_back(Route{method, segments, std::move(handler), access});
}

void Server::inject(const QString &method, const QString &pattern, Fault fault)
{
    // Faults are tried in the order they were injected, so of two that fit a request the older one
    // hits first.
    m_faults.push_back(PendingFault{method, splitPath(pattern), std::move(fault)});
}

QList<Request> Server::requestsTo(const QString &method, const QString &path) const
{
    QList<Request> found;
    for (const Request &request : m_requests)
        if (request.method == method && request.path == path)
            found.append(request);
    return found;
}

// A pattern fits only a path with as many segments: "/products/:id" takes "/products/7" with id
// "7", but not "/products" or "/products/7/prices". `params` may be null, and is left untouched
// when the pattern does not fit.
bool Server::matches(const QStringList &pattern, const QStringList &segments, QHash<QString, QString> *params)
{
    if (pattern.size() != segments.size())
        return false;
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i].startsWith(QLatin1Char(':')))
            found.insert(pattern[i].mid(1), segments[i]);
        else if (pattern[i] != segments[i])
            return false;
    }
    if (params)
        *params = std::move(found);
    return true;
}

bool Server::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    // A kept-alive connection otherwise holds the tail of every large answer back until the
    // client acknowledges the head, which it delays: tens of milliseconds per sync page.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Request request;
    request.method = methodName(httpRequest.method());
    request.target = httpRequest.url().path(QUrl::FullyDecoded);
    const QString prefix = QLatin1String(kApiPrefix);
    // Beside the API, the server hands out the files it keeps (uploaded pictures) under
    // "/storage/", as the real service's file host does.
    const QString storage = QLatin1String(kStoragePrefix);
    // "/backend/api/products" loses its 12 prefix characters and becomes "/products", while a
    // storage path stays whole. The slash after the prefix is required, so "/backend/apis" is
    // outside the API and gets an empty path, answered below with 404.
    request.path = request.target.startsWith(prefix + QLatin1Char('/')) ? request.target.mid(prefix.size())
                   : request.target.startsWith(storage)                 ? request.target
                                                                        : QString();
    request.rawQuery = httpRequest.url().query(QUrl::FullyEncoded).toUtf8();
    request.query = parseQuery(request.rawQuery);
    request.headers = httpRequest.headers();
    request.body = httpRequest.body();
    const QByteArray contentType = request.header("Content-Type").value_or(QByteArray());
    if (contentType.startsWith("application/json") && !request.body.isEmpty()) {
        // A body that does not parse leaves `json` empty and the request goes on; the handler
        // still has the raw bytes.
        std::error_code ec;
        json::value value = json::parse(
            json::string_view(request.body.constData(), static_cast<std::size_t>(request.body.size())), ec);
        if (!ec)
            request.json = std::move(value);
    }
    request.parts = parseMultipart(contentType, request.body);

    const QStringList segments = splitPath(request.path);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->method != request.method || !matches(it->segments, segments, nullptr))
            continue;
        // A request let through here can still hit a later fault in the list. With
        // after(2).times(1) the first two matching requests pass, the third is hit, and the fault
        // is gone.
        if (it->fault.passing > 0) {
            --it->fault.passing;
            continue;
        }
        // Copied because the erase below destroys the entry, while the fault is still needed to
        // the end of the switch. A `remaining` of -1 is not counted down and so stays.
        const Fault fault = it->fault;
        if (it->fault.remaining > 0 && --it->fault.remaining == 0)
            m_faults.erase(it);
        // The route runs now, not when the answer is sent, so a held or delayed reply shows the
        // state as it was on arrival.
        const Response late = fault.routeAnswer ? dispatch(request) : fault.response;
        if (fault.routeAnswer)
            keepWrites(request);
        if (m_recordsRequests)
            m_requests.append(request);
        switch (fault.kind) {
        case Fault::Kind::Answer: respond(httpRequest, socket, fault.response); break;
        case Fault::Kind::Hold: m_held.push_back(HeldAnswer{socket, late}); break;
        case Fault::Kind::Delay: {
            // The client may hang up before the timer fires; the QPointer is null by then and
            // nothing is written. With `this` as context the timer also ends with the server.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(fault.delay, this, [guard, late] {
                if (guard)
                    respondLater(guard, late);
            });
            break;
        }
        case Fault::Kind::Stall: break; // the connection stays open and silent
        case Fault::Kind::StallMidBody: {
            // The length announced is that of the full body: of 10 bytes only 5 are sent, and the
            // client waits for the rest.
            const Response &partial = fault.response;
            QByteArray head = "HTTP/1.1 " + QByteArray::number(partial.status) + " Partial\r\n";
            head += "Content-Type: " + partial.contentType + "\r\n";
            head += "Content-Length: " + QByteArray::number(partial.body.size()) + "\r\n\r\n";
            socket->write(head + partial.body.left(partial.body.size() / 2));
            break;
        }
        case Fault::Kind::LoseReply: // the route has run; its answer is dropped with the connection
        case Fault::Kind::Drop: {
            // Closed from the event loop: the server is still using the socket right now.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(0, socket, [guard] {
                if (guard)
                    guard->abort();
            });
            break;
        }
        }
        return true;
    }

    const Response response = Messages::inLanguageOf(
        request, request.path.isEmpty() ? Response::error(404, QStringLiteral("Not found.")) : dispatch(request));
    // Must come before respond, so that a client that has its answer can count on the write being
    // kept.
    keepWrites(request);
    if (m_recordsRequests)
        m_requests.append(request);
    respond(httpRequest, socket, response);
    return true;
}

void Server::keepWrites(const Request &request)
{
    // Handlers may have edited rows after the indexes last looked at them, so this runs for GET as
    // well. Every method other than GET commits.
    m_state.settleChanges();
    if (request.method != QLatin1String("GET"))
        m_state.commit();
}

// Takes the first route in registration order that fits both path and method, so a literal pattern
// must be registered before a ":id" pattern of the same length to be reached. Fills in the
// request's params and, on bearer routes, its userId.
Response Server::dispatch(Request &request)
{
    const QStringList segments = splitPath(request.path);
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        QHash<QString, QString> params;
        if (!matches(route.segments, segments, &params))
            continue;
        // Remembers that the path exists under another method: with only GET registered for
        // "/products", a POST there gets 405, while an unknown path gets 404.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        request.params = std::move(params);
        if (route.access == Access::Bearer) {
            const std::optional<QString> token = bearerToken(request);
            // Missing and unknown tokens end alike, and the handler is not run. On public routes
            // userId stays empty even when a token was sent.
            request.userId = token ? m_state.userForToken(*token) : std::nullopt;
            if (!request.userId)
                return Response::error(401, QStringLiteral("Unauthenticated."));
        }
        Response response = route.handler(request, m_state);
        return response.emptyList && m_emptyListsHaveNoPages ? response.withNoPages() : response;
    }
    return pathKnown ? Response::error(405, QStringLiteral("Method not allowed."))
                     : Response::error(404, QStringLiteral("Not found."));
}

int Server::releaseHeld()
{
    std::vector<HeldAnswer> held;
    // The list is emptied before sending, so an answer goes out at most once. Those whose
    // connection has closed are dropped uncounted: of three held with one client gone, 2 is
    // returned.
    held.swap(m_held);
    int sent = 0;
    for (const HeldAnswer &answer : held) {
        if (!answer.socket)
            continue;
        respondLater(answer.socket, answer.response);
        ++sent;
    }
    return sent;
}

// Written by hand: the responder of a request lives only while the server handles it.
void Server::respondLater(QTcpSocket *socket, const Response &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Late\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // The connection stays open after this reply, so the length is what tells the client where the
    // body ends.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    socket->write(head + response.body);
}

void Server::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    respond(request, socket, Response::error(404, QStringLiteral("Not found.")));
}

void Server::respond(const QHttpServerRequest &request, QTcpSocket *socket, const Response &response)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // The cast lets a fault answer with any number, also one the enum does not list.
    responder.write(response.body, response.contentType,
                    static_cast<QHttpServerResponder::StatusCode>(response.status));
}

} // namespace FakeApi
