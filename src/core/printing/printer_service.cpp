#include "core/printing/printer_service.h"

#include "core/errors/app_exception.h"
#include "core/platform/bluetooth_printing.h"
#include "core/printing/file_sink_spooler.h"
#include "core/printing/windows_printer.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr char kDrawerCommand = 'p';
constexpr char kPulseOn = 25;             // x 2 ms
constexpr unsigned char kPulseOff = 250;  // x 2 ms

} // namespace

PrinterService::Transports PrinterService::platformTransports()
{
    Transports transports;
    transports.spooler = std::make_shared<FileSinkSpooler>();
    transports.bluetooth = std::make_shared<NoBluetoothPrinting>();
    transports.network = [](QString address, QByteArray bytes) {
        return sendToNetworkPrinter(std::move(address), std::move(bytes));
    };
    return transports;
}

PrinterService::PrinterService(LocalDb &db, QObject *parent)
    : PrinterService(db, platformTransports(), parent)
{
}

PrinterService::PrinterService(LocalDb &db, Transports transports, QObject *parent)
    : QObject(parent), m_db(db), m_transports(std::move(transports)), m_notifier(nullptr)
{
}

PrinterService::~PrinterService() = default;

QCoro::Task<PrintSettings> PrinterService::settings()
{
    if (!m_cached)
        m_cached = std::make_shared<const PrintSettings>(PrintSettings::load(m_db));
    const std::shared_ptr<const PrintSettings> current = m_cached;
    m_notifier.set(current);
    co_return *current;
}

QCoro::Task<void> PrinterService::saveSettings(PrintSettings settings)
{
    m_cached = std::make_shared<const PrintSettings>(std::move(settings));
    m_notifier.set(m_cached);
    m_cached->save(m_db);
    co_return;
}

QCoro::Task<LabelSettings> PrinterService::labelSettings()
{
    co_return LabelSettings::load(m_db);
}

QCoro::Task<void> PrinterService::saveLabelSettings(LabelSettings settings)
{
    settings.save(m_db);
    co_return;
}

QByteArray PrinterService::drawerKick(int pin)
{
    QByteArray bytes;
    bytes.append(kEsc).append(kDrawerCommand).append(char(pin)).append(kPulseOn).append(char(kPulseOff));
    return bytes;
}

QCoro::Task<void> PrinterService::openDrawer()
{
    const PrintSettings current = co_await settings();
    if (!current.cashDrawer)
        throw AppException(AppError::drawerNotSet);
    if (!current.hasPrinter())
        throw AppException(AppError::printerNotSelected);
    co_await sendRaw(current, drawerKick(current.drawerPin));
}

QCoro::Task<void> PrinterService::openDrawerAfterSale()
{
    const PrintSettings current = co_await settings();
    if (!current.cashDrawer)
        co_return;
    co_await openDrawer();
}

QCoro::Task<void> PrinterService::sendRaw(PrintSettings settings, QByteArray bytes)
{
    switch (settings.mode) {
    case PrinterMode::bluetooth:
        co_await sendBluetooth(settings.address, std::move(bytes));
        co_return;
    case PrinterMode::network:
        if (!settings.address || settings.address->isEmpty())
            throw AppException(AppError::printerNotSelected);
        co_await m_transports.network(*settings.address, std::move(bytes));
        co_return;
    case PrinterMode::system:
    case PrinterMode::usb:
        if (!settings.printerName || settings.printerName->isEmpty())
            throw AppException(AppError::printerNotSelected);
        co_await sendToWindowsPrinter(m_transports.spooler, *settings.printerName, std::move(bytes));
        co_return;
    }
}

QCoro::Task<void> PrinterService::sendBluetooth(std::optional<QString> address, QByteArray bytes)
{
    if (!address || address->isEmpty())
        throw AppException(AppError::printerNotSelected);
    // One connection serves the whole application: an open one is used whatever device it
    // leads to.
    BluetoothPrinting &bluetooth = *m_transports.bluetooth;
    const auto ensureConnected = [&bluetooth, address]() -> QCoro::Task<bool> {
        if (co_await bluetooth.isConnected())
            co_return true;
        co_return co_await bluetooth.connect(*address);
    };
    if (!co_await ensureConnected())
        throw AppException(AppError::bluetoothOff);
    if (co_await bluetooth.write(bytes))
        co_return;
    // A connection that went stale (the printer slept) is made once more before giving up.
    co_await bluetooth.disconnect();
    if (!co_await ensureConnected())
        throw AppException(AppError::printerUnreachable);
    if (!co_await bluetooth.write(bytes))
        throw AppException(AppError::printerUnreachable);
}
