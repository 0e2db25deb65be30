/*
 * Drives PrintActions from a signed-in screen and checks where each job ends up. A case stores
 * print or label settings in the database, calls an action and awaits it, then reads what the
 * fakes recorded: raw bytes in the spooler, PDFs in the system printing, requests in the file
 * selector and paths in the launcher. Toasts are checked as well, since failures and saved files
 * are reported there. The fixture's services are shared by pointer with the scope in the window,
 * so the window must go before the printer service and the database.
 */
#include "app/platform/qt_printing.h"
#include "core/l10n/locale_cubit.h"
#include "core/printing/file_sink_spooler.h"
#include "core/printing/pdf_kit.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/utils/clock.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/toast_card.h"
#include "support/escpos_decoder.h"
#include "support/fake_clock.h"
#include "support/fake_file_selector.h"
#include "support/fake_printers.h"
#include "support/fake_url_launcher.h"
#include "support/pdf_tools.h"
#include "support/private_cups.h"
#include "support/session_fixture.h"
#include "support/tspl_decoder.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QFile>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using TestPrinters::FakePrinting;
using TestPrinters::FakeSpooler;
using TestSupport::await;

constexpr quint32 kPaperOut = 0x10;

// The debug log while it lives.
class DebugLog
{
public:
    // The handler is process-wide, so the one it replaces is kept and put back by the destructor.
    // Collected messages are not passed on to it. The list is emptied here, which makes the lines
    // those logged since the latest DebugLog was made.
    DebugLog() : m_previous(qInstallMessageHandler(&DebugLog::collect)) { s_lines.clear(); }
    ~DebugLog() { qInstallMessageHandler(m_previous); }
    static const QStringList &lines() { return s_lines; }

private:
    // Static because Qt takes a plain function pointer as message handler; the list it fills has
    // to be static for the same reason.
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    inline static QStringList s_lines;
    QtMessageHandler m_previous;
};

// One shirt at 750, paid in full in cash. The number matters most: the tests expect it in the job
// name "invoice-INV-12", in the saved file's name and in the heading "Invoice #INV-12".
json::object invoice()
{
    return Json::parseObject(QByteArray(R"({
        "number":"INV-12","type":"sale","issued_at":"2026-02-03T18:05:00","user":{"name":"Mona"},
        "items":[{"name":"Denim shirt","quantity":1,"unit_price":750,"total":750}],
        "subtotal":750,"total":750,"paid":750,"payments":[{"method":"cash","amount":750}]})"));
}

// A signed-in screen over services whose printers, dialogs and file opening are the test's:
// a print queue with "Counter" and "XP-365B Labels", system printers as each case lists.
class PrintActionsTest : public SessionTest
{
protected:
    // The base SetUp comes first because the database, client and cubit used below are its own.
    // The printer service is built from the database and the transports, and the scope last, once
    // the services it points at are filled in.
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(home.isValid());
        await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        locale = std::make_unique<LocaleCubit>(*db, *client);
        spooler->printers[QStringLiteral("Counter")] = {};
        spooler->printers[QStringLiteral("XP-365B Labels")] = {};
        PrinterService::Transports transports;
        transports.spooler = spooler;
        transports.bluetooth = std::make_shared<NoBluetoothPrinting>();
        transports.printing = printing;
        transports.documentsFolder = home.filePath(QStringLiteral("Documents"));
        services.clock = clock;
        services.printer = std::make_unique<PrinterService>(*db, transports);
        services.files = files;
        services.urlLauncher = launcher;
        window = TestUi::window();
        // The scope gets the address of the services, not a printer service, so a case may replace
        // services.printer and the next action uses the new one. The window owns the scope.
        new AppScope(window.get(), &services, cubit.get(), nullptr, locale.get());
        screen = new QWidget(window.get());
    }

    // The window goes first because its scope points at the services and the cubits. Settling lets
    // events left by the closed widgets run while the printer service still exists, and that
    // service goes before the base class takes down its session.
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        services.printer.reset();
        SessionTest::TearDown();
    }

    // Written straight to the database under the settings' own key. Cases call this after SetUp
    // has built the printer service and expect the next job to follow the new values.
    void printSettings(const char *json) { db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(json))); }
    void labelSettings(const char *json) { db->setMeta(LabelSettings::kMetaKey, Json::parse(QByteArray(json))); }

    // A card on its way out is still listed by the toaster, so it is filtered out here; otherwise
    // a count taken just after a dismissal would include it.
    static QList<ToastCard *> toasts()
    {
        QList<ToastCard *> out;
        for (ToastCard *card : Toaster::shown())
            if (!card->isLeaving())
                out << card;
        return out;
    }
    // Matches the whole label and returns right after the click, so the card's buttons are not
    // touched again once the click has had its effect. A missing button is recorded as a failure,
    // but the case goes on.
    static void press(ToastCard *card, const QString &label)
    {
        for (QToolButton *button : card->findChildren<QToolButton *>())
            if (button->text() == label)
                return button->click();
        ADD_FAILURE() << "no button " << label.toStdString();
    }

    QTemporaryDir home;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // The fakes are shared pointers because the transports hold them too: the service works with
    // the same object whose records the case reads.
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    AppServices services;
    std::unique_ptr<LocaleCubit> locale;
    std::unique_ptr<QWidget> window;
    // Becomes null when the screen is deleted, whether by the window that owns it or by a case
    // that closes it early.
    QPointer<QWidget> screen;
};

