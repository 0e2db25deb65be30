#include "core/printing/network_printer.h"

#include "core/errors/app_exception.h"
#include "core/utils/signal_wait.h"

#include <QTcpSocket>

#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <winsock2.h>
#ifdef _MSC_VER
#pragma comment(lib, "ws2_32.lib")
#endif
#else
#include <cerrno>
#include <sys/socket.h>
#endif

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

// Whether the printer has closed its side or reset the connection, asked of the system now:
// the socket itself hears of it only when the event loop next turns, and a piece written
// into a closed connection is taken by the system all the same, so its loss would go unseen.
// The socket is non-blocking, so the peek never waits; bytes the printer sent stay unread.
bool networkPrinterLeft(const QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return true;
    char byte = 0;
#ifdef Q_OS_WIN
    const int peeked = ::recv(SOCKET(socket.socketDescriptor()), &byte, 1, MSG_PEEK);
    return peeked == 0 || (peeked < 0 && ::WSAGetLastError() != WSAEWOULDBLOCK);
#else
    const ssize_t peeked = ::recv(int(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
#endif
}

// A job that is whole already, handed over as its one piece.
RawPieces networkPrinterWholeJob(QByteArray bytes)
{
    return [bytes = std::move(bytes), given = false]() mutable -> QCoro::Task<std::optional<QByteArray>> {
        if (std::exchange(given, true))
            co_return std::nullopt;
        co_return std::move(bytes);
    };
}

} // namespace

QCoro::Task<void> sendToNetworkPrinter(QString address, QByteArray bytes, NetworkPrinter::Timeouts timeouts)
{
    co_await sendToNetworkPrinter(std::move(address), networkPrinterWholeJob(std::move(bytes)), timeouts);
}

QCoro::Task<void> sendToNetworkPrinter(QString address, RawPieces pieces, NetworkPrinter::Timeouts timeouts)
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

    while (std::optional<QByteArray> piece = co_await pieces()) {
        // The printer went away while the piece was made: what follows would be lost.
        if (networkPrinterLeft(s) || s.write(*piece) != piece->size())
            throw unreachable();
        // Handed to the system at once, not when the event loop next turns: the printer starts
        // on it while the next piece is made.
        s.flush();
    }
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
