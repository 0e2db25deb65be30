/*
 * Prints through PrinterService and QtPrinting on a private CUPS server and judges the result by
 * the jobs that server holds. The fixture builds a service on the platform's transports with the
 * printing part swapped, so jobs reach real queues while requests for the dialog are only written
 * down. A service test sets the queues, saves settings, prints, and waits for the expected number
 * of jobs before it opens a job file. Two tests leave the service out and call QtPrinting
 * directly, to see its own failure and its own dialog.
 */
#include "app/platform/qt_printing.h"
#include "core/printing/pdf_raster.h"
#include "core/printing/printer_service.h"
#include "core/storage/local_db.h"
#include "support/await_task.h"
#include "support/pdf_tools.h"
#include "support/private_cups.h"
#include "support/test_pdf.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;

// The system's printers for real, through the test's own print server; only the print dialog
// is a stand-in, as nobody is there to answer it.
class DialogStandIn final : public Printing
{
public:
    QStringList dialogs;

    QCoro::Task<QList<SystemPrinter>> printers() override { return m_real.printers(); }
    // Finishes at once with only the name written down; the document and the question whether it
    // is still wanted are dropped.
    QCoro::Task<void> showPrintDialog(QByteArray, QString jobName, StillWanted) override
    {
        dialogs << jobName;
        co_return;
    }
    QCoro::Task<void> printPdf(QString printerName, QByteArray pdf, QString jobName) override
    {
        return m_real.printPdf(printerName, pdf, jobName);
    }

private:
    QtPrinting m_real;
};

class SystemPrinting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        cups = PrivateCups::instance(&why);
        // A skip here returns from SetUp and the test body does not run, so no test meets the null
        // `cups` or `service`.
        if (!cups)
            GTEST_SKIP() << "no print server of our own: " << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        db = LocalDb::open(dir.filePath(QStringLiteral("data")));
        PrinterService::Transports transports = PrinterService::platformTransports();
        transports.printing = printing;
        transports.documentsFolder = dir.filePath(QStringLiteral("Documents"));
        service = std::make_unique<PrinterService>(*db, transports);
    }

    // Saves settings made afresh, so everything but the name goes back to its default, the number
    // of copies included. No name means that no printer is chosen.
    void useReceiptPrinter(const std::optional<QString> &name)
    {
        PrintSettings settings;
        settings.printerName = name;
        await(service->saveSettings(settings));
    }

    // Page sizes, in points, of one job of a queue, counted from 0. Wait for the job first: an
    // index past the end gives an empty path, which ends in a failure and an empty list.
    QList<QSizeF> printedPages(const QString &queue, int job)
    {
        QFile file(cups->jobs(queue).value(job));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no job file " << file.fileName().toStdString();
            return {};
        }
        return PdfTools::pageSizes(file.readAll());
    }

    PrivateCups *cups = nullptr;
    // Members are destroyed from the last to the first, so the service goes before the database it
    // was given, and the database before the folder that holds its files.
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::shared_ptr<DialogStandIn> printing = std::make_shared<DialogStandIn>();
    std::unique_ptr<PrinterService> service;
};

