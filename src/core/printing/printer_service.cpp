#include "core/printing/printer_service.h"

#include "core/errors/app_exception.h"
#include "core/errors/platform_errors.h"
#include "core/modules/printers_module.h"
#include "core/platform/printing.h"
#include "core/printing/escpos_drawing.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/tspl_encoder.h"
#include "core/printing/windows_printer.h"
#include "core/storage/local_db.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "core/printing/win32/win32_raw_spooler.h"
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr char kEsc = 0x1B;
constexpr char kDrawerCommand = 'p';
constexpr char kPulseOn = 25;             // x 2 ms
constexpr unsigned char kPulseOff = 250;  // x 2 ms

constexpr const char *kSavedFolder = "Tavlino";

// Writes the bytes to a file that did not exist before; false when it exists already (taken
// between the check and the write), throws on any other failure.
bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFile::exists(path))
            return false;
        throw FileSystemError(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    }
    bool written = file.write(bytes) == bytes.size() && file.flush();
    // Flushed to the disk, not only to the system: the file is what the shop keeps instead of
    // the printout.
#ifdef Q_OS_WIN
    written = written && _commit(file.handle()) == 0;
#else
    written = written && ::fsync(file.handle()) == 0;
#endif
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        throw FileSystemError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    return true;
}

} // namespace

PrinterService::Transports PrinterService::platformTransports()
{
    Transports transports;
#ifdef Q_OS_WIN
    transports.spooler = std::make_shared<Win32RawSpooler>();
#else
    transports.spooler = Modules::lazyCupsSpooler();
#endif
    transports.bluetooth = Modules::lazyBluetooth();
    transports.network = [](QString address, QByteArray bytes) {
        return sendToNetworkPrinter(std::move(address), std::move(bytes));
    };
    transports.networkPieces = [](QString address, RawPieces pieces) {
        return sendToNetworkPrinter(std::move(address), std::move(pieces));
    };
    return transports;
}

PrinterService::PrinterService(LocalDb &db, QObject *parent)
    : PrinterService(db, platformTransports(), parent)
{
}

PrinterService::PrinterService(LocalDb &db, Transports transports, QObject *parent)
    : QObject(parent), m_db(db), m_transports(std::move(transports)), m_notifier(nullptr)
{
    if (!m_transports.printing)
        m_transports.printing = std::make_shared<NoPrinting>();
}

PrinterService::~PrinterService() = default;

QCoro::Task<PrintSettings> PrinterService::settings()
{
    if (!m_cached)
        m_cached = std::make_shared<const PrintSettings>(PrintSettings::load(m_db));
    const std::shared_ptr<const PrintSettings> current = m_cached;
    m_notifier.set(current);
    co_return *current;
}

QCoro::Task<void> PrinterService::saveSettings(PrintSettings settings)
{
    m_cached = std::make_shared<const PrintSettings>(std::move(settings));
    m_notifier.set(m_cached);
    // Said saved once it is on the disk; a database that refuses it fails the save.
    const LocalDb::Written saved = m_cached->save(m_db);
    co_await saved;
}

QCoro::Task<LabelSettings> PrinterService::labelSettings()
{
    co_return LabelSettings::load(m_db);
}

QCoro::Task<void> PrinterService::saveLabelSettings(LabelSettings settings)
{
    const LocalDb::Written saved = settings.save(m_db);
    co_await saved;
}

QCoro::Task<std::optional<QString>> PrinterService::printPdf(QByteArray pdf, QString jobName, bool thermal,
                                                            PrintJobOptions options)
{
    PrintSettings current = co_await settings();
    if (thermal && current.mode != PrinterMode::system && current.paper != PaperSize::a4) {
        if (current.mode != PrinterMode::network || !m_transports.networkPieces) {
            // A transport that takes the job whole gains nothing from a drawing thread, and the
            // job then ends with no turn of the event loop between the drawing and the send.
            const QByteArray job = EscPosEncoder::fromPdf(pdf, current.paper, current.printWidthMm());
            for (int copy = 0; copy < current.copies; ++copy)
                co_await sendRaw(current, job);
            co_return std::nullopt;
        }
        // Drawn on a worker while the printer is reached and fed, so the window keeps answering
        // and the printer has its first bytes before the last page is drawn.
        EscPosEncoder::Drawing drawing(pdf, current.printWidthMm());
        // Read and measured before any printer is contacted: a PDF that cannot be read or a
        // page too long for the format sends nothing.
        std::optional<QByteArray> start = co_await drawing.next();
        if (current.copies < 1)
            co_return std::nullopt;
        const QByteArray sent = co_await sendReceipt(current, [&drawing, &start]() -> QCoro::Task<std::optional<QByteArray>> {
            if (start)
                co_return std::exchange(start, std::nullopt);
            co_return co_await drawing.next();
        });
        // Each copy after the first is the bytes the first one sent; a first copy that failed
        // part-way has thrown, and nothing is sent again.
        for (int copy = 1; copy < current.copies; ++copy)
            co_await sendRaw(current, sent);
        co_return std::nullopt;
    }
    if (options.printer || options.copies)
        current = current.withPrinter(options.printer);
    co_return co_await printOnSystem(current, std::move(pdf), std::move(jobName), std::move(options.stillWanted));
}

