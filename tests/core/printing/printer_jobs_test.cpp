/*
 * Runs print jobs through PrinterService with fake printers behind it, and checks where a job
 * lands and which bytes arrive. The fixture wires the service to a folder that acts as the print
 * queue, real TCP on loopback and a logged system printing object, so a test sets the settings,
 * awaits a call and then looks at those places. Raw output is decoded again to check its raster
 * size or pixels. The label tests replace the fixture's service with one over a FakeSpooler, which
 * keeps a log and the written jobs. Saved PDFs are looked for under the fixture's temporary
 * folder.
 */
#include "core/errors/print_errors.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/raw_pieces.h"
#include "core/printing/file_sink_spooler.h"
#include "core/printing/printer_service.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"
#include "support/escpos_decoder.h"
#include "support/fake_printers.h"
#include "support/test_pdf.h"
#include "support/tspl_decoder.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TestPrinters::FakePrinting;
using TestPrinters::FakeSpooler;
using TestPrinters::kindOf;
using TestSupport::await;

// A receipt, 72 mm wide, and an A4 page.
const QByteArray &receipt()
{
    // The size is in points: 204 / 72 x 25.4 is about 72 mm. The bytes are made once, so the PDF
    // given to the service and the one compared afterwards are the same.
    static const QByteArray pdf = TestPdf::plain(QSizeF(204, 300), Qt::black);
    return pdf;
}

// The service over a file-sink print queue with the printers "Counter" and "Labels", TCP on
// loopback, and the system printers the test lists.
class PrinterJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.filePath(QStringLiteral("data")));
        for (const char *printer : {"Counter", "Labels"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sink/") + QLatin1String(printer)));
        printing->list = {{QStringLiteral("Office"), true}, {QStringLiteral("Counter"), false}};
        PrinterService::Transports transports;
        transports.spooler = std::make_shared<FileSinkSpooler>(dir.filePath(QStringLiteral("sink")));
        transports.bluetooth = std::make_shared<NoBluetoothPrinting>();
        transports.network = [](QString address, QByteArray bytes) { return sendToNetworkPrinter(address, bytes); };
        // The hook is looked up when a receipt is sent, not here, so a test can set it after SetUp
        // has built the service. While it is empty the pieces go through unchanged.
        transports.networkPieces = [this](QString address, RawPieces pieces) {
            return sendToNetworkPrinter(address, piecesAfterTheFirst ? piecesAfterTheFirst(std::move(pieces)) : pieces);
        };
        transports.printing = printing;
        transports.documentsFolder = dir.filePath(QStringLiteral("home/Documents"));
        service = std::make_unique<PrinterService>(*db, transports);
    }

    // Writes straight to the database, past saveSettings. The tests that store more than once
    // build a new service after each store, so no case depends on settings an earlier service has
    // read.
    void store(const QString &json) { db->setMeta(PrintSettings::kMetaKey, Json::parse(json.toUtf8())); }

    QList<QByteArray> sinkJobs(const char *printer) const
    {
        QList<QByteArray> jobs;
        const QDir folder(dir.filePath(QStringLiteral("sink/") + QLatin1String(printer)));
        for (const QFileInfo &file : folder.entryInfoList(QDir::Files, QDir::Name)) {
            QFile job(file.filePath());
            job.open(QIODevice::ReadOnly);
            jobs << job.readAll();
        }
        return jobs;
    }

    // One level below the documentsFolder handed to the service: the service adds the last folder
    // itself, and only when it saves something.
    QString documents() const { return dir.filePath(QStringLiteral("home/Documents/Tavlino")); }

    // Stands between the receipt's pieces and the network printer where a test says.
    std::function<RawPieces(RawPieces)> piecesAfterTheFirst;
    // Members are destroyed from the last to the first: the service goes before the database it
    // was given, and the database before the folder that holds its files.
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
    std::unique_ptr<PrinterService> service;
};

