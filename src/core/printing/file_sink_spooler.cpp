/*
 * Stores each raw print job as a new .prn file inside the folder that plays the printer. open()
 * gives out a handle only for a folder that already exists, and nothing here creates one. The
 * handle then takes startDocument, write and endDocument in that order, all working on one open
 * file; the page calls add no bytes and just report whether that file is open.
 */
#include "core/printing/file_sink_spooler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

class FileSinkPrinter final : public RawPrinterHandle
{
public:
    explicit FileSinkPrinter(QString folder) : m_folder(std::move(folder)) {}

    std::optional<SpoolerStatus> status() override { return std::nullopt; }

    bool startDocument(const QString &) override
    {
        // The UTC time makes the files sort by job, and the UUID keeps two jobs of the same
        // millisecond apart. NewOnly then makes the open fail rather than overwrite a file.
        const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"))
                             + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".prn");
        m_file.setFileName(QDir(m_folder).filePath(name));
        return m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }

    bool startPage() override { return m_file.isOpen(); }

    std::optional<qint64> write(const QByteArray &bytes) override
    {
        if (!m_file.isOpen())
            return std::nullopt;
        const qint64 written = m_file.write(bytes);
        // QFile buffers, so a full disk may show only at the flush; flushing here lets this write
        // report it.
        if (written < 0 || !m_file.flush())
            return std::nullopt;
        return written;
    }

    bool endPage() override { return m_file.isOpen(); }

    bool endDocument() override
    {
        if (!m_file.isOpen())
            return false;
        // Closing writes out what is still buffered, so the error is read after it, not before.
        m_file.close();
        return m_file.error() == QFileDevice::NoError;
    }

private:
    QString m_folder;
    QFile m_file;
};

} // namespace

FileSinkSpooler::FileSinkSpooler(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
                   + QLatin1String(kDefaultFolderName);
}

std::unique_ptr<RawPrinterHandle> FileSinkSpooler::open(const QString &printerName)
{
    // The name is compared with the folders that exist, never joined into a path as given: a
    // stored printer name such as "../x" can name no folder outside the sink.
    const QStringList printers = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (printerName.isEmpty() || !printers.contains(printerName))
        return nullptr;
    return std::make_unique<FileSinkPrinter>(QDir(m_folder).filePath(printerName));
}
