#include "modules/printers/cups_raw_spooler.h"

#include "core/errors/app_exception.h"
#include "core/printing/file_sink_spooler.h"

#include <QByteArray>
#include <QStringList>

#include <cups/cups.h>

namespace {

// The Windows status words the shared status check reads; CUPS states and reasons are
// translated into them.
constexpr quint32 kCupsPausedBit = 0x1;
constexpr quint32 kCupsJamBit = 0x8;
constexpr quint32 kCupsPaperOutBit = 0x10;
constexpr quint32 kCupsOfflineBit = 0x80;
constexpr quint32 kCupsDoorOpenBit = 0x400000;
constexpr quint32 kCupsWorkOfflineAttribute = 0x400;
constexpr int kCupsConnectMs = 5000;
// IPP's printer-state value for a stopped queue (3 idle, 4 processing, 5 stopped).
constexpr int kCupsStoppedState = 5;

// printer-state-reasons words that stop a receipt: the printer itself says it cannot print.
quint32 reasonBits(const QString &reasons)
{
    quint32 bits = 0;
    for (QString reason : reasons.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        reason = reason.trimmed();
        // "-report" and "-warning" reasons are advisory; only "-error" or bare ones block.
        if (reason.endsWith(QLatin1String("-report")) || reason.endsWith(QLatin1String("-warning")))
            continue;
        if (reason.startsWith(QLatin1String("media-empty")) || reason.startsWith(QLatin1String("media-needed")))
            bits |= kCupsPaperOutBit;
        else if (reason.startsWith(QLatin1String("media-jam")))
            bits |= kCupsJamBit;
        else if (reason.startsWith(QLatin1String("door-open")) || reason.startsWith(QLatin1String("cover-open")))
            bits |= kCupsDoorOpenBit;
        else if (reason.startsWith(QLatin1String("offline")) || reason.startsWith(QLatin1String("shutdown")))
            bits |= kCupsOfflineBit;
        else if (reason.startsWith(QLatin1String("paused")))
            bits |= kCupsPausedBit;
    }
    return bits;
}

QString destOption(cups_dest_t *dest, const char *name)
{
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

class CupsPrinter final : public RawPrinterHandle
{
public:
    CupsPrinter(http_t *http, QByteArray name) : m_http(http), m_name(std::move(name)) {}

    ~CupsPrinter() override
    {
        // A job created but never finished would sit in the queue holding it up.
        if (m_job > 0 && !m_finished)
            cupsCancelJob2(m_http, m_name.constData(), m_job, 0);
        httpClose(m_http);
    }

    std::optional<SpoolerStatus> status() override
    {
        cups_dest_t *dest = cupsGetNamedDest(m_http, m_name.constData(), nullptr);
        if (!dest)
            return std::nullopt;
        SpoolerStatus status;
        if (destOption(dest, "printer-state").toInt() == kCupsStoppedState)
            status.status |= kCupsPausedBit;
        if (destOption(dest, "printer-is-accepting-jobs") == QLatin1String("false"))
            status.attributes |= kCupsWorkOfflineAttribute;
        status.status |= reasonBits(destOption(dest, "printer-state-reasons"));
        cupsFreeDests(1, dest);

        cups_job_t *jobs = nullptr;
        const int count = cupsGetJobs2(m_http, &jobs, m_name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
        if (count > 0)
            status.jobs = quint32(count);
        cupsFreeJobs(count, jobs);
        return status;
    }

    bool startDocument(const QString &documentName) override
    {
        const QByteArray title = documentName.toUtf8();
        m_job = cupsCreateJob(m_http, m_name.constData(), title.constData(), 0, nullptr);
        if (m_job <= 0)
            return false;
        return cupsStartDocument(m_http, m_name.constData(), m_job, title.constData(), CUPS_FORMAT_RAW, 1)
               == HTTP_STATUS_CONTINUE;
    }

    bool startPage() override { return m_job > 0; }

    std::optional<qint64> write(const QByteArray &bytes) override
    {
        if (m_job <= 0 || cupsWriteRequestData(m_http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
            return std::nullopt;
        return bytes.size();
    }

    bool endPage() override { return m_job > 0; }

    bool endDocument() override
    {
        if (m_job <= 0)
            return false;
        m_finished = cupsFinishDocument(m_http, m_name.constData()) == IPP_STATUS_OK;
        return m_finished;
    }

    std::optional<int> jobId() const override
    {
        return m_finished ? std::optional<int>(m_job) : std::nullopt;
    }

private:
    http_t *m_http;
    QByteArray m_name;
    int m_job = 0;
    bool m_finished = false;
};

// No CUPS server answered: the bytes go to the sink's folder for the printer when there is one
// (to be looked at, not printed), and the job ends in a failure that says why nothing printed.
class NoServicePrinter final : public RawPrinterHandle
{
public:
    NoServicePrinter(QString name, std::unique_ptr<RawPrinterHandle> sink) : m_name(std::move(name)), m_sink(std::move(sink)) {}

    std::optional<SpoolerStatus> status() override { return std::nullopt; }
    bool startDocument(const QString &documentName) override
    {
        if (m_sink)
            m_sink->startDocument(documentName);
        return true;
    }
    bool startPage() override { return true; }
    std::optional<qint64> write(const QByteArray &bytes) override
    {
        if (m_sink)
            m_sink->write(bytes);
        return bytes.size();
    }
    bool endPage() override { return true; }
    bool endDocument() override
    {
        if (m_sink)
            m_sink->endDocument();
        throw AppException(AppError::printServiceMissing, m_name);
    }

private:
    QString m_name;
    std::unique_ptr<RawPrinterHandle> m_sink;
};

} // namespace

CupsRawSpooler::CupsRawSpooler(QString server, std::shared_ptr<FileSinkSpooler> sink)
    : m_server(std::move(server)), m_sink(sink ? std::move(sink) : std::make_shared<FileSinkSpooler>())
{
}

CupsRawSpooler::~CupsRawSpooler() = default;

std::unique_ptr<RawPrinterHandle> CupsRawSpooler::open(const QString &printerName)
{
    if (printerName.isEmpty())
        return nullptr;
    // A connection of the job's own: the library's default one belongs to the calling thread
    // and keeps the first server it found for the thread's life.
    const QByteArray server = m_server.isEmpty() ? QByteArray(cupsServer()) : m_server.toLocal8Bit();
    http_t *http = httpConnect2(server.constData(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kCupsConnectMs, nullptr);
    if (!http)
        return std::make_unique<NoServicePrinter>(printerName, m_sink->open(printerName));
    const QByteArray name = printerName.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(http, name.constData(), nullptr);
    if (!dest) {
        httpClose(http);
        return nullptr;
    }
    cupsFreeDests(1, dest);
    return std::make_unique<CupsPrinter>(http, name);
}
