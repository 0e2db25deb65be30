#pragma once

#include "core/platform/bluetooth_printing.h"

#include <chrono>
#include <memory>

class QBluetoothSocket;

// Bluetooth thermal printers over Qt Bluetooth: the serial-port profile (RFCOMM) that these
// printers speak. One connection at a time, kept open between jobs.
class QtBluetoothPrinting final : public BluetoothPrinting
{
public:
    struct Timeouts
    {
        std::chrono::milliseconds discovery{12000};
        std::chrono::milliseconds connect{10000};
        // From the write until the last byte has gone to the link.
        std::chrono::milliseconds write{8000};
    };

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
