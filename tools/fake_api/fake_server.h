#pragma once

#include "fake_http.h"
#include "fake_state.h"

#include <QAbstractHttpServer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <functional>
#include <vector>

namespace FakeApi {

using Handler = std::function<Response(const Request &, State &)>;

enum class Access {
    Public, // no token needed (health, sign-in)
    Bearer, // a known bearer token, else 401
};

// A failure a test orders for one route: answer something else, never answer, or hang up.
struct Fault
{
    enum class Kind { Answer, Stall, Drop, StallMidBody, Hold, Delay, LoseReply };
    Kind kind = Kind::Answer;
    Response response;
    int remaining = -1; // how many requests it still hits; -1 for all of them
    // Hold and Delay: send what the route answers (worked out when the request arrives)
    // rather than `response`.
    bool routeAnswer = false;
    std::chrono::milliseconds delay{0};
    // How many matching requests still pass untouched before it hits.
    int passing = 0;

    static Fault answer(Response response) { return Fault{Kind::Answer, std::move(response)}; }
    static Fault answer(int status, QByteArray body, QByteArray contentType = "application/json")
    {
        return answer(Response::raw(status, std::move(body), std::move(contentType)));
    }
    // Reads the request and never replies: the client's deadline must end the call.
    static Fault stall() { return Fault{Kind::Stall, {}}; }
    // Reads the request and closes the connection without a reply.
    static Fault drop() { return Fault{Kind::Drop, {}}; }
    // Lets the route do its work, then closes the connection before the answer leaves: a write
    // the service booked while the client hears nothing.
    static Fault loseReply() { return Fault{Kind::LoseReply, {}, -1, true}; }
    // Sends the status, the headers and half of the body, then goes silent: a reply that
    // starts in time but never completes.
    static Fault stallMidBody(Response response) { return Fault{Kind::StallMidBody, std::move(response)}; }
    // Answers late: the route's own answer (or `response`) is worked out on arrival and sent
    // only when the test calls Server::releaseHeld(). A reply overtaken by what the client
    // did meanwhile, without a test sleeping for it.
    static Fault hold() { return Fault{Kind::Hold, {}, -1, true}; }
    static Fault hold(Response response) { return Fault{Kind::Hold, std::move(response)}; }
    // The same, sent on its own after `delay` (for the demo program).
    static Fault delayed(std::chrono::milliseconds delay)
    {
        return Fault{Kind::Delay, {}, -1, true, delay};
    }
    // Lets the first `count` matching requests reach their route: the third save of a run fails.
    Fault after(int count) const
    {
        Fault copy = *this;
        copy.passing = count;
        return copy;
    }
    Fault times(int count) const
    {
        Fault copy = *this;
        copy.remaining = count;
        return copy;
    }
};

// The fake REST service on loopback. Speaks the client's envelope under "/backend/api",
// records every request, and answers from a route table:
//
//     server.route("GET", "/products/:id", [](const Request &r, State &s) {
//         const json::object *row = s.findById("products", *r.idParam());
//         return row ? Response::ok(*row) : Response::error(404, "Not found.");
//     });
//
// It runs in the caller's event loop: tests start it in-process on a free port.
class Server : public QAbstractHttpServer
{
    Q_OBJECT
public:
    static constexpr auto kApiPrefix = "/backend/api";
    // Files the server keeps, outside the API and without a token.
    static constexpr auto kStoragePrefix = "/storage/";

    // Loaded with the shipped seed and every standard route.
    explicit Server(QObject *parent = nullptr);
    explicit Server(State state, QObject *parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port; throws when it cannot listen.
    quint16 start(quint16 port = 0);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", what the client takes as its origin.
    QString origin() const;

    // Adds or replaces the handler of `method` (GET, POST, PUT, DELETE) and `pattern`
    // ("/products/:id"; segments starting with ":" match any one segment).
    void route(const QString &method, const QString &pattern, Handler handler, Access access = Access::Bearer);
    // Orders a failure for requests matching method and pattern, whether or not a route exists.
    void inject(const QString &method, const QString &pattern, Fault fault);
    void clearFaults() { m_faults.clear(); }
    // Held answers waiting for releaseHeld().
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Sends every held answer, oldest first, to the connections still open; returns how
    // many were sent.
    int releaseHeld();

    const QList<Request> &requests() const { return m_requests; }
    // The recorded requests to one path (below the API prefix).
    QList<Request> requestsTo(const QString &method, const QString &path) const;
    const Request &lastRequest() const { return m_requests.last(); }
    void clearRequests() { m_requests.clear(); }
    // Whether requests are recorded (the default, for tests). The demo runs for days and
    // takes imports of thousands of rows: it keeps none.
    void setRecordsRequests(bool records) { m_recordsRequests = records; }

    // Whether a list with no rows answers "last_page" 0, as the service's own sync pull counts
    // an empty pull, rather than 1 (the default).
    void setEmptyListsHaveNoPages(bool noPages) { m_emptyListsHaveNoPages = noPages; }

    State &state() { return m_state; }
    // Keeps the state at `path` (State::keepIn): what every write request changed is on the
    // disk before it is answered, so the demo keeps what was sold across restarts, kills
    // included. Empty: nothing is kept.
    void setStateFile(const QString &path) { m_state.keepIn(path); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QString method;
        QStringList segments;
        Handler handler;
        Access access;
    };
    struct PendingFault
    {
        QString method;
        QStringList segments;
        Fault fault;
    };

    static bool matches(const QStringList &pattern, const QStringList &segments, QHash<QString, QString> *params);
    Response dispatch(Request &request);
    // Files what a request changed in the state's indexes and, for a write, makes it durable
    // before it is answered.
    void keepWrites(const Request &request);
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, const Response &response);
    static void respondLater(QTcpSocket *socket, const Response &response);

    struct HeldAnswer
    {
        QPointer<QTcpSocket> socket;
        Response response;
    };

    State m_state;
    std::vector<Route> m_routes;
    std::vector<PendingFault> m_faults;
    QList<Request> m_requests;
    bool m_recordsRequests = true;
    bool m_emptyListsHaveNoPages = false;
    std::vector<HeldAnswer> m_held;
    quint16 m_port = 0;
};

} // namespace FakeApi
