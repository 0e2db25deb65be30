/*
 * Finds paired Bluetooth devices and sends bytes to one of them over a serial-port (RFCOMM)
 * socket, in coroutines that wait for Qt signals under a deadline. connect leaves its socket in
 * m_socket; write and connectedAddress use it only while it is in the connected state, and
 * disconnect lets it go. Each wait joins a check, which answers or says "not yet", to the signals
 * that make the check worth repeating. The socket stays open after a write, so one connect can
 * serve many jobs.
 */
#include "modules/printers/qt_bluetooth_printing.h"

#include "core/utils/signal_wait.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>

namespace {

// An adapter object exists even where the machine has no Bluetooth, so validity is asked before
// the power state.
bool adapterOn(const QBluetoothLocalDevice &adapter)
{
    return adapter.isValid() && adapter.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

} // namespace

void QtBluetoothPrinting::SocketDeleter::operator()(QBluetoothSocket *socket) const
{
    // This is QObject's disconnect: it cuts the signal connections, not the radio link, so that
    // the state change abort may cause reaches no listener. deleteLater leaves the deletion to the
    // event loop, which allows a socket to be dropped while one of its own signals is still being
    // delivered.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

QtBluetoothPrinting::QtBluetoothPrinting() : QtBluetoothPrinting(Timeouts{}) {}

QtBluetoothPrinting::QtBluetoothPrinting(Timeouts timeouts) : m_timeouts(timeouts) {}

QtBluetoothPrinting::~QtBluetoothPrinting() = default;

QCoro::Task<QList<BluetoothDevice>> QtBluetoothPrinting::pairedDevices()
{
    const QBluetoothLocalDevice adapter;
    if (!adapterOn(adapter))
        co_return {};
    QBluetoothDeviceDiscoveryAgent agent;
    // RFCOMM belongs to classic Bluetooth, so low-energy devices are not searched for.
    agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    // The agent ends its own search; the deadline only keeps a stuck adapter from holding the
    // settings page.
    co_await SignalWait(
        m_timeouts.discovery, [&agent]() -> std::optional<bool> {
            if (!agent.isActive())
                return true;
            return std::nullopt;
        },
        [&agent](QObject *context, std::function<void()> recheck, std::function<void()> fail) {
            QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, context, recheck);
            QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::canceled, context, recheck);
            QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, context, fail);
        });
    // The wait's answer is not looked at: after a timeout or an error the devices found so far are
    // still listed. stop ends a search that outlived the deadline.
    agent.stop();
    QList<BluetoothDevice> paired;
    for (const QBluetoothDeviceInfo &device : agent.discoveredDevices()) {
        if (adapter.pairingStatus(device.address()) == QBluetoothLocalDevice::Unpaired)
            continue;
        const QString address = device.address().toString();
        // A device without a name is listed under its address, so no entry is blank.
        paired << BluetoothDevice{device.name().isEmpty() ? address : device.name(), address};
    }
    co_return paired;
}

QCoro::Task<std::optional<QString>> QtBluetoothPrinting::connectedAddress()
{
    if (!m_socket || m_socket->state() != QBluetoothSocket::SocketState::ConnectedState)
        co_return std::nullopt;
    co_return m_socket->peerAddress().toString();
}

QCoro::Task<bool> QtBluetoothPrinting::connect(QString address)
{
    // The old connection goes first, even if the new address then turns out to be unusable.
    m_socket.reset();
    const QBluetoothAddress device(address.trimmed());
    // Text that does not parse as an address gives a null one.
    if (device.isNull() || !adapterOn(QBluetoothLocalDevice()))
        co_return false;
    m_socket.reset(new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol));
    QBluetoothSocket &socket = *m_socket;
    socket.connectToService(device, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    const bool connected = co_await SignalWait(
        m_timeouts.connect,
        [&socket]() -> std::optional<bool> {
            if (socket.state() == QBluetoothSocket::SocketState::ConnectedState)
                return true;
            // The attempt was started before the wait, so an unconnected socket means it has ended
            // without success. The states in between keep waiting.
            if (socket.state() == QBluetoothSocket::SocketState::UnconnectedState)
                return false;
            return std::nullopt;
        },
        [&socket](QObject *context, std::function<void()> recheck, std::function<void()> fail) {
            QObject::connect(&socket, &QBluetoothSocket::stateChanged, context, recheck);
            QObject::connect(&socket, &QBluetoothSocket::errorOccurred, context, fail);
        });
    if (!connected)
        m_socket.reset();
    co_return connected;
}

QCoro::Task<bool> QtBluetoothPrinting::write(QByteArray bytes)
{
    if (!m_socket || m_socket->state() != QBluetoothSocket::SocketState::ConnectedState)
        co_return false;
    QBluetoothSocket &socket = *m_socket;
    if (socket.write(bytes) != bytes.size())
        co_return false;
    co_return co_await SignalWait(
        m_timeouts.write,
        [&socket]() -> std::optional<bool> {
            // write only queues the bytes; an empty queue means they were handed on, not that they
            // are on paper. This is asked before the state, so a link that drops after the last
            // byte still counts as written.
            if (socket.bytesToWrite() == 0)
                return true;
            if (socket.state() != QBluetoothSocket::SocketState::ConnectedState)
                return false;
            return std::nullopt;
        },
        [&socket](QObject *context, std::function<void()> recheck, std::function<void()> fail) {
            QObject::connect(&socket, &QBluetoothSocket::bytesWritten, context, recheck);
            QObject::connect(&socket, &QBluetoothSocket::stateChanged, context, recheck);
            QObject::connect(&socket, &QBluetoothSocket::errorOccurred, context, fail);
        });
}

QCoro::Task<void> QtBluetoothPrinting::disconnect()
{
    m_socket.reset();
    co_return;
}
