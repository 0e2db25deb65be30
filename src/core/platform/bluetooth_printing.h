#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// A paired Bluetooth device as the settings pages list it.
struct BluetoothDevice
{
    QString name;
    QString address;

    bool operator==(const BluetoothDevice &) const = default;
};

// How long a Bluetooth printer link waits for the adapter and the printer.
struct BluetoothTimeouts
{
    std::chrono::milliseconds discovery{12000};
    std::chrono::milliseconds connect{10000};
    // From the write until the last byte has gone to the link.
    std::chrono::milliseconds write{8000};
};

// The Bluetooth thermal-printer plug-in. It keeps one connection for the whole application.
class BluetoothPrinting
{
public:
    virtual ~BluetoothPrinting() = default;

    virtual QCoro::Task<QList<BluetoothDevice>> pairedDevices() = 0;
    // The address of the device the open connection leads to; none when nothing is connected.
    virtual QCoro::Task<std::optional<QString>> connectedAddress() = 0;
    // True when a connection to the device is open afterwards.
    virtual QCoro::Task<bool> connect(QString address) = 0;
    // True when the device confirmed the bytes.
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
};

// For builds without a Bluetooth plug-in: no devices, and nothing ever connects, so a
// Bluetooth printer fails as a switched-off adapter would.
class NoBluetoothPrinting final : public BluetoothPrinting
{
public:
    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override { co_return {}; }
    QCoro::Task<std::optional<QString>> connectedAddress() override { co_return std::nullopt; }
    QCoro::Task<bool> connect(QString) override { co_return false; }
    QCoro::Task<bool> write(QByteArray) override { co_return false; }
    QCoro::Task<void> disconnect() override { co_return; }
};