TEST_F(PrinterJobsTest, ReceiptsGoRawOrToTheSystemBySettings)
{
    // A printer on the network that counts connections and keeps what each one sent.
    QTcpServer network;
    ASSERT_TRUE(network.listen(QHostAddress::LocalHost));
    QList<QByteArray> connections;
    QObject::connect(&network, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = network.nextPendingConnection();
        // Copies arrive on separate connections. The index is fixed when the connection opens, so
        // late bytes of one copy are not added to the next.
        const qsizetype index = connections.size();
        connections << QByteArray();
        QObject::connect(peer, &QIODevice::readyRead, [&, peer, index] { connections[index] += peer->readAll(); });
    });
    const QString networkPrinter = QStringLiteral("127.0.0.1:%1").arg(network.serverPort());

    struct Case
    {
        QString settings;
        bool thermal;
        PrintJobOptions options;
        int sinkJobs;
        int networkJobs;
        QStringList system;
    };
    const QString counter = QStringLiteral(R"("printer_name":"Counter","copies":2)");
    // The last three values are the jobs expected in the sink, the connections expected on the
    // network and the lines in the system log. The Bluetooth row has A4 paper, which sends even a
    // receipt down the system path. Two copies are stored, so a row with one line shows that the
    // options replaced the stored number.
    const Case cases[] = {
        {"{\"mode\":\"usb\"," + counter + "}", true, {}, 2, 0, {}},
        {"{\"mode\":\"network\",\"address\":\"" + networkPrinter + "\",\"copies\":2}", true, {}, 0, 2, {}},
        {"{\"mode\":\"bluetooth\",\"paper\":\"a4\",\"address\":\"AA:BB\"," + counter + "}", true, {}, 0, 0,
         {"print Counter r", "print Counter r"}},
        {"{\"mode\":\"system\"," + counter + "}", true, {}, 0, 0, {"print Counter r", "print Counter r"}},
        // Only receipts go raw: an invoice or a report takes the system path in every mode.
        {"{\"mode\":\"usb\"," + counter + "}", false, {}, 0, 0, {"print Counter r", "print Counter r"}},
        // A named printer or a number of copies makes one copy; the number itself is not used.
        {"{\"mode\":\"usb\"," + counter + "}", false, {.copies = 3}, 0, 0, {"print Counter r"}},
        {"{\"mode\":\"system\"," + counter + "}", true, {.printer = QStringLiteral("Office")}, 0, 0, {"print Office r"}},
        // Not for a raw receipt: the raw path keeps its copies.
        {"{\"mode\":\"usb\"," + counter + "}", true, {.copies = 1}, 2, 0, {}},
    };
    for (const Case &c : cases) {
        const QString label = c.settings + (c.thermal ? " thermal" : "");
        for (const QString &file : QDir(dir.filePath(QStringLiteral("sink/Counter"))).entryList(QDir::Files))
            QFile::remove(dir.filePath(QStringLiteral("sink/Counter/") + file));
        connections.clear();
        printing->log.clear();
        await(service->saveSettings(PrintSettings::fromJson(Json::parseObject(c.settings.toUtf8()))));

        // A print that reached a printer gives nullopt; a path comes back only when the PDF was
        // saved as a file instead.
        EXPECT_EQ(await(service->printPdf(receipt(), QStringLiteral("r"), c.thermal, c.options)), std::nullopt) << label.toStdString();
        const QList<QByteArray> jobs = sinkJobs("Counter");
        ASSERT_EQ(jobs.size(), c.sinkJobs) << label.toStdString();
        // The wait also runs the event loop that the server needs to accept. Where no connection
        // is expected it ends at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return connections.size() == c.networkJobs; }, 5000)) << label.toStdString();
        EXPECT_EQ(printing->log, c.system) << label.toStdString();

        QList<QByteArray> raw = jobs;
        if (c.networkJobs > 0) {
            // A connection counts as soon as it opens, before its bytes are in, so the last one
            // must also reach the length of a full job.
            const qsizetype size = EscPosEncoder::fromPdf(receipt(), PaperSize::mm80, 72).size();
            EXPECT_TRUE(QTest::qWaitFor([&] { return connections.last().size() == size; }, 5000));
            raw = connections;
        }
        // Every copy is the same whole job, the first one sent as its page was drawn too.
        for (const QByteArray &job : raw) {
            EXPECT_EQ(job, EscPosEncoder::fromPdf(receipt(), PaperSize::mm80, 72));
            const EscPosDecoder::Print print = EscPosDecoder::decode(job);
            ASSERT_EQ(print.rasters.size(), 1);
            // 72 mm at 8 dots per mm is 576 dots.
            EXPECT_EQ(print.rasters.first().width(), 576);
            EXPECT_EQ(print.commands.last(), QStringLiteral("cut 48"));
        }
    }
}

