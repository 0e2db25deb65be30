#pragma once

// The Windows print spooler for raw jobs, in plain C++ over the Win32 calls and nothing else, so
// that it builds with the Windows toolchain alone. Windows only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Win32Spooler {

// The words of PRINTER_INFO_2 that decide whether a job may go.
struct PrinterStatus
{
    std::uint32_t status = 0;
    std::uint32_t attributes = 0;
    std::uint32_t jobs = 0;
};

// An open printer; ClosePrinter runs when it is destroyed, whatever happened in between.
class Printer
{
public:
    // OpenPrinterW with no defaults; none when the printer cannot be opened.
    static std::unique_ptr<Printer> open(const std::wstring &name);
    ~Printer();
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;

    // GetPrinterW at level 2: first the size it needs, then the data. None when the size is 0 or
    // the second call fails.
    std::optional<PrinterStatus> status();
    // StartDocPrinterW at level 1, no output file, data type "RAW".
    bool startDocument(const std::wstring &documentName);
    bool startPage();
    // WritePrinter in one call; the number of bytes the spooler took, none on failure.
    std::optional<std::uint32_t> write(const void *data, std::size_t size);
    bool endPage();
    bool endDocument();

private:
    explicit Printer(void *handle) : m_handle(handle) {}
    void *m_handle;
};

} // namespace Win32Spooler
