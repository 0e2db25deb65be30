/*
 * Sends raw print jobs and compares the bytes that arrive with what the encoders made. The fixture
 * runs the printer service against a private CUPS server whose queues deliver into folders, so a
 * job can be read back as a file. Receipts, drawer kicks and labels take the whole way from saved
 * settings to the queue. The other tests cover failures: a queue that cannot print, and no print
 * server at all, must each end in an exception with a text for the user.
 */
#include "core/errors/app_exception.h"
#include "core/errors/friendly_error.h"
#include "core/l10n/app_localizations.h"
#include "core/modules/modules.h"
#include "core/modules/printers_module.h"
#include "core/printing/escpos_encoder.h"
#include "core/printing/file_sink_spooler.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/printer_service.h"
#include "core/printing/templates/label_pdf.h"
#include "core/printing/tspl_encoder.h"
#include "core/printing/windows_printer.h"
#include "core/storage/local_db.h"
#include "core/utils/json.h"
#include "support/await_task.h"
#include "support/escpos_decoder.h"
#include "support/fake_printers.h"
#include "support/pdf_tools.h"
#include "support/private_cups.h"
#include "support/test_pdf.h"
#include "support/tspl_decoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestPrinters::FakePrinting;
using TestSupport::await;

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Raw jobs through the test's own print server: each queue is a raw queue whose device is a
// folder, so what reaches the "printer" is exactly what the queue was handed.
class CupsRawJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        cups = PrivateCups::instance(&why);
        if (!cups)
            GTEST_SKIP() << "no print server of our own: " << why.toStdString();
        // Also called again inside the tests that loop, so that each case starts with working
        // queues and no jobs of the case before.
        ASSERT_TRUE(cups->setQueues({QStringLiteral("Counter"), QStringLiteral("Shelf-labels")}));
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.filePath(QStringLiteral("data")));
        // Raw jobs keep the platform's own path, which is what these tests are about. Ordinary
        // document printing is replaced by a fake and the documents folder is moved into the
        // temporary one, so a test leaves nothing with the user.
        PrinterService::Transports transports = PrinterService::platformTransports();
        transports.printing = std::make_shared<FakePrinting>();
        transports.documentsFolder = dir.filePath(QStringLiteral("Documents"));
        service = std::make_unique<PrinterService>(*db, transports);
    }

    // Settings go through JSON and the service's own saving, so the calls that follow read them as
    // they would in the program.
    void store(const QString &json) { await(service->saveSettings(PrintSettings::fromJson(Json::parseObject(json.toUtf8())))); }

    // Waits until the queue holds its one job and returns its bytes. When that fails it records
    // the failure and returns an empty array, so the calling test goes on to its comparison.
    QByteArray onlyJob(const QString &queue)
    {
        if (!cups->waitForJobs(queue, 1)) {
            ADD_FAILURE() << "the queue " << queue.toStdString() << " holds " << cups->jobs(queue).size() << " jobs";
            return {};
        }
        return readAll(cups->jobs(queue).first());
    }

    // Borrowed from PrivateCups::instance and not deleted here.
    PrivateCups *cups = nullptr;
    // The order of these members matters: the service is built on the database, and the database
    // lies in the folder, so they are destroyed from the last to the first.
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<PrinterService> service;
};

TEST_F(CupsRawJobs, AReceiptInUsbModeArrivesAsTheEncoderWroteIt)
{
    store(QStringLiteral(R"({"mode":"usb","printer_name":"Counter","paper":"mm80"})"));
    // A page 204 points wide is about 72 mm, which at 8 dots to the millimetre gives the 576 dots
    // expected below.
    const QByteArray receipt = TestPdf::plain(QSizeF(204, 300), Qt::black);
    EXPECT_EQ(await(service->printPdf(receipt, QStringLiteral("receipt"), true)), std::nullopt);
    const QByteArray job = onlyJob(QStringLiteral("Counter"));
    // Equality with the encoder's own output shows that the queue neither filtered nor wrapped the
    // job; decoding it then shows that it holds a single picture.
    EXPECT_EQ(job, EscPosEncoder::fromPdf(receipt, PaperSize::mm80, 72));
    const EscPosDecoder::Print print = EscPosDecoder::decode(job);
    ASSERT_EQ(print.rasters.size(), 1);
    EXPECT_EQ(print.rasters.first().width(), 576);
}