// A network printer that leaves after the receipt's first bytes fails the print: the failure
// reaches the caller, and neither the job nor a second copy is sent again.
TEST_F(PrinterJobsTest, AReceiptCutOffPartWayIsAFailureAndNotSentAgain)
{
    QTcpServer network;
    ASSERT_TRUE(network.listen(QHostAddress::LocalHost));
    QList<QByteArray> connections;
    bool closed = false;
    QObject::connect(&network, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = network.nextPendingConnection();
        connections << QByteArray();
        QObject::connect(peer, &QIODevice::readyRead, [&, peer] {
            connections.last() += peer->readAll();
            // Closing on the first bytes leaves the rest of the receipt undelivered. The flag is
            // set after close, so whoever waits on it finds the connection already closed on this
            // side.
            peer->close();
            closed = true;
        });
    });
    // The page is handed over only once the printer has gone.
    piecesAfterTheFirst = [&closed](RawPieces pieces) -> RawPieces {
        // given counts the pieces asked for. The first passes at once, since the printer closes
        // only after receiving something; the second, when given is 1, waits for that close. The
        // lambda is mutable so that the count lasts from call to call.
        return [&closed, pieces, given = 0]() mutable -> QCoro::Task<std::optional<QByteArray>> {
            if (given++ == 1) {
                // EXPECT and not ASSERT: a failed ASSERT uses a plain return, which a coroutine
                // may not contain.
                EXPECT_TRUE(QTest::qWaitFor([&closed] { return closed; }, 5000));
            }
            co_return co_await pieces();
        };
    };
    const QString address = QStringLiteral("127.0.0.1:%1").arg(network.serverPort());
    await(service->saveSettings(PrintSettings::fromJson(Json::parseObject(
        QStringLiteral(R"({"mode":"network","address":"%1","copies":2})").arg(address).toUtf8()))));
    EXPECT_EQ(kindOf([&] { await(service->printPdf(receipt(), QStringLiteral("r"), true)); }),
              AppError::printerUnreachable);
    // Gives a wrong second attempt time to connect, so that the count below would show it.
    QTest::qWait(100);
    ASSERT_EQ(connections.size(), 1);
    // Only the first piece arrived, two bytes long; nothing of the page followed.
    EXPECT_EQ(connections.first().toHex(), "1b40");
}

TEST_F(PrinterJobsTest, AReceiptTooLongForTheFormatSendsNothing)
{
    store(QStringLiteral(R"({"mode":"usb","printer_name":"Counter"})"));
    // The first page fits and the second is too tall, so an empty sink shows that the good page
    // was not sent ahead of the failure.
    const QByteArray tooLong = TestPdf::make({{QSizeF(204, 300)}, {QSizeF(50, 6000)}});
    EXPECT_THROW(await(service->printPdf(tooLong, QStringLiteral("r"), true)), PageTooLongError);
    EXPECT_TRUE(sinkJobs("Counter").isEmpty());
}

TEST_F(PrinterJobsTest, SystemPrinterByNameThenDefaultThenTheDialog)
{
    struct Case
    {
        const char *name;
        QList<SystemPrinter> printers;
        std::optional<QString> stored;
        QStringList log;
    };
    const SystemPrinter office{QStringLiteral("Office"), true}, counter{QStringLiteral("Counter"), false};
    // A stored name must match exactly, so "counter" does not find "Counter", and a virtual
    // printer is passed over even when named. Next comes the printer marked as default. Without a
    // usable default the dialog opens, although Counter is there: a real printer is not picked
    // just for being in the list. The job name keeps its slash here.
    const Case cases[] = {
        {"stored printer", {office, counter}, QStringLiteral("Counter"), {"print Counter invoice-INV/7"}},
        {"stored printer gone", {office, counter}, QStringLiteral("Kitchen"), {"print Office invoice-INV/7"}},
        {"no stored printer", {office, counter}, std::nullopt, {"print Office invoice-INV/7"}},
        {"name differs in case", {{QStringLiteral("Office"), false}, counter}, QStringLiteral("counter"),
         {"dialog invoice-INV/7"}},
        {"no default", {{QStringLiteral("Office"), false}, counter}, QStringLiteral("Kitchen"), {"dialog invoice-INV/7"}},
        // A virtual default is no default.
        {"virtual default",
         {{QStringLiteral("Microsoft Print to PDF"), true}, {QStringLiteral("Fax"), false}, counter},
         std::nullopt,
         {"dialog invoice-INV/7"}},
        {"virtual by name",
         {{QStringLiteral("Send To OneNote 2016"), false}, counter, {QStringLiteral("Office"), true}},
         QStringLiteral("Send To OneNote 2016"),
         {"print Office invoice-INV/7"}},
    };
    for (const Case &c : cases) {
        printing->list = c.printers;
        printing->log.clear();
        PrintSettings settings;
        settings.printerName = c.stored;
        await(service->saveSettings(settings));
        EXPECT_EQ(await(service->printPdf(receipt(), QStringLiteral("invoice-INV/7"), false)), std::nullopt) << c.name;
        EXPECT_EQ(printing->log, c.log) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(documents()));
    // The settings pages see every printer, virtual ones included.
    EXPECT_EQ(await(service->systemPrinters()), printing->list);
}

