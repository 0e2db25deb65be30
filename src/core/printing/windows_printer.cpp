#include "core/printing/windows_printer.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace WindowsPrinter {

namespace {

// Bits of the printer information that the queue reports.
constexpr quint32 kPaperOutBits = 0x50;         // paper out, paper problem
constexpr quint32 kJammedBits = 0x50000A;       // error, paper jam, user intervention, door open
constexpr quint32 kWorkOfflineAttribute = 0x400;
constexpr quint32 kOfflineBits = 0x1081;        // paused, offline, not available
// A queue already holding this many jobs is stuck more often than busy: the receipt would
// come out minutes late, after the customer has gone.
constexpr quint32 kStuckQueueJobs = 3;

} // namespace

std::optional<AppError> statusFailure(const SpoolerStatus &status)
{
    if (status.status & kPaperOutBits)
        return AppError::printerPaperOut;
    if (status.status & kJammedBits)
        return AppError::printerJammed;
    if (status.attributes & kWorkOfflineAttribute)
        return AppError::printerOffline;
    if (status.status & kOfflineBits)
        return AppError::printerOffline;
    if (status.jobs >= kStuckQueueJobs)
        return AppError::printerOffline;
    return std::nullopt;
}

std::optional<int> spoolRawJob(RawSpooler &spooler, const QString &printerName, const QByteArray &bytes)
{
    const std::unique_ptr<RawPrinterHandle> printer = spooler.open(printerName);
    if (!printer)
        throw AppException(AppError::printerNotFound, printerName);
    if (const std::optional<SpoolerStatus> status = printer->status())
        if (const std::optional<AppError> failure = statusFailure(*status))
            throw AppException(*failure, printerName);
    if (!printer->startDocument(QString::fromLatin1(kDocumentName)))
        throw AppException(AppError::printerRefused, printerName);
    printer->startPage();
    const std::optional<qint64> written = printer->write(bytes);
    // The page and the document are closed even after a failed write, so the queue does not
    // keep a half job that blocks the next one.
    printer->endPage();
    printer->endDocument();
    if (!written || *written != bytes.size())
        throw AppException(AppError::printerRefused, printerName);
    return printer->jobId();
}

} // namespace WindowsPrinter

namespace {

// A spool call blocks for as long as the driver or a stuck queue likes. Qt's shared pool also
// fills large areas while the window paints, so a job waiting there could freeze the screen on
// a one- or two-core till; jobs get threads of their own. Never destroyed: a driver that hangs
// must not hold up the program's exit as well.
QThreadPool &spoolJobThreads()
{
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(4);
        return threads;
    }();
    return *pool;
}

} // namespace

QCoro::Task<std::optional<int>> sendToWindowsPrinter(std::shared_ptr<RawSpooler> spooler, QString printerName, QByteArray bytes)
{
    // The worker owns its own copies; the failure crosses the thread as an exception_ptr so
    // that the caller sees the printer's own failure, not a generic worker error.
    using Outcome = std::pair<std::optional<int>, std::exception_ptr>;
    QFuture<Outcome> job = QtConcurrent::run(&spoolJobThreads(), [spooler, printerName, bytes]() -> Outcome {
        try {
            return {WindowsPrinter::spoolRawJob(*spooler, printerName, bytes), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
    const Outcome outcome = co_await job;
    if (outcome.second)
        std::rethrow_exception(outcome.second);
    co_return outcome.first;
}