TEST_F(CupsRawJobs, TheDrawerKickArrivesInSystemAndUsbModes)
{
    for (const char *mode : {"system", "usb"}) {
        ASSERT_TRUE(cups->setQueues({QStringLiteral("Counter")}));
        store(QStringLiteral(R"({"mode":"%1","printer_name":"Counter","cash_drawer":true,"drawer_pin":1})").arg(QLatin1String(mode)));
        await(service->openDrawer());
        // The ESC p command: the third byte is the pin from the settings, and the last two are the
        // pulse's on and off times.
        EXPECT_EQ(onlyJob(QStringLiteral("Counter")).toHex(' '), QByteArray("1b 70 01 19 fa")) << mode;
    }
}

TEST_F(CupsRawJobs, StickersAndCalibrationReachTheLabelQueueAsTspl)
{
    const Session session(json::object{{"tenant", json::object{{"name", "Nile Mart"}}}});
    const PdfBrand brand = await(PdfBrandCache().brandFor(session));
    const LabelSettings labels = LabelSettings().copyWith({.printerName = QStringLiteral("Shelf-labels"), .direct = LabelDirect::tspl});
    // One copy of one item, so a single label is decoded. Its twelve-digit code is printed as
    // EAN-13 and reads back with the check digit 4 added.
    const QByteArray pdf = buildLabelsPdf(brand, {LabelItem{QStringLiteral("Green tea"), QStringLiteral("622300000001"), 12.5, std::nullopt, 1}},
                                          QStringLiteral("EGP"), labels);
    await(service->printLabelsDirect(pdf, labels));
    const QByteArray job = onlyJob(QStringLiteral("Shelf-labels"));
    EXPECT_EQ(job, TsplEncoder::fromPdf(pdf, labels));
    const QList<TsplDecoder::Label> decoded = TsplDecoder::decode(job);
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(PdfTools::zbar(decoded.first().image), QStringList{QStringLiteral("EAN-13:6223000000014")});

    await(service->calibrateLabels(labels));
    // The sticker job is still listed, so the calibration is the second job and the last in the
    // list.
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Shelf-labels"), 2));
    EXPECT_EQ(readAll(cups->jobs(QStringLiteral("Shelf-labels")).last()), TsplEncoder::calibrate(labels));
}

TEST_F(CupsRawJobs, TheQueueNumbersEachJob)
{
    const std::shared_ptr<RawSpooler> spooler = Modules::printers().cupsSpooler(QString(), nullptr);
    const std::optional<int> first = WindowsPrinter::spoolRawJob(*spooler, QStringLiteral("Counter"), "one");
    const std::optional<int> second = WindowsPrinter::spoolRawJob(*spooler, QStringLiteral("Counter"), "two");
    // Both must hold a number before they are dereferenced below.
    ASSERT_TRUE(first && second);
    EXPECT_GT(*first, 0);
    // Later jobs get higher numbers; they need not follow each other directly.
    EXPECT_GT(*second, *first);
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Counter"), 2));
}