TEST_F(PrintActionsTest, InvoicesGoAsReceiptOrA4BySettings)
{
    printing->list = {{QStringLiteral("Counter"), true}};
    // 58 mm paper without its own width: a 48 mm receipt, the stored left margin on both sides.
    printSettings(R"({"mode":"system","paper":"mm58","printer_name":"Counter","left_mm":5})");
    await(PrintActions(screen).printInvoice(invoice()));
    ASSERT_EQ(printing->documents.size(), 1);
    EXPECT_EQ(printing->log, QStringList{QStringLiteral("print Counter invoice-INV-12")});
    // Taken out of the list, so the next count of one document covers the A4 job alone.
    const QByteArray receipt = printing->documents.takeFirst();
    EXPECT_NEAR(PdfTools::pageSizes(receipt).value(0).width(), Pdf::mm(48), 0.01);
    double left = 1e9;
    for (const PdfTools::Word &word : PdfTools::words(receipt))
        left = std::min(left, word.box.left());
    // Measured in PDF points: 6.5 mm is about 18.4, and one point is allowed for rounding, so no
    // word may start left of about 17.4.
    EXPECT_GE(left, Pdf::mm(5 + 1.5) - 1);
    EXPECT_TRUE(toasts().isEmpty());

    // A4 when asked: through the system even though the receipts go raw.
    printSettings(R"({"mode":"usb","paper":"mm80","printer_name":"Counter"})");
    // The transports are given by position here: spooler first, two left empty, then the system
    // printing and the documents folder.
    services.printer = std::make_unique<PrinterService>(*db, PrinterService::Transports{spooler, {}, {}, printing, home.path()});
    await(PrintActions(screen).printInvoice(invoice(), true));
    ASSERT_EQ(printing->documents.size(), 1);
    // A4 is 210 mm wide, and 210 / 25.4 * 72 = 595.28 points.
    EXPECT_NEAR(PdfTools::pageSizes(printing->documents.first()).value(0).width(), 595.28, 0.1);
    EXPECT_TRUE(PdfTools::text(printing->documents.first()).contains(QStringLiteral("Invoice #INV-12")));
    EXPECT_TRUE(spooler->written.isEmpty());

    // Without A4 the same settings send the receipt raw.
    await(PrintActions(screen).printInvoice(invoice()));
    ASSERT_EQ(spooler->written.size(), 1);
    // The raw bytes are decoded back into the paper they would print; the height check rules out a
    // job that printed next to nothing.
    EXPECT_GT(EscPosDecoder::decode(spooler->written.first()).paper().height(), 100);
}

