#include "core/printing/network_printer.h"

#include "core/errors/app_exception.h"
#include "core/utils/signal_wait.h"

#include <QTcpSocket>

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

// The socket's moves re-ask the outcome; any socket error ends the wait.
SignalWait::Watch watch(QTcpSocket &socket)
{
    return [&socket](QObject *context, std::function<void()> recheck, std::function<void()> fail) {
        QObject::connect(&socket, &QAbstractSocket::stateChanged, context, recheck);
        QObject::connect(&socket, &QIODevice::bytesWritten, context, recheck);
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, context, fail);
    };
}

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
    const bool connected = co_await SignalWait(timeouts.connect, [&s]() -> std::optional<bool> {
        if (s.state() == QAbstractSocket::ConnectedState)
            return true;
        if (s.state() == QAbstractSocket::UnconnectedState)
            return false;
        return std::nullopt;
    }, watch(s));
    if (!connected)
        throw unreachable();

    if (s.write(bytes) != bytes.size())
        throw unreachable();
    const bool flushed = co_await SignalWait(timeouts.flush, [&s]() -> std::optional<bool> {
        if (s.bytesToWrite() == 0)
            return true;
        if (s.state() != QAbstractSocket::ConnectedState)
            return false;
        return std::nullopt;
    }, watch(s));
    if (!flushed)
        throw unreachable();
    // Whatever the printer said back is read away first: closing a socket with unread input
    // resets the connection, and a reset may drop the tail of the job on the printer's side.
    s.readAll();
    s.disconnectFromHost();
}