TEST_F(SystemPrinting, EachPagePrintsAtItsOwnSize)
{
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Receipt"), QStringLiteral("Office")}, QStringLiteral("Office")));
    // A receipt on the receipt printer's Windows driver (mode system, the default) comes out
    // as wide as the roll, not shrunk onto an A4 sheet; an A4 page stays A4.
    useReceiptPrinter(QStringLiteral("Receipt"));
    const QByteArray receipt = TestPdf::make({{QSizeF(204, 520), [](QPainter &p, const QRectF &page) {
                                                   TestPdf::drawQr(p, QStringLiteral("TAVLINO:sale:INV-7"), QRectF(42, 20, 120, 120));
                                                   p.fillRect(QRectF(0, page.height() - 10, page.width(), 10), Qt::black);
                                               }}});
    EXPECT_EQ(await(service->printPdf(receipt, QStringLiteral("receipt-INV-7"), true)), std::nullopt);
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Receipt"), 1));
    const QList<QSizeF> receiptPages = printedPages(QStringLiteral("Receipt"), 0);
    ASSERT_EQ(receiptPages.size(), 1);
    // A point is 1/72 inch, so 204 points are 204 / 72 × 25.4 = 71.97 mm, within the 0.1 allowed
    // around 72; an A4 sheet would give 210.
    EXPECT_NEAR(receiptPages.first().width() / TestPdf::kPointsPerMm, 72, 0.1);
    EXPECT_NEAR(receiptPages.first().height(), 520, 0.5);

    useReceiptPrinter(std::nullopt);
    // With no printer chosen the job goes to the default queue, Office. Three sizes in one job
    // show that the first page does not set the size of the rest.
    const QByteArray mixed = TestPdf::make({{QSizeF(595, 842)}, {QSizeF(842, 595)}, {QSizeF(204, 300)}});
    EXPECT_EQ(await(service->printPdf(mixed, QStringLiteral("report"), false)), std::nullopt);
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Office"), 1));
    const QList<QSizeF> pages = printedPages(QStringLiteral("Office"), 0);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_NEAR(pages.at(0).width(), 595, 0.5);
    EXPECT_NEAR(pages.at(0).height(), 842, 0.5);
    // A wide page keeps its shape (drivers know it as upright paper turned).
    EXPECT_NEAR(std::max(pages.at(1).width(), pages.at(1).height()), 842, 0.5);
    EXPECT_NEAR(std::min(pages.at(1).width(), pages.at(1).height()), 595, 0.5);
    EXPECT_NEAR(pages.at(2).width(), 204, 0.5);
    EXPECT_TRUE(cups->jobs(QStringLiteral("Receipt")).size() == 1);
    EXPECT_TRUE(printing->dialogs.isEmpty());

    // What was printed is what the document shows: its QR still reads.
    const PdfRaster printed([&] {
        QFile file(cups->jobs(QStringLiteral("Receipt")).first());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());
    EXPECT_EQ(PdfTools::zbar(printed.render(0, 203)), QStringList({QStringLiteral("QR-Code:TAVLINO:sale:INV-7")}));
}

TEST_F(SystemPrinting, ExactNameThenTheDefaultThenTheDialog)
{
    const QByteArray a4 = TestPdf::plain(QSizeF(595, 842));
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Receipt"), QStringLiteral("Office")}, QStringLiteral("Office")));

    useReceiptPrinter(QStringLiteral("Receipt"));
    await(service->printPdf(a4, QStringLiteral("invoice"), false, {.copies = 2}));
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Receipt"), 1));

    // The name differs only in the case of its first letter, which is enough to miss the queue:
    // the job goes to the default, Office.
    useReceiptPrinter(QStringLiteral("receipt"));
    await(service->printPdf(a4, QStringLiteral("invoice"), false));
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Office"), 1));

    // Two copies are two jobs, one after the other.
    PrintSettings twice;
    twice.printerName = QStringLiteral("Office");
    twice.copies = 2;
    await(service->saveSettings(twice));
    await(service->printPdf(a4, QStringLiteral("invoice"), false));
    // One job from the differently spelled name above and two for the copies make three.
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Office"), 3));

    // No default is named this time and the Office queue is gone, so name and default both fail
    // and the dialog remains. Setting the queues also has to start them without jobs: Receipt
    // printed above and is expected empty below.
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Receipt"), QStringLiteral("Kitchen")}));
    useReceiptPrinter(QStringLiteral("Office"));
    await(service->printPdf(a4, QStringLiteral("invoice"), false));
    EXPECT_EQ(printing->dialogs, QStringList({"invoice"}));
    EXPECT_TRUE(cups->jobs(QStringLiteral("Receipt")).isEmpty());
    EXPECT_TRUE(cups->jobs(QStringLiteral("Kitchen")).isEmpty());
}

TEST_F(SystemPrinting, VirtualPrintersAreNotPrintedTo)
{
    const QByteArray a4 = TestPdf::plain(QSizeF(595, 842));
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Print_to_PDF"), QStringLiteral("Fax"), QStringLiteral("Receipt")},
                                QStringLiteral("Print_to_PDF")));
    QStringList names;
    for (const SystemPrinter &printer : await(service->systemPrinters()))
        names << printer.name + (printer.isDefault ? "*" : "");
    names.sort();
    EXPECT_EQ(names, QStringList({"Fax", "Print_to_PDF*", "Receipt"}));

    // None is chosen and the default is a virtual printer, so the service asks the dialog instead
    // of using it.
    useReceiptPrinter(std::nullopt);
    EXPECT_EQ(await(service->printPdf(a4, QStringLiteral("statement"), false)), std::nullopt);
    EXPECT_EQ(printing->dialogs, QStringList({"statement"}));

    // Here the chosen printer itself is virtual. The document becomes a file named after the job,
    // its path is returned, and no second dialog is asked for.
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Print_to_PDF"), QStringLiteral("Fax")}, QStringLiteral("Fax")));
    useReceiptPrinter(QStringLiteral("Fax"));
    const std::optional<QString> saved = await(service->printPdf(a4, QStringLiteral("statement"), false));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, QDir(dir.filePath(QStringLiteral("Documents/Tavlino"))).filePath(QStringLiteral("statement.pdf")));
    EXPECT_TRUE(cups->jobs(QStringLiteral("Print_to_PDF")).isEmpty());
    EXPECT_TRUE(cups->jobs(QStringLiteral("Fax")).isEmpty());
    EXPECT_EQ(printing->dialogs.size(), 1);
}