TEST_F(PrinterJobsTest, OnlyVirtualPrintersSaveTheDocument)
{
    for (const QString &name : {QStringLiteral("Microsoft XPS Document Writer"), QStringLiteral("Print_to_PDF"),
                                QStringLiteral("FAX"), QStringLiteral("Snagit 2024"), QStringLiteral("PDFCreator")})
        EXPECT_TRUE(PrinterService::isVirtualPrinter(name)) << name.toStdString();
    EXPECT_FALSE(PrinterService::isVirtualPrinter(QStringLiteral("EPSON TM-T20II")));

    printing->list = {{QStringLiteral("Microsoft Print to PDF"), true}, {QStringLiteral("OneNote (Desktop)"), false}};
    const std::optional<QString> first = await(service->printPdf(receipt(), QStringLiteral("invoice-INV/7"), true));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, QDir(documents()).filePath(QStringLiteral("invoice-INV_7.pdf")));
    QFile saved(*first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), receipt());
    // The same name again does not overwrite the first file: a number is added, (2) here and then
    // (3) below.
    EXPECT_EQ(await(service->printPdf(receipt(), QStringLiteral("invoice-INV/7"), true)),
              QDir(documents()).filePath(QStringLiteral("invoice-INV_7 (2).pdf")));

    // A machine with no printer at all saves as well.
    printing->list.clear();
    EXPECT_EQ(await(service->printPdf(receipt(), QStringLiteral("invoice-INV/7"), false)),
              QDir(documents()).filePath(QStringLiteral("invoice-INV_7 (3).pdf")));
    EXPECT_TRUE(printing->log.isEmpty());
}

