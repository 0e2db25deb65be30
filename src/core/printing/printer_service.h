#pragma once

#include "core/platform/printing.h"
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
struct BluetoothDevice;
class LocalDb;
class RawSpooler;

// What a single document job may override: a named printer or a number of copies prints one
// copy, on that printer or the stored one. The answer of a print dialog the job opens counts
// only while `stillWanted` says so.
struct PrintJobOptions
{
    std::optional<int> copies = std::nullopt;
    std::optional<QString> printer = std::nullopt;
    StillWanted stillWanted = {};
};

// The one place where printed output leaves the program. Every document arrives as a PDF; the
// device's settings decide whether it goes to a printer of the system, is turned into raw
// receipt or label printer bytes, or is saved as a file when the machine has no real printer.
class PrinterService final : public QObject
{
    Q_OBJECT
public:
    using SettingsHolder = Observable<std::shared_ptr<const PrintSettings>>;

    // The ways output leaves the machine and where saved documents go; tests replace them.
    struct Transports
    {
        std::shared_ptr<RawSpooler> spooler;
        std::shared_ptr<BluetoothPrinting> bluetooth;
        std::function<QCoro::Task<void>(QString address, QByteArray bytes)> network;
        // The system's printers and print dialog; none has no printers, so documents are saved.
        std::shared_ptr<Printing> printing = nullptr;
        // The folder that holds the "Tavlino" folder of saved documents; empty is the user's
        // documents folder.
        QString documentsFolder = {};
        // The network connection that sends a receipt while its pages are still being drawn;
        // none sends it through `network` once it is whole.
        std::function<QCoro::Task<void>(QString address, RawPieces pieces)> networkPieces = nullptr;
    };

    // The platform's own that draw nothing: the print queue (the Windows spooler, elsewhere
    // CUPS), Bluetooth and TCP. CUPS and Bluetooth are the printers module's, loaded when first
    // used. The printing plug-in is the caller's to add.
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

    // Prints a document. A receipt (`thermal`) for a raw receipt printer goes as ESC/POS bytes,
    // once per copy; everything else goes to a printer of the system. Returns the path of the
    // saved file when the machine has only virtual printers, none when the document printed
    // (or the print dialog was shown). Printer failures are AppExceptions; a page too long for
    // the receipt format is a PageTooLongError before anything is sent.
    QCoro::Task<std::optional<QString>> printPdf(QByteArray pdf, QString jobName, bool thermal,
                                                 PrintJobOptions options = {});
    // Writes the document into the "Tavlino" documents folder under the job name, made safe
    // as a file name and numbered " (2)", " (3)" … when taken; returns its full path.
    QCoro::Task<QString> savePdf(QByteArray pdf, QString jobName);

    // Kicks the drawer on the receipt printer. Throws AppException drawerNotSet when no drawer
    // is set up, printerNotSelected without a printer, and the printer's own failures.
    QCoro::Task<void> openDrawer();
    // Kicks the drawer only when one is set up; a failed kick reaches the caller.
    QCoro::Task<void> openDrawerAfterSale();

    // Sends a sticker document straight to the label printer (else the receipt printer), as
    // TSPL or ESC/POS by the label settings, through the print queue whatever the receipt mode.
    QCoro::Task<void> printLabelsDirect(QByteArray pdf, LabelSettings labels);
    // Has the label printer measure the gap between stickers of the configured size.
    QCoro::Task<void> calibrateLabels(LabelSettings labels);

    // Every printer of the system, virtual ones included, for the settings pages.
    QCoro::Task<QList<SystemPrinter>> systemPrinters();
    // The Bluetooth devices paired with this machine, in the plug-in's order; none without one.
    QCoro::Task<QList<BluetoothDevice>> pairedDevices();

    // ESC p: pulse the drawer connector `pin` for 25 x 2 ms, then rest 250 x 2 ms.
    static QByteArray drawerKick(int pin);
    // Printers that only make files or send faxes ("Microsoft Print to PDF", "Fax").
    static bool isVirtualPrinter(const QString &name);
    // The job name as a file name: characters Windows forbids become "_", blanks trimmed.
    static QString safeFileName(const QString &jobName);

    // Sends raw bytes by the settings' mode: Bluetooth, the network, or the print queue
    // (modes system and usb).
    QCoro::Task<void> sendRaw(PrintSettings settings, QByteArray bytes);

private:
    // Sends the receipt's first copy while it is drawn where the mode's transport can take it
    // piece by piece (the network), else whole once drawn (Bluetooth, the print queue, which
    // wants a whole job). Gives the bytes sent, for the copies after it.
    QCoro::Task<QByteArray> sendReceipt(PrintSettings settings, RawPieces pieces);
    QCoro::Task<std::optional<QString>> printOnSystem(PrintSettings settings, QByteArray pdf, QString jobName,
                                                      StillWanted stillWanted);
    QCoro::Task<void> sendBluetooth(std::optional<QString> address, QByteArray bytes);
    QCoro::Task<QString> labelPrinter(const LabelSettings &labels);

    LocalDb &m_db;
    Transports m_transports;
    std::shared_ptr<const PrintSettings> m_cached;
    SettingsHolder m_notifier;
};
