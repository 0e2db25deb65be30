#pragma once

#include "core/modules/printers_module_version.h"
#include "core/platform/bluetooth_printing.h"
#include "core/platform/printing.h"
#include "core/printing/raw_spooler.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

class FileSinkSpooler;

// A document as the system's printing draws it: its pages, each at its own size.
class PrintablePages
{
public:
    virtual int pageCount() const = 0;
    virtual QSizeF pageSizePoints(int page) const = 0;
    // The page at `dpi` dots per inch, on white.
    virtual QImage render(int page, double dpi) const = 0;

protected:
    ~PrintablePages() = default;
};

// The module of printers: what needs the system's print support, its print queue and the
// Bluetooth stack. Loaded the first time a printer is listed or sent a job (Modules::printers).
class PrintersModule
{
public:
    // Made by the build from the text of every header of the tree that the module shares with
    // the application, this one first (scripts/module_version.py): a module built from other
    // headers is refused rather than misread.
    static constexpr int kVersion = kPrintersModuleVersion;

    // The resolution pages are drawn at for a system printer, at most: a receipt printer has
    // 203 dots per inch and an office printer rarely shows more than 300 for documents of text
    // and codes.
    static constexpr double kMaxDrawDpi = 300;

    // Every printer the system knows, virtual ones included.
    virtual QList<SystemPrinter> systemPrinters() = 0;
    // Prints every page on the named printer, each on paper of its own size without margins.
    // Throws PlatformChannelError "PrinterNotFound" for a printer the system does not know and
    // "PrintFailed" when the job cannot be started or finished.
    virtual void print(const QString &printerName, const PrintablePages &pages, const QString &jobName) = 0;
    // Shows the system's print dialog over the active window and prints the pages chosen there,
    // unless `stillWanted` says no once the dialog is closed; returns once the dialog is closed,
    // printed or not. Throws as `print`.
    virtual void printWithDialog(const PrintablePages &pages, const QString &jobName, const StillWanted &stillWanted) = 0;

    // A Bluetooth printer link over the serial-port profile.
    virtual std::unique_ptr<BluetoothPrinting> bluetooth(BluetoothTimeouts timeouts) = 0;

#if !defined(_WIN32)
    // Raw jobs through CUPS (the Windows spooler is the system's own and needs no module): the
    // server asked is `server` (the system's own when empty), jobs go to `sink` when none
    // answers (the default file sink when null).
    virtual std::shared_ptr<RawSpooler> cupsSpooler(const QString &server, std::shared_ptr<FileSinkSpooler> sink) = 0;
#endif

protected:
    // The module's one instance lives as long as the process.
    ~PrintersModule() = default;
};

namespace Modules {

// What the printer service holds from the start in place of the module's own: each loads the
// module the first time it is used and then passes every call on.
std::shared_ptr<BluetoothPrinting> lazyBluetooth();
#if !defined(_WIN32)
std::shared_ptr<RawSpooler> lazyCupsSpooler();
#endif

} // namespace Modules
