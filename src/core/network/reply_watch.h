#pragma once

#include <QNetworkReply>
#include <QTimer>

#include <chrono>
#include <memory>

// What every request of the network layer needs around its QNetworkReply.
namespace ReplyWatch {

// Replies are deleted from the event loop, never inside their own signals; watchers that
// capture a coroutine frame are cut first.
struct Deleter
{
    void operator()(QNetworkReply *reply) const
    {
        reply->disconnect();
        reply->deleteLater();
    }
};
using Owned = std::unique_ptr<QNetworkReply, Deleter>;

// One deadline over connecting, sending and the whole reply (Qt's own transfer timeout only
// measures silence). The abort is queued so the reply never finishes inside the timer's own
// signal, while the timer is still in use.
class Deadline
{
public:
    Deadline(QNetworkReply *reply, std::chrono::milliseconds timeout)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, reply,
                         [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
        m_timer.start(timeout);
    }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};

// No HTTP reply at all, or one cut short (refused, reset, timed out, garbled): the caller
// reports it as being offline rather than as a server answer.
inline bool isTransportFailure(const QNetworkReply &reply)
{
    const int error = reply.error();
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    return (error > 0 && error < 200) || error == QNetworkReply::ProtocolFailure;
}

} // namespace ReplyWatch
