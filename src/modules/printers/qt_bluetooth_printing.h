#pragma once

#include "core/platform/bluetooth_printing.h"

#include <memory>

class QBluetoothSocket;

// Bluetooth thermal printers over Qt Bluetooth: the serial-port profile (RFCOMM) that these
// printers speak. One connection at a time, kept open between jobs.
class QtBluetoothPrinting final : public BluetoothPrinting
{
public:
    using Timeouts = BluetoothTimeouts;

    QtBluetoothPrinting();
    explicit QtBluetoothPrinting(Timeouts timeouts);
    ~QtBluetoothPrinting() override;

    // The devices the adapter is paired with; none without an adapter that is switched on.
    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override;
    QCoro::Task<std::optional<QString>> connectedAddress() override;
    // False at once without an adapter that is switched on, or for an address that is not one.
    QCoro::Task<bool> connect(QString address) override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<void> disconnect() override;

private:
    struct SocketDeleter
    {
        void operator()(QBluetoothSocket *socket) const;
    };

    Timeouts m_timeouts;
    std::unique_ptr<QBluetoothSocket, SocketDeleter> m_socket;
};