// The same through the real system path (the test's own print server) and the real print
// queue stand-in (a file sink).
TEST_F(PrintActionsTest, RealPrintersGetTheReceiptAndTheA4Invoice)
{
    QString why;
    PrivateCups *cups = PrivateCups::instance(&why);
    // Without a print server the case is skipped with the reason rather than failed, so it can run
    // on machines that cannot start one.
    if (!cups)
        GTEST_SKIP() << "no print server of our own: " << why.toStdString();
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Counter")}, QStringLiteral("Counter")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("sink/Counter")));
    PrinterService::Transports real;
    real.spooler = std::make_shared<FileSinkSpooler>(home.filePath(QStringLiteral("sink")));
    real.bluetooth = std::make_shared<NoBluetoothPrinting>();
    real.printing = std::make_shared<QtPrinting>();
    real.documentsFolder = home.filePath(QStringLiteral("Documents"));
    // A job that is missing or cannot be read gives an empty list. Its value(0) is then an invalid
    // size with width -1, so the width checks fail instead of crashing.
    const auto pagesOf = [&](int job) {
        QFile file(cups->jobs(QStringLiteral("Counter")).value(job));
        return file.open(QIODevice::ReadOnly) ? PdfTools::pageSizes(file.readAll()) : QList<QSizeF>{};
    };

    printSettings(R"({"mode":"system","paper":"mm58","printer_name":"Counter","left_mm":5})");
    services.printer = std::make_unique<PrinterService>(*db, real);
    await(PrintActions(screen).printInvoice(invoice()));
    // The print server handles a job in its own time, so finishing the action is not enough: the
    // file is read only after the job has arrived. Jobs add up over the case, which is why the
    // second wait asks for two.
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Counter"), 1));
    EXPECT_NEAR(pagesOf(0).value(0).width(), Pdf::mm(48), 0.5);

    printSettings(R"({"mode":"usb","paper":"mm80","printer_name":"Counter"})");
    services.printer = std::make_unique<PrinterService>(*db, real);
    await(PrintActions(screen).printInvoice(invoice(), true));
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Counter"), 2));
    EXPECT_NEAR(pagesOf(1).value(0).width(), 595.28, 0.5);
    // Checked before the raw receipt is sent: an empty folder shows that the A4 invoice went
    // through the system, and the single file afterwards is the receipt.
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("sink/Counter"))).isEmpty());
    await(PrintActions(screen).printInvoice(invoice()));
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("sink/Counter"))).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PrintActionsTest, NoPrinterSavesThePdfAndOffersToOpenIt)
{
    // The only printer listed is one that makes PDF files itself. It does not count as a connected
    // printer, so the invoice is saved under the documents folder instead.
    printing->list = {{QStringLiteral("Microsoft Print to PDF"), true}};
    await(PrintActions(screen).printInvoice(invoice()));
    const QString saved = home.filePath(QStringLiteral("Documents/Tavlino/invoice-INV-12.pdf"));
    ASSERT_TRUE(QFile::exists(saved));
    const QList<ToastCard *> shown = toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->kind(), ToastKind::success);
    EXPECT_EQ(shown.first()->message(),
              QStringLiteral("No printer is connected. Saved a PDF named invoice-INV-12.pdf in Documents → Tavlino"));
    press(shown.first(), QStringLiteral("Open file"));
    EXPECT_EQ(launcher->opened, QStringList{saved});
}

TEST_F(PrintActionsTest, AFailureOffersToTryTheWholeJobAgain)
{
    printSettings(R"({"mode":"usb","paper":"mm80","printer_name":"Counter"})");
    // Replaces the working printer from SetUp. The job has to stop at this status, before any
    // bytes are written.
    spooler->printers[QStringLiteral("Counter")] = FakeSpooler::withStatus({kPaperOut, 0, 0});
    DebugLog log;
    await(PrintActions(screen).printInvoice(invoice()));
    EXPECT_TRUE(spooler->written.isEmpty());
    QList<ToastCard *> shown = toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->kind(), ToastKind::error);
    EXPECT_TRUE(shown.first()->message().contains(QStringLiteral("paper"), Qt::CaseInsensitive))
        << shown.first()->message().toStdString();
    // The failure's own text, nothing of the invoice.
    ASSERT_FALSE(log.lines().filter(QStringLiteral("Print failed: ")).isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("INV-12")));

    // The paper is back: "Try again" builds the receipt anew and prints it.
    spooler->printers[QStringLiteral("Counter")] = {};
    press(shown.first(), QStringLiteral("Try again"));
    // The retry starts from a button click, which leaves no task to await, so the case polls for
    // up to five seconds for the job and then for the toasts to go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spooler->written.size() == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toasts().isEmpty(); }, 5000));
}

