/*
 * Wraps one Win32 printer handle and the calls that send a raw document through it. A Printer
 * exists only after a successful open, so the methods use the handle without checking it. A job
 * runs as start document, start page, write, end page, end document; nothing here enforces that
 * order, and each step reports its own failure.
 */
#include "core/printing/win32/win32_spooler.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winspool.h>

#include <limits>
#include <vector>

namespace Win32Spooler {

std::unique_ptr<Printer> Printer::open(const std::wstring &name)
{
    HANDLE handle = nullptr;
    // OpenPrinterW takes a writable name.
    std::wstring writable = name;
    if (!OpenPrinterW(writable.data(), &handle, nullptr) || !handle)
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<Printer>(new Printer(handle));
}

Printer::~Printer()
{
    ClosePrinter(static_cast<HANDLE>(m_handle));
}

std::optional<PrinterStatus> Printer::status()
{
    DWORD needed = 0;
    // With no buffer this call is expected to fail, so its result is ignored and only `needed`
    // counts.
    GetPrinterW(static_cast<HANDLE>(m_handle), 2, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    // DWORD-aligned, as PRINTER_INFO_2 needs.
    std::vector<DWORD> buffer((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
    // The element count above is rounded up, so 10 bytes take three DWORDs and the buffer is never
    // shorter than `needed`.
    auto *bytes = reinterpret_cast<LPBYTE>(buffer.data());
    if (!GetPrinterW(static_cast<HANDLE>(m_handle), 2, bytes, needed, &needed))
        return std::nullopt;
    // `info` points into the local buffer, so the three numbers are copied out before it is freed.
    const auto *info = reinterpret_cast<const PRINTER_INFO_2W *>(bytes);
    return PrinterStatus{info->Status, info->Attributes, info->cJobs};
}

bool Printer::startDocument(const std::wstring &documentName)
{
    // DOC_INFO_1W holds pointers to writable text, so these local copies must live until the call
    // returns.
    std::wstring name = documentName;
    std::wstring dataType = L"RAW";
    DOC_INFO_1W info{};
    info.pDocName = name.data();
    info.pOutputFile = nullptr;
    info.pDatatype = dataType.data();
    return StartDocPrinterW(static_cast<HANDLE>(m_handle), 1, reinterpret_cast<LPBYTE>(&info)) != 0;
}

bool Printer::startPage()
{
    return StartPagePrinter(static_cast<HANDLE>(m_handle)) != 0;
}

std::optional<std::uint32_t> Printer::write(const void *data, std::size_t size)
{
    // WritePrinter counts in a DWORD; without this check the cast below would cut a larger size
    // short.
    if (size > std::numeric_limits<DWORD>::max())
        return std::nullopt;
    DWORD written = 0;
    // WritePrinter does not change the data; its parameter is not const.
    if (!WritePrinter(static_cast<HANDLE>(m_handle), const_cast<void *>(data), static_cast<DWORD>(size), &written))
        return std::nullopt;
    return written;
}

bool Printer::endPage()
{
    return EndPagePrinter(static_cast<HANDLE>(m_handle)) != 0;
}

bool Printer::endDocument()
{
    return EndDocPrinter(static_cast<HANDLE>(m_handle)) != 0;
}

} // namespace Win32Spooler
