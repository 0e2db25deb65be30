#pragma once

#include "fake_server.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <ostream>
#include <memory>

// A fake service whose requests can fail on the wire, whatever their path: the way a real
// network fails half way through a sync.
class FlakyServer final : public FakeApi::Server
{
public:
    enum class Failure {
        Drop,      // hangs up before the request is handled
        Stall,     // never answers and never handles it
        LoseReply, // handles it, then hangs up before the answer leaves
    };

    using FakeApi::Server::Server;

    // The nth request from now fails, and with `times` -1 every one after it too.
    void failRequest(int nth, Failure failure, int times = 1)
    {
        const int from = m_seen + nth;
        failWhen([from, times](const QHttpServerRequest &, int seen) {
            return seen >= from && (times < 0 || seen < from + times);
        }, failure);
    }
    // The nth request from now fails, and so do the network library's own resends of it (it
    // quietly repeats a read whose connection closed; the client never lets it repeat a
    // write), so that the failure reaches the caller. A later identical request from the
    // caller's own retry gets through.
    void failRequestAndResends(int nth, Failure failure)
    {
        const int at = m_seen + nth;
        auto failed = std::make_shared<QByteArray>();
        // The library gives up on a silent server only when the caller's deadline ends it.
        auto resends = std::make_shared<int>(failure == Failure::Stall ? 0 : kLibraryResends);
        failWhen([at, failed, resends](const QHttpServerRequest &request, int seen) {
            const QByteArray identity = request.url().toEncoded() + '\n' + request.body();
            if (seen == at) {
                *failed = identity;
                if (request.method() != QHttpServerRequest::Method::Get)
                    *resends = 0;
                return true;
            }
            return seen > at && *resends > 0 && identity == *failed && (*resends)-- > 0;
        }, failure);
    }
    // Every request whose query has `key` = `value` fails.
    void failQuery(const QString &key, const QString &value, Failure failure)
    {
        failWhen([key, value](const QHttpServerRequest &request, int) {
            return QUrlQuery(request.url()).queryItemValue(key) == value;
        }, failure);
    }
    void failWhen(std::function<bool(const QHttpServerRequest &, int seen)> when, Failure failure)
    {
        m_when = std::move(when);
        m_failure = failure;
        m_fired = false;
    }
    void heal() { m_when = {}; }

    bool fired() const { return m_fired; }
    // The body of every request that reached the server, failed ones included.
    const QList<QByteArray> &wire() const { return m_wire; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        ++m_seen;
        m_wire.append(request.body());
        if (!m_when || !m_when(request, m_seen))
            return FakeApi::Server::handleRequest(request, socket);
        m_fired = true;
        switch (m_failure) {
        case Failure::Drop: {
            // Closed from the event loop: the server is still using the socket right now.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(0, socket, [guard] {
                if (guard)
                    guard->abort();
            });
            return true;
        }
        case Failure::Stall: return true;
        case Failure::LoseReply:
            FakeApi::Server::handleRequest(request, socket);
            // Abort throws away the answer still waiting in the write buffer.
            socket->abort();
            return true;
        }
        return true;
    }

private:
    static constexpr int kLibraryResends = 2;

    std::function<bool(const QHttpServerRequest &, int)> m_when;
    Failure m_failure = Failure::Drop;
    int m_seen = 0;
    bool m_fired = false;
    QList<QByteArray> m_wire;
};

// Names the failure in test listings.
inline void PrintTo(FlakyServer::Failure failure, std::ostream *out)
{
    switch (failure) {
    case FlakyServer::Failure::Drop: *out << "Drop"; return;
    case FlakyServer::Failure::Stall: *out << "Stall"; return;
    case FlakyServer::Failure::LoseReply: *out << "LoseReply"; return;
    }
}