// A queue that cannot print fails the job with the text the user reads, and nothing reaches
// the printer or is reported as printed.
TEST_F(CupsRawJobs, AQueueThatCannotPrintSaysWhyAndPrintsNothing)
{
    struct Case
    {
        const char *name;
        // Runs after the queues are set up. The unknown printer needs no breaking, since no queue
        // has its name.
        std::function<bool()> breakQueue;
        QString printer;
        AppError kind;
        QString text;
    };
    const Case cases[] = {
        {"stopped", [&] { return cups->stop(QStringLiteral("Counter")); }, QStringLiteral("Counter"), AppError::printerOffline,
         QStringLiteral("Printer \"Counter\" is disconnected or off. Check the cable and power, then retry.")},
        {"refusing jobs", [&] { return cups->refuseJobs(QStringLiteral("Counter")); }, QStringLiteral("Counter"),
         AppError::printerOffline, QStringLiteral("Printer \"Counter\" is disconnected or off. Check the cable and power, then retry.")},
        {"unknown", [] { return true; }, QStringLiteral("Kitchen"), AppError::printerNotFound,
         QStringLiteral("Printer \"Kitchen\" is not installed on this PC.")},
    };
    const AppLocalizations &english = AppLocalizations::forLocale(QLocale(QLocale::English));
    for (const Case &c : cases) {
        ASSERT_TRUE(cups->setQueues({QStringLiteral("Counter")}));
        ASSERT_TRUE(c.breakQueue()) << c.name;
        store(QStringLiteral(R"({"mode":"usb","printer_name":"%1","cash_drawer":true})").arg(c.printer));
        // Kept as a pointer so that the same exception can be examined twice, once for its kind
        // and once for the text made from it.
        std::exception_ptr failure;
        try {
            await(service->printPdf(TestPdf::plain(QSizeF(204, 300), Qt::black), QStringLiteral("receipt"), true));
        } catch (...) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure) << c.name << ": reported as printed";
        EXPECT_EQ(TestPrinters::kindOf([&] { std::rethrow_exception(failure); }), c.kind) << c.name;
        EXPECT_EQ(friendlyError(english, failure), c.text) << c.name;
        // The drawer takes another path through the service than a receipt and must fail in the
        // same way.
        EXPECT_EQ(TestPrinters::kindOf([&] { await(service->openDrawer()); }), c.kind) << c.name;
        // Gives a job that was wrongly accepted time to reach the folder; an immediate look could
        // find it empty too early.
        QTest::qWait(300);
        // Also holds for the unknown printer: its job must not be passed on to the queue that does
        // exist.
        EXPECT_TRUE(cups->jobs(QStringLiteral("Counter")).isEmpty()) << c.name;
    }
}

// No print server answers: the bytes are kept in the file sink where it has a folder for the
// printer, and the job fails saying that nothing was printed.
TEST(CupsRawSpooler, WithoutAPrintServerNothingIsReportedAsPrinted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only Counter gets a folder in the sink. Kitchen has none, so nothing can be kept for it, yet
    // both must report the same failure.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sink/Counter")));
    auto sink = std::make_shared<FileSinkSpooler>(dir.filePath(QStringLiteral("sink")));
    const std::shared_ptr<RawSpooler> spooler =
        Modules::printers().cupsSpooler(dir.filePath(QStringLiteral("no-such.sock")), sink);

    for (const char *printer : {"Counter", "Kitchen"}) {
        std::exception_ptr failure;
        try {
            // The function is handed the CUPS spooler here, whose socket path leads to no server.
            await(sendToWindowsPrinter(spooler, QString::fromLatin1(printer), PrinterService::drawerKick(0)));
        } catch (...) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure) << printer;
        EXPECT_EQ(TestPrinters::kindOf([&] { std::rethrow_exception(failure); }), AppError::printServiceMissing) << printer;
        EXPECT_EQ(friendlyError(AppLocalizations::forLocale(QLocale(QLocale::English)), failure),
                  QStringLiteral("Nothing was printed on \"%1\": this PC's print service (CUPS) is not running. Start it, then retry.")
                      .arg(QLatin1String(printer)));
    }
    // One file with the exact bytes: Counter's job was kept once, and Kitchen's was not put in its
    // folder.
    const QStringList kept = QDir(dir.filePath(QStringLiteral("sink/Counter"))).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("sink/Counter/")) + kept.first()), PrinterService::drawerKick(0));
}

} // namespace