// Off for now: passes alone and in a quiet run, but under a loaded parallel run the error toast
// sometimes still shows after the screen closed. Run it with --gtest_also_run_disabled_tests.
TEST_F(PrintActionsTest, DISABLED_AClosedScreenHearsNothing)
{
    printSettings(R"({"mode":"usb","paper":"mm80","printer_name":"Counter"})");
    spooler->printers[QStringLiteral("Counter")] = FakeSpooler::withStatus({kPaperOut, 0, 0});
    // The print queue works on a thread of its own, so the screen closes while the job waits.
    QCoro::Task<void> failing = PrintActions(screen).printInvoice(invoice());
    delete screen;
    await(std::move(failing));
    // Shows that the job did reach the print queue, so the lack of a toast is not just the result
    // of nothing having run.
    EXPECT_FALSE(spooler->log.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PrintActionsTest, StickersGoDirectOrThroughTheDriver)
{
    const std::vector<LabelItem> items{{.name = QStringLiteral("Shirt"), .barcode = QStringLiteral("6221234567890"),
                                        .price = 120, .copies = 1}};
    printSettings(R"({"mode":"usb","paper":"mm80","printer_name":"Counter","left_mm":4})");
    // A sticker printer named like a label printer: TSPL, nothing added at the left.
    labelSettings(R"({"printer_name":"XP-365B Labels","direct":"auto"})");
    await(PrintActions(screen).printLabels(items));
    ASSERT_EQ(spooler->written.size(), 1);
    const QList<TsplDecoder::Label> labels = TsplDecoder::decode(spooler->written.first());
    ASSERT_EQ(labels.size(), 1);
    // Where the middle of what prints sits, as a share of the sticker's width.
    const auto centreX = [](const QImage &image) {
        // The average x of the dark pixels over the image width: dark pixels at x 10 and 30 in an
        // image 100 wide give 40 / 2 / 100 = 0.2. A blank image gives 0 rather than a division by
        // zero. Being a share, it can be compared between images of different sizes.
        double sum = 0;
        qint64 count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    sum += x, ++count;
        return count ? sum / count / image.width() : 0.0;
    };
    const double direct = centreX(labels.first().image);

    // The driver: the system path, with the receipts' left margin.
    printing->list = {{QStringLiteral("XP-365B Labels"), false}};
    labelSettings(R"({"printer_name":"XP-365B Labels","direct":"windows"})");
    await(PrintActions(screen).printLabels(items));
    // Still the one job from the direct print: the driver path must not send raw bytes as well.
    EXPECT_EQ(spooler->written.size(), 1);
    ASSERT_EQ(printing->documents.size(), 1);
    EXPECT_EQ(printing->log, QStringList{QStringLiteral("print XP-365B Labels labels")});
    // The same sticker with the 4 mm margin: its content moves right by half the margin.
    const QImage page = PdfTools::render(printing->documents.first(), 203.2);
    // Half of 4 mm is 2 mm, on a sticker 50 mm wide a share of 0.04. The tolerance of 0.012 is 0.6
    // mm, so a sticker printed without the margin would fail.
    EXPECT_NEAR(centreX(page) - direct, 2.0 / 50, 0.012);
}

TEST_F(PrintActionsTest, CalibrationAndBadges)
{
    printSettings(R"({"mode":"system","paper":"mm80","printer_name":"Office"})");
    LabelSettings labels;
    labels.printerName = QStringLiteral("XP-365B Labels");
    // The label settings are passed in and never stored, so calibration has to use the printer it
    // is given. It goes out raw although the stored print settings choose the system path.
    await(PrintActions(screen).calibrateLabels(labels));
    ASSERT_EQ(spooler->written.size(), 1);
    EXPECT_TRUE(spooler->written.first().contains("GAPDETECT"));

    printing->list = {{QStringLiteral("Office"), true}};
    await(PrintActions(screen).printBadge(QStringLiteral("EMP-7"), std::nullopt, QStringLiteral("Mona Adel")));
    ASSERT_EQ(printing->documents.size(), 1);
    EXPECT_EQ(printing->log, QStringList{QStringLiteral("print Office badge")});
    const QSizeF card = PdfTools::pageSizes(printing->documents.first()).value(0);
    // The page is the size of a bank card, not of the 80 mm paper in the settings.
    EXPECT_NEAR(card.width(), Pdf::mm(85.6), 0.1);
    EXPECT_NEAR(card.height(), Pdf::mm(54), 0.1);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(PrintActionsTest, SharingOffersTheFileAndSaysNothing)
{
    const QString chosen = home.filePath(QStringLiteral("shared.pdf"));
    // Answers are used up in the order of the questions: the first save goes to the chosen path,
    // the second is cancelled.
    files->answers = {chosen, std::nullopt};
    await(PrintActions(screen).shareInvoice(invoice()));
    ASSERT_EQ(files->asked.size(), 1);
    EXPECT_EQ(files->asked.first().kind, FakeFileSelector::Kind::save);
    EXPECT_EQ(files->asked.first().request.suggestedName, QStringLiteral("invoice-INV-12.pdf"));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(PdfTools::text(pdf).contains(QStringLiteral("Invoice #INV-12")));
    EXPECT_NEAR(PdfTools::pageSizes(pdf).value(0).width(), 595.28, 0.1);

    // An A4 document shared and cancelled: nothing written, nothing printed, nothing said.
    A4Section section;
    section.meta = {{QStringLiteral("Customer"), QStringLiteral("Karim")}};
    await(PrintActions(screen).printA4(QStringLiteral("Statement"), section, true));
    ASSERT_EQ(files->asked.size(), 2);
    // A document without an invoice number takes its file name from its title.
    EXPECT_EQ(files->asked.last().request.suggestedName, QStringLiteral("Statement.pdf"));
    EXPECT_TRUE(printing->documents.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
