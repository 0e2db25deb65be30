#include "core/printing/network_printer.h"

#include "core/errors/app_exception.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <memory>

namespace NetworkPrinter {

Endpoint parseAddress(const QString &address)
{
    const QStringList parts = address.trimmed().split(QLatin1Char(':'));
    Endpoint endpoint{parts.value(0), kDefaultPort};
    if (parts.size() >= 2) {
        bool number = false;
        const int port = parts.at(1).toInt(&number);
        if (!number)
            endpoint.port = kDefaultPort;
        else if (port > 0 && port <= 0xFFFF)
            endpoint.port = quint16(port);
        else
            endpoint.port = std::nullopt;
    }
    return endpoint;
}

} // namespace NetworkPrinter

namespace {

// Waits until `outcome` has an answer (re-asked whenever the socket moves), the socket reports
// an error, or the deadline passes (false). The coroutine resumes from the event loop, never
// inside the socket's own signal, so it may destroy the socket at once.
class SocketWait
{
public:
    using Outcome = std::function<std::optional<bool>()>;

    SocketWait(QTcpSocket &socket, std::chrono::milliseconds timeout, Outcome outcome)
        : m_socket(&socket), m_timeout(timeout), m_outcome(std::move(outcome))
    {
    }

    bool await_ready()
    {
        if (const std::optional<bool> now = m_outcome()) {
            m_result = *now;
            return true;
        }
        return false;
    }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_context = std::make_unique<QObject>();
        const auto recheck = [this] {
            if (const std::optional<bool> now = m_outcome())
                finish(*now);
        };
        QObject::connect(m_socket, &QAbstractSocket::stateChanged, m_context.get(), recheck);
        QObject::connect(m_socket, &QIODevice::bytesWritten, m_context.get(), recheck);
        QObject::connect(m_socket, &QAbstractSocket::errorOccurred, m_context.get(), [this] { finish(false); });
        auto *deadline = new QTimer(m_context.get());
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, m_context.get(), [this] { finish(false); });
        deadline->start(m_timeout);
    }

    bool await_resume() const { return m_result; }

private:
    void finish(bool result)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_result = result;
        // Cut every watcher now; the context itself goes from the event loop.
        m_context->disconnect();
        m_socket->disconnect(m_context.get());
        QObject *context = m_context.release();
        context->deleteLater();
        const std::coroutine_handle<> handle = m_handle;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    QTcpSocket *m_socket;
    std::chrono::milliseconds m_timeout;
    Outcome m_outcome;
    std::coroutine_handle<> m_handle;
    std::unique_ptr<QObject> m_context;
    bool m_result = false;
    bool m_finished = false;
};

struct SocketDeleter
{
    void operator()(QTcpSocket *socket) const
    {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
};

} // namespace

QCoro::Task<void> sendToNetworkPrinter(QString address, QByteArray bytes, NetworkPrinter::Timeouts timeouts)
{
    const NetworkPrinter::Endpoint endpoint = NetworkPrinter::parseAddress(address);
    const auto unreachable = [&address] { return AppException(AppError::printerUnreachable, address); };
    if (!endpoint.port || endpoint.host.isEmpty())
        throw unreachable();

    const std::unique_ptr<QTcpSocket, SocketDeleter> socket(new QTcpSocket);
    QTcpSocket &s = *socket;
    s.connectToHost(endpoint.host, *endpoint.port);
    const bool connected = co_await SocketWait(s, timeouts.connect, [&s]() -> std::optional<bool> {
        if (s.state() == QAbstractSocket::ConnectedState)
            return true;
        if (s.state() == QAbstractSocket::UnconnectedState)
            return false;
        return std::nullopt;
    });
    if (!connected)
        throw unreachable();

    if (s.write(bytes) != bytes.size())
        throw unreachable();
    const bool flushed = co_await SocketWait(s, timeouts.flush, [&s]() -> std::optional<bool> {
        if (s.bytesToWrite() == 0)
            return true;
        if (s.state() != QAbstractSocket::ConnectedState)
            return false;
        return std::nullopt;
    });
    if (!flushed)
        throw unreachable();
    // Whatever the printer said back is read away first: closing a socket with unread input
    // resets the connection, and a reset may drop the tail of the job on the printer's side.
    s.readAll();
    s.disconnectFromHost();
}
