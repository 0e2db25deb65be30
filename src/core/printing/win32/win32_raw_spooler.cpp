/*
 * Adapts the Win32 printer wrapper to the interface that the job code uses, so that code needs no
 * Win32 types. Opening gives a handle that owns the wrapper, and calls on the handle are forwarded
 * with only text, sizes and status converted. The order of the calls is left to the caller.
 */
#include "core/printing/win32/win32_raw_spooler.h"

#include "core/printing/win32/win32_spooler.h"

namespace {

// Destroying this handle closes the printer with it. The job number is not overridden, so the base
// class answers for it.
class Win32PrinterHandle final : public RawPrinterHandle
{
public:
    explicit Win32PrinterHandle(std::unique_ptr<Win32Spooler::Printer> printer) : m_printer(std::move(printer)) {}

    std::optional<SpoolerStatus> status() override
    {
        const std::optional<Win32Spooler::PrinterStatus> status = m_printer->status();
        if (!status)
            return std::nullopt;
        return SpoolerStatus{status->status, status->attributes, status->jobs};
    }
    bool startDocument(const QString &documentName) override { return m_printer->startDocument(documentName.toStdWString()); }
    bool startPage() override { return m_printer->startPage(); }
    std::optional<qint64> write(const QByteArray &bytes) override
    {
        // A short count is passed on as it is; spoolRawJob compares it with the size of the job.
        const std::optional<std::uint32_t> written = m_printer->write(bytes.constData(), std::size_t(bytes.size()));
        if (!written)
            return std::nullopt;
        return qint64(*written);
    }
    bool endPage() override { return m_printer->endPage(); }
    bool endDocument() override { return m_printer->endDocument(); }

private:
    std::unique_ptr<Win32Spooler::Printer> m_printer;
};

} // namespace

std::unique_ptr<RawPrinterHandle> Win32RawSpooler::open(const QString &printerName)
{
    std::unique_ptr<Win32Spooler::Printer> printer = Win32Spooler::Printer::open(printerName.toStdWString());
    if (!printer)
        return nullptr;
    return std::make_unique<Win32PrinterHandle>(std::move(printer));
}