bool PrinterService::isVirtualPrinter(const QString &name)
{
    static const QRegularExpression virtualPrinter(QStringLiteral("pdf|xps|onenote|fax|document writer|send to|snagit"),
                                                   QRegularExpression::CaseInsensitiveOption);
    return virtualPrinter.match(name).hasMatch();
}

QCoro::Task<std::optional<QString>> PrinterService::printOnSystem(PrintSettings settings, QByteArray pdf, QString jobName,
                                                                  StillWanted stillWanted)
{
    QList<SystemPrinter> printers = co_await m_transports.printing->printers();
    printers.removeIf([](const SystemPrinter &printer) { return isVirtualPrinter(printer.name); });
    if (printers.isEmpty())
        co_return co_await savePdf(std::move(pdf), std::move(jobName));

    auto picked = std::find_if(printers.cbegin(), printers.cend(), [&settings](const SystemPrinter &printer) {
        return settings.printerName && printer.name == *settings.printerName;
    });
    if (picked == printers.cend())
        picked = std::find_if(printers.cbegin(), printers.cend(), [](const SystemPrinter &printer) { return printer.isDefault; });
    if (picked == printers.cend()) {
        co_await m_transports.printing->showPrintDialog(std::move(pdf), std::move(jobName), std::move(stillWanted));
        co_return std::nullopt;
    }
    const QString printer = picked->name;
    for (int copy = 0; copy < settings.copies; ++copy)
        co_await m_transports.printing->printPdf(printer, pdf, jobName);
    co_return std::nullopt;
}

QString PrinterService::safeFileName(const QString &jobName)
{
    QString name = jobName;
    for (QChar &c : name)
        if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    return name.trimmed();
}

QCoro::Task<QString> PrinterService::savePdf(QByteArray pdf, QString jobName)
{
    const QString documents = m_transports.documentsFolder.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : m_transports.documentsFolder;
    const QDir folder(QDir(documents).absoluteFilePath(QString::fromLatin1(kSavedFolder)));
    if (!folder.mkpath(QStringLiteral(".")))
        throw FileSystemError(QStringLiteral("cannot create %1").arg(folder.path()));
    // No path separator survives in the name, so the file stays in the folder.
    const QString base = safeFileName(jobName);
    for (int number = 1;; ++number) {
        const QString name = number == 1 ? base + QStringLiteral(".pdf") : QStringLiteral("%1 (%2).pdf").arg(base).arg(number);
        const QString path = folder.absoluteFilePath(name);
        if (QFileInfo::exists(path))
            continue;
        if (writeNewFile(path, pdf))
            co_return QDir::cleanPath(path);
    }
}

QByteArray PrinterService::drawerKick(int pin)
{
    QByteArray bytes;
    bytes.append(kEsc).append(kDrawerCommand).append(char(pin)).append(kPulseOn).append(char(kPulseOff));
    return bytes;
}

QCoro::Task<void> PrinterService::openDrawer()
{
    const PrintSettings current = co_await settings();
    if (!current.cashDrawer)
        throw AppException(AppError::drawerNotSet);
    if (!current.hasPrinter())
        throw AppException(AppError::printerNotSelected);
    co_await sendRaw(current, drawerKick(current.drawerPin));
}

QCoro::Task<void> PrinterService::openDrawerAfterSale()
{
    const PrintSettings current = co_await settings();
    if (!current.cashDrawer)
        co_return;
    co_await openDrawer();
}

