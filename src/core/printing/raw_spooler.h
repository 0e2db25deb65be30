#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// What the print queue reports about a printer before a raw job (the status, attribute and job
// count words of the Windows printer information).
struct SpoolerStatus
{
    quint32 status = 0;
    quint32 attributes = 0;
    quint32 jobs = 0;
};

// An open printer of the print queue; closed when destroyed, whatever happened.
class RawPrinterHandle
{
public:
    virtual ~RawPrinterHandle() = default;

    // None when the queue cannot say: the job then goes ahead unchecked.
    virtual std::optional<SpoolerStatus> status() = 0;
    // Starts a document of raw bytes that the driver passes through untouched.
    virtual bool startDocument(const QString &documentName) = 0;
    virtual bool startPage() = 0;
    // The number of bytes the queue took, none when the write failed.
    virtual std::optional<qint64> write(const QByteArray &bytes) = 0;
    virtual bool endPage() = 0;
    virtual bool endDocument() = 0;
    // The queue's number for the job once the document was accepted, where the queue gives one.
    virtual std::optional<int> jobId() const { return std::nullopt; }
};

// The operating system's print queue for raw jobs: the Windows spooler on Windows, CUPS
// elsewhere. Calls may
// come from a worker thread, one handle per thread.
class RawSpooler
{
public:
    virtual ~RawSpooler() = default;

    // None when no printer of that name can be opened.
    virtual std::unique_ptr<RawPrinterHandle> open(const QString &printerName) = 0;
};