TEST_F(SystemPrinting, AnUnknownPrinterFailsThePlugin)
{
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Receipt")}));
    // Called without the service, whose fallback to the default or the dialog would hide an
    // unknown name.
    QtPrinting qt;
    EXPECT_THROW(await(qt.printPdf(QStringLiteral("Nowhere"), TestPdf::plain(QSizeF(595, 842)), QStringLiteral("x"))),
                 PlatformChannelError);
}

// The system's print dialog runs a loop of its own, and the program goes on under it: answered
// once what it was opened for no longer stands (the session that opened it ended), it prints
// nothing; answered while it stands, it prints. The queue prints in the order it was given, so
// its first job is the one still wanted.
TEST_F(SystemPrinting, ThePrintDialogsAnswerPrintsOnlyWhileItIsStillWanted)
{
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Office")}, QStringLiteral("Office")));
    QtPrinting qt;
    // The sizes tell the two documents apart: if the unwanted one printed, it would be first in
    // the queue and 300 points wide instead of 595.
    const std::pair<QSizeF, bool> documents[] = {{QSizeF(300, 300), false}, {QSizeF(595, 842), true}};
    for (const auto &[size, wanted] : documents) {
        SCOPED_TRACE(wanted ? "still wanted" : "no longer wanted");
        // The person presses Print on the dialog standing over the window.
        QTimer pressing;
        int pressed = 0;
        // The call below does not finish until the dialog is answered, so the answer comes from a
        // timer that the dialog's own loop runs. Ticks before the dialog is up find no modal
        // dialog and do nothing.
        QObject::connect(&pressing, &QTimer::timeout, [&pressed] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++pressed;
                dialog->accept();
            }
        });
        pressing.start(10);
        const bool stillWanted = wanted;
        await(qt.showPrintDialog(TestPdf::plain(size), QStringLiteral("report"), [stillWanted] { return stillWanted; }));
        EXPECT_EQ(pressed, 1);
    }
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Office"), 1));
    const QList<QSizeF> first = printedPages(QStringLiteral("Office"), 0);
    ASSERT_EQ(first.size(), 1);
    EXPECT_NEAR(first.first().width(), 595, 1) << "the answer given after the session ended printed nothing";
}

} // namespace