QCoro::Task<QString> PrinterService::labelPrinter(const LabelSettings &labels)
{
    // A sticker printer of its own, else the receipt printer's Windows name in any mode: a
    // till with a network receipt printer may still have a label printer in Windows.
    if (labels.printerName && !labels.printerName->isEmpty())
        co_return *labels.printerName;
    const PrintSettings receipt = co_await settings();
    if (receipt.printerName && !receipt.printerName->isEmpty())
        co_return *receipt.printerName;
    throw AppException(AppError::printerNotSelected);
}

QCoro::Task<void> PrinterService::printLabelsDirect(QByteArray pdf, LabelSettings labels)
{
    const QString printer = co_await labelPrinter(labels);
    const QByteArray job = labels.direct.resolve(printer) == LabelDirect::tspl
                               ? TsplEncoder::fromPdf(pdf, labels)
                               : EscPosEncoder::fromStickerPdf(pdf, labels.widthMm);
    co_await sendToWindowsPrinter(m_transports.spooler, printer, job);
}

QCoro::Task<void> PrinterService::calibrateLabels(LabelSettings labels)
{
    const QString printer = co_await labelPrinter(labels);
    co_await sendToWindowsPrinter(m_transports.spooler, printer, TsplEncoder::calibrate(labels));
}

QCoro::Task<QList<SystemPrinter>> PrinterService::systemPrinters()
{
    co_return co_await m_transports.printing->printers();
}

QCoro::Task<QList<BluetoothDevice>> PrinterService::pairedDevices()
{
    if (!m_transports.bluetooth)
        co_return QList<BluetoothDevice>{};
    co_return co_await m_transports.bluetooth->pairedDevices();
}

QCoro::Task<void> PrinterService::sendRaw(PrintSettings settings, QByteArray bytes)
{
    switch (settings.mode) {
    case PrinterMode::bluetooth:
        co_await sendBluetooth(settings.address, std::move(bytes));
        co_return;
    case PrinterMode::network:
        if (!settings.address || settings.address->isEmpty())
            throw AppException(AppError::printerNotSelected);
        co_await m_transports.network(*settings.address, std::move(bytes));
        co_return;
    case PrinterMode::system:
    case PrinterMode::usb:
        if (!settings.printerName || settings.printerName->isEmpty())
            throw AppException(AppError::printerNotSelected);
        co_await sendToWindowsPrinter(m_transports.spooler, *settings.printerName, std::move(bytes));
        co_return;
    }
}

QCoro::Task<QByteArray> PrinterService::sendReceipt(PrintSettings settings, RawPieces pieces)
{
    QByteArray sent;
    if (settings.mode == PrinterMode::network && m_transports.networkPieces) {
        if (!settings.address || settings.address->isEmpty())
            throw AppException(AppError::printerNotSelected);
        co_await m_transports.networkPieces(*settings.address, [&pieces, &sent]() -> QCoro::Task<std::optional<QByteArray>> {
            std::optional<QByteArray> piece = co_await pieces();
            if (piece)
                sent.append(*piece);
            co_return piece;
        });
        co_return sent;
    }
    while (std::optional<QByteArray> piece = co_await pieces())
        sent.append(*piece);
    co_await sendRaw(settings, sent);
    co_return sent;
}

QCoro::Task<void> PrinterService::sendBluetooth(std::optional<QString> address, QByteArray bytes)
{
    if (!address || address->isEmpty())
        throw AppException(AppError::printerNotSelected);
    const QString wanted = address->trimmed();
    // One connection serves the whole application. It is reused only while it leads to the
    // printer now chosen: after the address changes, receipts and drawer kicks must not keep
    // going to the old printer.
    BluetoothPrinting &bluetooth = *m_transports.bluetooth;
    const auto ensureConnected = [&bluetooth, &wanted]() -> QCoro::Task<bool> {
        const std::optional<QString> current = co_await bluetooth.connectedAddress();
        if (current && current->trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            co_return true;
        if (current)
            co_await bluetooth.disconnect();
        co_return co_await bluetooth.connect(wanted);
    };
    if (!co_await ensureConnected())
        throw AppException(AppError::bluetoothOff);
    if (co_await bluetooth.write(bytes))
        co_return;
    // A connection that went stale (the printer slept) is made once more before giving up.
    co_await bluetooth.disconnect();
    if (!co_await ensureConnected())
        throw AppException(AppError::printerUnreachable);
    if (!co_await bluetooth.write(bytes))
        throw AppException(AppError::printerUnreachable);
}
