#pragma once

#include "core/printing/label_settings.h"
#include "core/printing/network_printer.h"
#include "core/printing/print_settings.h"
#include "core/utils/observable.h"

#include <QByteArray>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

class BluetoothPrinting;
class LocalDb;
class RawSpooler;

// The one place where printed output leaves the program. This build holds the device's
// receipt printer settings and the cash drawer kick over the three raw transports.
class PrinterService final : public QObject
{
    Q_OBJECT
public:
    using SettingsHolder = Observable<std::shared_ptr<const PrintSettings>>;

    // The ways raw bytes leave the machine; tests replace them.
    struct Transports
    {
        std::shared_ptr<RawSpooler> spooler;
        std::shared_ptr<BluetoothPrinting> bluetooth;
        std::function<QCoro::Task<void>(QString address, QByteArray bytes)> network;
    };

    // The platform's own: the print queue (a file sink where there is no Windows spooler), the
    // Bluetooth plug-in (none in this build) and TCP.
    static Transports platformTransports();

    // Keeps the database; no input or output happens here and nothing can fail.
    explicit PrinterService(LocalDb &db, QObject *parent = nullptr);
    PrinterService(LocalDb &db, Transports transports, QObject *parent = nullptr);
    ~PrinterService() override;

    // Loaded from the meta store on the first call and kept; every call publishes the kept
    // record on the notifier (listeners hear only of a different record).
    QCoro::Task<PrintSettings> settings();
    // Keeps and publishes the record at once, then writes it.
    QCoro::Task<void> saveSettings(PrintSettings settings);
    // None until the settings are first read; the till's toolbar listens to it.
    SettingsHolder &settingsNotifier() { return m_notifier; }

    // The sticker settings, read from the meta store on every call: only the settings pages
    // change them and nobody listens.
    QCoro::Task<LabelSettings> labelSettings();
    QCoro::Task<void> saveLabelSettings(LabelSettings settings);

    // Kicks the drawer on the receipt printer. Throws AppException drawerNotSet when no drawer
    // is set up, printerNotSelected without a printer, and the printer's own failures.
    QCoro::Task<void> openDrawer();
    // Kicks the drawer only when one is set up; a failed kick reaches the caller.
    QCoro::Task<void> openDrawerAfterSale();

    // ESC p: pulse the drawer connector `pin` for 25 x 2 ms, then rest 250 x 2 ms.
    static QByteArray drawerKick(int pin);

    // Sends raw bytes by the settings' mode: Bluetooth, the network, or the print queue
    // (modes system and usb).
    QCoro::Task<void> sendRaw(PrintSettings settings, QByteArray bytes);

private:
    QCoro::Task<void> sendBluetooth(std::optional<QString> address, QByteArray bytes);

    LocalDb &m_db;
    Transports m_transports;
    std::shared_ptr<const PrintSettings> m_cached;
    SettingsHolder m_notifier;
};
