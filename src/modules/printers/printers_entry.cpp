// The printers module: the system's print support, its print queue and the Bluetooth stack,
// behind the one interface the application asks for once it lists or feeds its first printer.
#include "core/modules/module_export.h"
#include "core/modules/printers_module.h"
#include "modules/printers/qt_bluetooth_printing.h"
#include "modules/printers/system_print_queue.h"

#if !defined(_WIN32)
#include "modules/printers/cups_raw_spooler.h"
#endif

namespace {

class Printers final : public PrintersModule
{
public:
    QList<SystemPrinter> systemPrinters() override { return SystemPrintQueue::printers(); }
    void print(const QString &printerName, const PrintablePages &pages, const QString &jobName) override
    {
        SystemPrintQueue::print(printerName, pages, jobName);
    }
    void printWithDialog(const PrintablePages &pages, const QString &jobName, const StillWanted &stillWanted) override
    {
        SystemPrintQueue::printWithDialog(pages, jobName, stillWanted);
    }

    std::unique_ptr<BluetoothPrinting> bluetooth(BluetoothTimeouts timeouts) override
    {
        return std::make_unique<QtBluetoothPrinting>(timeouts);
    }

#if !defined(_WIN32)
    std::shared_ptr<RawSpooler> cupsSpooler(const QString &server, std::shared_ptr<FileSinkSpooler> sink) override
    {
        return std::make_shared<CupsRawSpooler>(server, std::move(sink));
    }
#endif
};

} // namespace

TAVLINO_MODULE_ENTRY(version)
{
    static Printers printers;
    return version == PrintersModule::kVersion ? static_cast<PrintersModule *>(&printers) : nullptr;
}