TEST_F(PrinterJobsTest, SavedFileNamesStayInsideTheFolder)
{
    struct Case
    {
        QString job;
        QString file;
    };
    // Separators, the colon, the tab and the characters Windows forbids in file names become one
    // underscore each, and spaces at the ends are dropped. Dots stay: ../../x becomes .._.._x,
    // which is a single name and no longer climbs. Letters outside ASCII and inner spaces are
    // kept.
    const Case cases[] = {
        {QStringLiteral("../../x"), QStringLiteral(".._.._x.pdf")},
        {QStringLiteral("..\\..\\Windows\\x"), QStringLiteral(".._.._Windows_x.pdf")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd.pdf")},
        {QStringLiteral("C:report"), QStringLiteral("C_report.pdf")},
        {QStringLiteral(" a<b>c\"d|e?f*g\tend "), QStringLiteral("a_b_c_d_e_f_g_end.pdf")},
        {QStringLiteral("كشف حساب"), QStringLiteral("كشف حساب.pdf")},
    };
    for (const Case &c : cases) {
        const QString path = await(service->savePdf("%PDF", c.job));
        EXPECT_EQ(QFileInfo(path).fileName(), c.file) << c.job.toStdString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(documents()).absolutePath()) << c.job.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    // Where ../../x would have landed: home/x.pdf if resolved from documents(), and x.pdf at the
    // top if resolved from home/Documents.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.pdf"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("home/x.pdf"))));
}

TEST_F(PrinterJobsTest, SaveFailuresReachTheCaller)
{
    // A file where the folder should be.
    QFile blocker(dir.filePath(QStringLiteral("home/Documents")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(await(service->savePdf("%PDF", QStringLiteral("x"))), FileSystemError);
}

// A sticker page of 50 x 30 mm with a black square in its top left corner.
QByteArray sticker()
{
    // 142 x 85 points are 50.1 x 30 mm. The 18 point square is 6.35 mm, about 50 dots at 8 dots
    // per mm, so pixel (4, 4) falls inside it and (100, 100) well outside.
    return TestPdf::make({{QSizeF(142, 85), [](QPainter &p, const QRectF &) { p.fillRect(QRectF(0, 0, 18, 18), Qt::black); }}});
}

TEST_F(PrinterJobsTest, StickersGoToTheLabelPrinterElseTheReceiptPrinter)
{
    auto spooler = std::make_shared<FakeSpooler>();
    for (const char *printer : {"XP-365B", "EPSON TM-T20II", "Counter"})
        spooler->printers[QString::fromLatin1(printer)] = {};
    service = std::make_unique<PrinterService>(*db, PrinterService::Transports{spooler, {}, {}, printing, {}});

    struct Case
    {
        const char *name;
        QString receipt;
        LabelSettings labels;
        QString printer;
        bool tspl;
    };
    const LabelSettings none;
    // The label printer's name is used if it has text; null or empty falls back to the receipt
    // printer's name, whatever the receipt mode. With direct not set, the printer decides the
    // language: XP-365B gets TSPL and the EPSON gets ESC/POS. A direct value overrules that in
    // both directions, as the last two rows show.
    const Case cases[] = {
        {"label printer by name", R"({"mode":"usb","printer_name":"Counter"})",
         none.copyWith({.printerName = QStringLiteral("XP-365B")}), "XP-365B", true},
        {"receipt printer in network mode", R"({"mode":"network","address":"10.0.0.5","printer_name":"EPSON TM-T20II"})",
         none, "EPSON TM-T20II", false},
        {"empty label printer name", R"({"mode":"bluetooth","printer_name":"XP-365B"})",
         none.copyWith({.printerName = QString()}), "XP-365B", true},
        {"direct chosen by hand", R"({"mode":"usb","printer_name":"Counter"})",
         none.copyWith({.direct = LabelDirect::tspl}), "Counter", true},
        {"escpos chosen for a label printer", R"({"mode":"usb"})",
         none.copyWith({.printerName = QStringLiteral("XP-365B"), .direct = LabelDirect::escpos}), "XP-365B", false},
    };
    for (const Case &c : cases) {
        spooler->log.clear();
        spooler->written.clear();
        store(c.receipt);
        service = std::make_unique<PrinterService>(*db, PrinterService::Transports{spooler, {}, {}, printing, {}});
        await(service->printLabelsDirect(sticker(), c.labels));
        ASSERT_EQ(spooler->written.size(), 1) << c.name;
        EXPECT_EQ(spooler->log.first(), "open " + c.printer) << c.name;
        if (c.tspl) {
            const QList<TsplDecoder::Label> labels = TsplDecoder::decode(spooler->written.first());
            ASSERT_EQ(labels.size(), 1) << c.name;
            EXPECT_EQ(labels.first().commands.first(), QStringLiteral("SIZE 50 mm,30 mm")) << c.name;
            EXPECT_EQ(labels.first().image.pixel(4, 4), qRgb(0, 0, 0)) << c.name;
            EXPECT_EQ(labels.first().image.pixel(100, 100), qRgb(255, 255, 255)) << c.name;
        } else {
            // A receipt printer prints the sticker as wide as the sticker.
            const EscPosDecoder::Print print = EscPosDecoder::decode(spooler->written.first());
            ASSERT_EQ(print.rasters.size(), 1) << c.name;
            // 50 mm at 8 dots per mm is 400 dots, not the 576 of a receipt 72 mm wide.
            EXPECT_EQ(print.rasters.first().width(), 400) << c.name;
        }
    }
    EXPECT_TRUE(printing->log.isEmpty());
}

TEST_F(PrinterJobsTest, CalibrationIsTsplToTheSamePrinterWhateverTheDirectPath)
{
    auto spooler = std::make_shared<FakeSpooler>();
    spooler->printers[QStringLiteral("Counter")] = {};
    store(QStringLiteral(R"({"mode":"network","address":"10.0.0.5","printer_name":"Counter"})"));
    service = std::make_unique<PrinterService>(*db, PrinterService::Transports{spooler, {}, {}, printing, {}});
    // escpos is chosen, yet the bytes below are TSPL: the direct setting does not apply to
    // calibration. The width and height go into the SIZE line.
    await(service->calibrateLabels(LabelSettings{}.copyWith({.widthMm = 40, .heightMm = 25, .direct = LabelDirect::escpos})));
    ASSERT_EQ(spooler->written.size(), 1);
    EXPECT_EQ(spooler->written.first(), "SIZE 40 mm,25 mm\r\nGAPDETECT\r\n");

    // Labels go through the print queue and need a printer name there. The network address in the
    // second row does not help, as its name is empty.
    for (const char *receipt : {R"({"mode":"usb"})", R"({"mode":"network","address":"10.0.0.5","printer_name":""})"}) {
        store(QString::fromLatin1(receipt));
        service = std::make_unique<PrinterService>(*db, PrinterService::Transports{spooler, {}, {}, printing, {}});
        EXPECT_EQ(kindOf([&] { await(service->calibrateLabels(LabelSettings{})); }), AppError::printerNotSelected) << receipt;
        EXPECT_EQ(kindOf([&] { await(service->printLabelsDirect(sticker(), LabelSettings{})); }), AppError::printerNotSelected)
            << receipt;
    }
    // Still the one job from the calibration above: the failing calls wrote nothing.
    EXPECT_EQ(spooler->written.size(), 1);
}

} // namespace
