#pragma once

#include "core/printing/raw_pieces.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// Raw jobs over TCP to a receipt printer on the network (the usual port 9100 interface).
namespace NetworkPrinter {

inline constexpr quint16 kDefaultPort = 9100;

struct Timeouts
{
    std::chrono::milliseconds connect{4000};
    // From the write until the last byte has left the application.
    std::chrono::milliseconds flush{8000};
};

struct Endpoint
{
    QString host;
    // None for a port that is a number but not a usable one (99999): nothing can be reached.
    std::optional<quint16> port;
};

// "host", "host:port" or anything after a second colon ignored; blanks around the address
// are dropped, a port that is not a number is the default.
Endpoint parseAddress(const QString &address);

} // namespace NetworkPrinter

// Connects, writes every byte and waits for them to leave, then closes. Any failure (refused,
// unknown host, either time-out) throws AppException printerUnreachable with the address as
// stored, blanks included, as its detail.
QCoro::Task<void> sendToNetworkPrinter(QString address, QByteArray bytes,
                                       NetworkPrinter::Timeouts timeouts = {});
// The same for a job still being made: the connection is opened while the first piece after
// the one at hand is made, and each piece is handed to the network as soon as it comes. A
// printer that closed its side before the last piece left fails the job (printerUnreachable);
// a piece that cannot be made fails it with its own failure. Either way nothing more is sent.
// The flush time-out counts from the last piece.
QCoro::Task<void> sendToNetworkPrinter(QString address, RawPieces pieces, NetworkPrinter::Timeouts timeouts = {});
