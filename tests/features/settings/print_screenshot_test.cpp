// The device printing, sticker and receipt design screens as a reviewer looks at them, in
// English and Egyptian Arabic, at the smallest supported window and a large one; saved under
// build/screenshots/settings, each inspected as the screen inspection checks a screen.
#include "core/platform/bluetooth_printing.h"
#include "core/printing/printer_service.h"
#include "core/widgets/print/pdf_preview.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/settings/ui/label_settings_page.h"
#include "features/settings/ui/print/printing_page.h"
#include "features/settings/ui/receipt_design_page.h"
#include "features/settings/ui/receipt_designer.h"
#include "support/fake_clock.h"
#include "support/fake_printers.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Supplies the pages with fixed printers and Bluetooth devices, so the pictures do not depend on
// what the machine has installed. A test calls shoot once per screen, giving it the stored print
// settings, a function that builds the page and one that tells when the page is ready.
class PrintScreenshots : public FinanceUiTest
{
protected:
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        printing->list = {{QStringLiteral("XP-80C"), true}, {QStringLiteral("XP-365B Labels"), false}};
        bluetooth->paired = {{QStringLiteral("MTP-II"), QStringLiteral("00:11:22:33:44:55")},
                             {QStringLiteral("PT-210"), QStringLiteral("66:77:88:99:AA:BB")}};
        transports.spooler = std::make_shared<TestPrinters::FakeSpooler>();
        transports.bluetooth = bluetooth;
        transports.printing = printing;
        // Spooler, Bluetooth and system printing are fakes; the network transport is the
        // platform's own.
        transports.network = PrinterService::platformTransports().network;
    }

    // Goes through two languages and two window sizes, so one call saves and inspects four
    // pictures. Each round has its own service, window and page, and nothing but the stored
    // settings and the fakes carries over.
    void shoot(const char *name, const char *printSettings, const std::function<QWidget *()> &build,
               const std::function<bool(QWidget *)> &ready)
    {
        const struct
        {
            const char *language;
            QLocale locale;
        } languages[] = {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}};
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/settings");
        QDir().mkpath(dir);
        for (const auto &language : languages)
            for (const QSize size : {QSize(1024, 768), QSize(1440, 900)}) {
                // The settings are stored before the service is created, so the new service starts
                // from them as a fresh run of the program would.
                services->db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(printSettings)));
                services->printer = std::make_unique<PrinterService>(*services->db, transports);
                show(language.locale, size);
                QWidget *page = build();
                layout->addWidget(page);
                page->show();
                // A page that is not ready after ten seconds fails the test but is still
                // photographed, so the picture shows where it stopped.
                EXPECT_TRUE(QTest::qWaitFor([&] { return ready(page); }, 10000)) << name;
                TestUi::settle();
                // Events are settled on both sides of the advance, so that what it changes is
                // handled before the window is grabbed.
                motion.advance(1000);
                TestUi::settle();
                // Gives names such as stickers_ar_1440.png. The width alone tells the two sizes
                // apart. It needs its own arg call because the form taking several arguments at
                // once accepts only strings here.
                const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                         .arg(dir, QString::fromLatin1(name), QString::fromLatin1(language.language))
                                         .arg(size.width());
                // A failed save leaves shoot only; the test body goes on with its next screen.
                ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
                known.expectClean(window.get(), QFileInfo(file).completeBaseName(), page);
                window.reset();
                TestUi::settle();
            }
    }

    // The fakes are held here as well as in transports, so their lists can be filled through their
    // own types.
    std::shared_ptr<TestPrinters::FakePrinting> printing = std::make_shared<TestPrinters::FakePrinting>();
    std::shared_ptr<TestPrinters::FakeBluetooth> bluetooth = std::make_shared<TestPrinters::FakeBluetooth>();
    PrinterService::Transports transports;
    ScreenInspection::KnownFindings known{ScreenInspection::receiptDesignerFindings()};
};

TEST_F(PrintScreenshots, PrintingStickersAndReceiptDesign)
{
    const auto printingPage = [&] { return new PrintingPage(*services->printer, services->clock); };
    // The cast relies on shoot passing back the very page that the matching build function made.
    const auto listed = [](QWidget *page) { return static_cast<PrintingPage *>(page)->listings() > 0; };
    shoot("printing_system", R"({"mode":"system","paper":"mm80","printer_name":"XP-80C","cash_drawer":true})",
          printingPage, listed);
    shoot("printing_network", R"({"mode":"network","paper":"mm58","address":"192.168.1.50:9100","content_mm":50})",
          printingPage, listed);
    // The address is that of PT-210 from SetUp, so the list has a chosen device to show.
    shoot("printing_bluetooth", R"({"mode":"bluetooth","paper":"mm58","address":"66:77:88:99:AA:BB"})", printingPage,
          listed);
    shoot("stickers", R"({})", [&] { return new LabelSettingsPage(*services->printer); },
          [](QWidget *page) {
              // The preview may not exist yet while the page loads, so it is tested before its
              // pages are counted.
              auto *labels = static_cast<LabelSettingsPage *>(page);
              return labels->printersListed() && labels->preview() && labels->preview()->pageCount() > 0;
          });
    shoot("receipt_design", R"({"paper":"mm58"})",
          [&] { return new ReceiptDesignPage(*services->api, *session, std::make_shared<FakeClock>()); },
          [](QWidget *page) {
              return static_cast<ReceiptDesignPage *>(page)->designer()->preview()->pageCount() > 0;
          });
}

} // namespace
