/*
 * Drives the printing page and the sticker page through their widgets and checks what ends up in
 * the database, on the screen and at the printer. A test stores settings as JSON, opens a page,
 * which waits until its lists are loaded, then clicks and reads the stored object back. Fakes
 * stand in for the spooler, Bluetooth and system printing, while network printing uses a real
 * local socket. One test also prints through a private print server when there is one, and sticker
 * output is decoded back into a barcode.
 */
#include "app/platform/qt_printing.h"
#include "core/platform/bluetooth_printing.h"
#include "core/printing/file_sink_spooler.h"
#include "core/printing/pdf_kit.h"
#include "core/printing/print_settings.h"
#include "core/printing/printer_service.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/print/pdf_preview.h"
#include "core/widgets/segmented_choice.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/settings/ui/label_settings_page.h"
#include "features/settings/ui/print/printer_picker.h"
#include "features/settings/ui/print/printing_page.h"
#include "support/fake_printers.h"
#include "support/pdf_tools.h"
#include "support/private_cups.h"
#include "support/tspl_decoder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using TestPrinters::FakeBluetooth;
using TestPrinters::FakePrinting;
using TestPrinters::FakeSpooler;

// The device settings screens of a signed-in owner, over a print queue holding "Counter" and
// "XP-365B Labels", system printers as each case lists and paired Bluetooth devices.
class PrintScreensTest : public FinanceUiTest
{
protected:
    // The service is created last because it is built from transports, which must be complete by
    // then.
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        ASSERT_TRUE(home.isValid());
        spooler->printers[QStringLiteral("Counter")] = {};
        spooler->printers[QStringLiteral("XP-365B Labels")] = {};
        transports.spooler = spooler;
        transports.bluetooth = bluetooth;
        transports.printing = printing;
        // The platform's own network transport stays in place, so the drawer test can talk to a
        // socket on this machine.
        transports.network = PrinterService::platformTransports().network;
        // Points the documents folder into the temporary directory, so nothing is written to the
        // user's own.
        transports.documentsFolder = home.filePath(QStringLiteral("Documents"));
        restartPrinter();
    }

    // A new service over the same database, as the next run of the program would have.
    void restartPrinter() { services->printer = std::make_unique<PrinterService>(*services->db, transports); }

    // Stores the settings and then replaces the service, so that the next page opened starts from
    // them. Keys left out of the JSON take their defaults.
    void printSettings(const char *json)
    {
        services->db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(json)));
        restartPrinter();
    }
    // Reads the database and not the page, so a check on it proves that a click was really saved.
    // With nothing stored it gives an empty object.
    json::object storedPrint() const
    {
        return services->db->getMeta<json::object>(PrintSettings::kMetaKey).value_or(json::object{});
    }
    json::object storedLabels() const
    {
        return services->db->getMeta<json::object>(LabelSettings::kMetaKey).value_or(json::object{});
    }

    // Returns once the settings are loaded and the printers have been listed at least once; before
    // that a test would find no rows. On a timeout the test is marked failed but still gets the
    // page.
    PrintingPage *openPrinting()
    {
        auto *page = new PrintingPage(*services->printer, services->clock);
        layout->addWidget(page);
        page->show();
        EXPECT_TRUE(QTest::qWaitFor([page] { return page->settings() && page->listings() > 0; }, 5000));
        TestUi::settle();
        return page;
    }
    // Waits for the first drawn sticker too, so that tests counting redraws start from a settled
    // number.
    LabelSettingsPage *openLabels()
    {
        auto *page = new LabelSettingsPage(*services->printer);
        layout->addWidget(page);
        page->show();
        EXPECT_TRUE(QTest::qWaitFor(
            [page] { return page->printersListed() && page->preview() && page->preview()->documentsShown() > 0; },
            10000));
        TestUi::settle();
        return page;
    }

    // Without a type it finds a widget of whatever class, which is how the tests ask whether a
    // control is there at all; the result is null when it is not.
    template<typename T = QWidget>
    static T *child(QWidget *page, const QString &name)
    {
        return page->findChild<T *>(name);
    }
    // A disabled button counts as a failure, since Qt ignores a click on one and the test would go
    // on as if it had worked. The assertions end this helper only, not the test that called it.
    static void click(QWidget *page, const QString &name)
    {
        auto *button = page->findChild<QAbstractButton *>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        TestUi::settle();
    }
    static QString valueOf(QWidget *page, const QString &name)
    {
        auto *label = page->findChild<QLabel *>(name + QStringLiteral("Value"));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Lists the rows with a star after the chosen one, for example "Counter" and "XP-80C*", so one
    // comparison covers order, content and choice.
    static QStringList entriesShown(QWidget *page)
    {
        QStringList out;
        for (QWidget *row : page->findChildren<QWidget *>(QStringLiteral("printerEntry")))
            out << row->property("entry").toString() + (row->property("chosen").toBool() ? "*" : "");
        return out;
    }
    // Cards that are already leaving are skipped, so an error being dismissed is not counted.
    QStringList errorToasts() const
    {
        QStringList out;
        for (ToastCard *card : Toaster::shown())
            if (!card->isLeaving() && card->kind() == ToastKind::error)
                out << card->message();
        return out;
    }

    QTemporaryDir home;
    // The fakes are kept here under their own types so that tests can fill their lists and read
    // what was sent, while the service reaches the same objects through transports.
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    std::shared_ptr<FakeBluetooth> bluetooth = std::make_shared<FakeBluetooth>();
    std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
    // A test that replaces a transport has to build a new service afterwards, through
    // printSettings or restartPrinter.
    PrinterService::Transports transports;
};

TEST_F(PrintScreensTest, WidthAndMarginFollowThePaper)
{
    // The margin of 11 is one step below its limit, so a single tap reaches 12.
    printSettings(R"({"mode":"system","paper":"mm80","left_mm":11,"copies":1})");
    PrintingPage *page = openPrinting();
    EXPECT_EQ(valueOf(page, "printWidth"), QStringLiteral("72 mm"));
    EXPECT_FALSE(child(page, "printWidthAuto"));
    // The step counts from the width shown, so the first tap on the automatic 72 stores 73, and
    // the Auto button appears because a width is now chosen.
    click(page, "printWidthPlus");
    EXPECT_EQ(Json::intOpt(storedPrint(), "content_mm"), 73);
    EXPECT_EQ(valueOf(page, "printWidth"), QStringLiteral("73 mm"));
    ASSERT_TRUE(child(page, "printWidthAuto"));
    click(page, "printWidthAuto");
    // Auto stores a null under the key and does not remove it, which is why at() can be used here.
    EXPECT_TRUE(storedPrint().at("content_mm").is_null());
    EXPECT_FALSE(child(page, "printWidthAuto"));

    // Another paper takes back a chosen width.
    click(page, "printWidthMinus");
    EXPECT_EQ(Json::intOpt(storedPrint(), "content_mm"), 71);
    // The signal is emitted directly in place of a tap on a segment, so this covers the page's
    // answer to it and not the control's own clicking.
    Q_EMIT child<SegmentedChoice>(page, "paperSize")->chosen(QStringLiteral("mm58"));
    TestUi::settle();
    EXPECT_TRUE(storedPrint().at("content_mm").is_null());
    EXPECT_EQ(valueOf(page, "printWidth"), QStringLiteral("48 mm"));

    // The margin stops at 12 and at 0; copies at 1.
    click(page, "leftMarginPlus");
    EXPECT_EQ(Json::intOpt(storedPrint(), "left_mm"), 12);
    // The button is disabled at the limit, so the user cannot ask for a 13 that merging would cut
    // back.
    EXPECT_FALSE(child<QToolButton>(page, "leftMarginPlus")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(page, "copiesMinus")->isEnabled());
    click(page, "copiesPlus");
    EXPECT_EQ(Json::intOpt(storedPrint(), "copies"), 2);
    EXPECT_TRUE(child<QToolButton>(page, "copiesMinus")->isEnabled());

    Q_EMIT child<SegmentedChoice>(page, "paperSize")->chosen(QStringLiteral("a4"));
    TestUi::settle();
    // A4 has no receipt width or margin to set, so both controls disappear.
    EXPECT_FALSE(child(page, "printWidth"));
    EXPECT_FALSE(child(page, "leftMargin"));
}

TEST_F(PrintScreensTest, TheWidthStopsAtItsMinimum)
{
    // One step above the minimum, so a single tap reaches 30 and must disable the button.
    printSettings(R"({"mode":"system","paper":"mm58","content_mm":31})");
    PrintingPage *page = openPrinting();
    click(page, "printWidthMinus");
    EXPECT_EQ(Json::intOpt(storedPrint(), "content_mm"), 30);
    EXPECT_FALSE(child<QToolButton>(page, "printWidthMinus")->isEnabled());
    EXPECT_EQ(valueOf(page, "printWidth"), QStringLiteral("30 mm"));
}

TEST_F(PrintScreensTest, AModeChangeKeepsPrinterAndAddressAndListsAgain)
{
    printing->list = {{QStringLiteral("Counter"), true}, {QStringLiteral("XP-80C"), false}};
    bluetooth->paired = {{QStringLiteral("MTP-II"), QStringLiteral("00:11:22:33:44:55")},
                         {QStringLiteral("Kitchen|Bar"), QStringLiteral("66:77:88:99:AA:BB")}};
    printSettings(R"({"mode":"system","printer_name":"XP-80C","address":"66:77:88:99:AA:BB"})");
    PrintingPage *page = openPrinting();
    EXPECT_EQ(entriesShown(page), (QStringList{"Counter", "XP-80C*"}));

    // The count is taken before the click because listing finishes later; waiting for it to grow
    // keeps the test from reading the rows of the previous mode.
    const int listed = page->listings();
    click(page, "mode_bluetooth");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->listings() > listed; }, 5000));
    TestUi::settle();
    // The star is on "Kitchen|Bar" because its address is the stored one, even though the name
    // itself contains the separator.
    EXPECT_EQ(entriesShown(page),
              (QStringList{"MTP-II|00:11:22:33:44:55", "Kitchen|Bar|66:77:88:99:AA:BB*"}));
    EXPECT_EQ(Json::text(storedPrint(), "mode"), QStringLiteral("bluetooth"));
    EXPECT_EQ(Json::text(storedPrint(), "printer_name"), QStringLiteral("XP-80C"));

    // A Bluetooth pick stores the address after the last "|", and leaves the name alone.
    for (QAbstractButton *row : page->findChildren<QAbstractButton *>(QStringLiteral("printerEntry")))
        if (row->property("entry").toString().startsWith(QStringLiteral("MTP")))
            row->click();
    TestUi::settle();
    EXPECT_EQ(Json::text(storedPrint(), "address"), QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(Json::text(storedPrint(), "printer_name"), QStringLiteral("XP-80C"));

    const int again = page->listings();
    click(page, "mode_usb");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->listings() > again; }, 5000));
    TestUi::settle();
    // USB mode shows the same printers as system mode, and XP-80C is still chosen because the
    // Bluetooth pick left the name alone.
    EXPECT_EQ(entriesShown(page), (QStringList{"Counter", "XP-80C*"}));
    EXPECT_EQ(Json::text(storedPrint(), "address"), QStringLiteral("00:11:22:33:44:55"));
}

TEST_F(PrintScreensTest, NoPrintersShowsNothingHereYet)
{
    // No device is paired in this test, so the list comes back empty.
    printSettings(R"({"mode":"bluetooth"})");
    PrintingPage *page = openPrinting();
    auto *empty = child<QLabel>(page, "printersEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing here yet"));
}

TEST_F(PrintScreensTest, TheNetworkAddressIsStoredTrimmedOnEveryKeystroke)
{
    printSettings(R"({"mode":"network"})");
    PrintingPage *page = openPrinting();
    auto *field = page->findChild<PrinterPicker *>()->addressField();
    ASSERT_TRUE(field);
    // Focus is set once only. Were the field rebuilt when a keystroke is stored, the rest of the
    // text would be lost.
    field->lineEdit()->setFocus();
    TestUi::typeText(field->lineEdit(), QStringLiteral(" 10.0"));
    EXPECT_EQ(Json::text(storedPrint(), "address"), QStringLiteral("10.0"));
    TestUi::typeText(field->lineEdit(), QStringLiteral(".0.7:9100 "));
    EXPECT_EQ(Json::text(storedPrint(), "address"), QStringLiteral("10.0.0.7:9100"));
    // The field kept the keyboard the whole time.
    EXPECT_EQ(field->text(), QStringLiteral(" 10.0.0.7:9100 "));

    // The page is removed first because it was built on the service that restartPrinter is about
    // to replace.
    layout->removeWidget(page);
    delete page;
    restartPrinter();
    PrintingPage *reopened = openPrinting();
    // The reopened field starts from the stored text, so the typed spaces are gone.
    EXPECT_EQ(reopened->findChild<PrinterPicker *>()->addressField()->text(), QStringLiteral("10.0.0.7:9100"));
}

TEST_F(PrintScreensTest, TheDrawerKickReachesANetworkPrinter)
{
    // A server in the test plays the printer. Listening without a port number lets the system pick
    // a free one, which is then written into the address.
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    QByteArray received;
    QObject::connect(&printer, &QTcpServer::newConnection, [&] {
        // The socket belongs to the server, so it is released along with it.
        QTcpSocket *socket = printer.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] { received += socket->readAll(); });
    });
    printSettings(QStringLiteral(R"({"mode":"network","address":"127.0.0.1:%1","cash_drawer":false})")
                      .arg(printer.serverPort())
                      .toUtf8()
                      .constData());
    PrintingPage *page = openPrinting();
    // With the drawer switched off, neither its button nor its pin choice is shown.
    EXPECT_FALSE(child(page, "openDrawer"));
    EXPECT_FALSE(child(page, "drawerPin"));

    page->findChild<SwitchRow *>(QStringLiteral("cashDrawer"))->toggle()->click();
    TestUi::settle();
    EXPECT_TRUE(Json::flag(storedPrint(), "cash_drawer"));
    ASSERT_TRUE(child(page, "drawerPin"));
    Q_EMIT child<SegmentedChoice>(page, "drawerPin")->chosen(QStringLiteral("1"));
    TestUi::settle();
    click(page, "openDrawer");
    // TCP may deliver the command in pieces, so the wait is for all five bytes and not for the
    // first arrival.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 5; }, 5000));
    // 1b 70 is ESC p, the ESC/POS drawer pulse, and the 01 after it is the pin chosen above.
    EXPECT_EQ(received.toHex(' '), QByteArray("1b 70 01 19 fa"));
    EXPECT_TRUE(errorToasts().isEmpty());

    page->findChild<SwitchRow *>(QStringLiteral("cashDrawer"))->toggle()->click();
    TestUi::settle();
    EXPECT_FALSE(child(page, "openDrawer"));
    EXPECT_EQ(Json::integer(storedPrint(), "drawer_pin"), 1) << "hidden, still kept";
}

TEST_F(PrintScreensTest, AFailedDrawerKickIsShownAsAnErrorToast)
{
    // Network mode without an address gives the kick nowhere to go, so it fails without needing a
    // printer.
    printSettings(R"({"mode":"network","cash_drawer":true})");
    PrintingPage *page = openPrinting();
    click(page, "openDrawer");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errorToasts().isEmpty(); }, 5000));
    EXPECT_EQ(errorToasts().size(), 1);
}

// The document handed to the system's printer holds the sample invoice in the screen's
// language; the real print server takes it as a receipt of the paper's width.
TEST_F(PrintScreensTest, TestPrintSendsTheSampleInvoiceToTheSystemPrinter)
{
    printing->list = {{QStringLiteral("Counter"), true}};
    printSettings(R"({"mode":"system","paper":"mm80","printer_name":"Counter"})");
    struct Case
    {
        QLocale locale;
        const char16_t *customer;
        const char16_t *item;
    };
    const Case cases[] = {{TestUi::english(), u"Mohamed Ahmed", u"Denim shirt"},
                          {TestUi::egyptian(), u"محمد أحمد", u"قميص جينز نص كم"}};
    for (const Case &c : cases) {
        // A new window in the case's language comes before the page, since the sample invoice
        // follows the screen's language.
        show(c.locale, {1024, 768});
        // Cleared for each language, so that a count of one means this round's print.
        printing->documents.clear();
        PrintingPage *page = openPrinting();
        click(page, "testPrint");
        ASSERT_TRUE(QTest::qWaitFor([&] { return printing->documents.size() == 1; }, 10000));
        const QByteArray pdf = printing->documents.first();
        // 80 mm paper without a chosen width prints 72 mm wide. The page is measured in points,
        // with half a point allowed for rounding.
        EXPECT_NEAR(PdfTools::pageSizes(pdf).value(0).width(), Pdf::mm(72), 0.5);
        const QString text = PdfTools::text(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("EST-1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(PdfTools::normalised(QString::fromUtf16(c.customer)))) << text.toStdString();
        EXPECT_TRUE(text.contains(PdfTools::normalised(QString::fromUtf16(c.item)))) << text.toStdString();
        EXPECT_TRUE(errorToasts().isEmpty());
    }

    // From here on the same print goes to a real print server. Where none can be started the test
    // is reported as skipped, but a failure found above still counts.
    QString why;
    PrivateCups *cups = PrivateCups::instance(&why);
    if (!cups)
        GTEST_SKIP() << "no print server of our own: " << why.toStdString();
    ASSERT_TRUE(cups->setQueues({QStringLiteral("Counter")}, QStringLiteral("Counter")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("sink")));
    // Both transports are replaced before printSettings, which builds the service that uses them.
    transports.spooler = std::make_shared<FileSinkSpooler>(home.filePath(QStringLiteral("sink")));
    transports.printing = std::make_shared<QtPrinting>();
    printSettings(R"({"mode":"system","paper":"mm80","printer_name":"Counter"})");
    show(TestUi::english(), {1024, 768});
    PrintingPage *page = openPrinting();
    click(page, "testPrint");
    ASSERT_TRUE(cups->waitForJobs(QStringLiteral("Counter"), 1));
    // With no job in the list, value(0) gives an empty path, so opening the file fails cleanly
    // instead of reading past the end.
    QFile job(cups->jobs(QStringLiteral("Counter")).value(0));
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    EXPECT_NEAR(PdfTools::pageSizes(job.readAll()).value(0).width(), Pdf::mm(72), 0.5);
}

TEST_F(PrintScreensTest, StickerDefaultsAndAPrinterNoLongerListed)
{
    printing->list = {{QStringLiteral("XP-365B Labels"), false}};
    LabelSettingsPage *page = openLabels();
    EXPECT_TRUE(child<ChoiceChip>(page, "stickerSize_0")->isSelected());
    EXPECT_EQ(child<ChoiceChip>(page, "stickerSize_0")->text(), QStringLiteral("50×30 mm"));
    EXPECT_TRUE(child<ChoiceChip>(page, "stickerTemplate_0")->isSelected());
    const std::pair<const char *, bool> switches[] = {
        {"showName", true}, {"showPrice", true}, {"showSku", false}, {"showStore", true}};
    for (const auto &[name, on] : switches)
        EXPECT_EQ(child<SwitchRow>(page, name)->isChecked(), on) << name;
    EXPECT_EQ(child<AppDropdown>(page, "stickerPrinter")->value(), std::nullopt);
    // One printer is listed, and the second item is the choice of no particular printer.
    EXPECT_EQ(child<AppDropdown>(page, "stickerPrinter")->items().size(), 2);
    EXPECT_TRUE(child<ChoiceChip>(page, "stickerPath_0")->isSelected());
    EXPECT_FALSE(child(page, "stickerFlip"));

    layout->removeWidget(page);
    delete page;
    // The service is not restarted here: the label page opened next reads the newly stored
    // settings.
    services->db->setMeta(LabelSettings::kMetaKey, Json::parse(QByteArray(R"({"printer_name":"Removed printer"})")));
    page = openLabels();
    EXPECT_EQ(child<AppDropdown>(page, "stickerPrinter")->value(), std::nullopt);
    // The dropdown cannot show a printer that is not listed, but the setting keeps its name. The
    // switch clicked next must write that name back unchanged, or a printer that is merely offline
    // would be forgotten.
    EXPECT_EQ(page->settings()->printerName, QStringLiteral("Removed printer"));
    child<SwitchRow>(page, "showSku")->toggle()->click();
    TestUi::settle();
    EXPECT_EQ(Json::text(storedLabels(), "printer_name"), QStringLiteral("Removed printer"));
    pick(child<AppDropdown>(page, "stickerPrinter"), 0);
    TestUi::settle();
    EXPECT_EQ(Json::text(storedLabels(), "printer_name"), QStringLiteral("XP-365B Labels"));
    pick(child<AppDropdown>(page, "stickerPrinter"), std::nullopt);
    TestUi::settle();
    // Choosing no printer stores a null under the key and does not drop the key.
    EXPECT_TRUE(storedLabels().at("printer_name").is_null());
}

TEST_F(PrintScreensTest, FlipShowsOnlyForTsplAndThePreviewOnlyForWhatPrints)
{
    LabelSettingsPage *page = openLabels();
    // Later counts are relative to this number, as opening the page has already drawn the sticker.
    const int shown = page->preview()->documentsShown();
    // The three paths are automatic (0), 1 and TSPL (2); the flip switch belongs to TSPL alone,
    // though its value is kept in the other two.
    click(page, "stickerPath_2");
    EXPECT_EQ(Json::text(storedLabels(), "direct"), QStringLiteral("tspl"));
    ASSERT_TRUE(child(page, "stickerFlip"));
    child<SwitchRow>(page, "stickerFlip")->toggle()->click();
    TestUi::settle();
    EXPECT_TRUE(Json::flag(storedLabels(), "flip"));
    click(page, "stickerPath_1");
    EXPECT_FALSE(child(page, "stickerFlip"));
    EXPECT_TRUE(Json::flag(storedLabels(), "flip")) << "kept while hidden";
    click(page, "stickerPath_0");
    EXPECT_FALSE(child(page, "stickerFlip")) << "auto, even for a label printer";
    EXPECT_EQ(page->preview()->documentsShown(), shown) << "path and flip are not on the sticker";

    child<SwitchRow>(page, "showSku")->toggle()->click();
    TestUi::settle();
    // Each change that shows on the sticker adds exactly one drawing: the SKU, then the template,
    // and further down the size.
    EXPECT_EQ(page->preview()->documentsShown(), shown + 1);
    click(page, "stickerTemplate_1");
    EXPECT_EQ(page->preview()->documentsShown(), shown + 2);

    // The chosen size tapped again is stored again.
    services->db->setMeta(LabelSettings::kMetaKey, json::object{{"written_elsewhere", true}});
    // The size was already chosen, yet the tap writes the whole settings object again, which is
    // why the foreign key disappears. The sticker looks the same, so the drawing count must not
    // move.
    click(page, "stickerSize_0");
    EXPECT_FALSE(storedLabels().contains("written_elsewhere"));
    EXPECT_EQ(Json::integer(storedLabels(), "width_mm"), 50);
    EXPECT_EQ(Json::integer(storedLabels(), "height_mm"), 30);
    EXPECT_EQ(page->preview()->documentsShown(), shown + 2);
    click(page, "stickerSize_1");
    EXPECT_EQ(Json::integer(storedLabels(), "width_mm"), 40);
    EXPECT_EQ(page->preview()->documentsShown(), shown + 3);
}

TEST_F(PrintScreensTest, TheTestStickerReadsBackFromTheLabelPrinter)
{
    printing->list = {{QStringLiteral("XP-365B Labels"), false}};
    services->db->setMeta(LabelSettings::kMetaKey,
                          Json::parse(QByteArray(R"({"printer_name":"XP-365B Labels","direct":"tspl"})")));
    LabelSettingsPage *page = openLabels();
    click(page, "stickerTest");
    // With the TSPL path the sticker goes to the spooler as printer commands, so the test looks
    // there and not at the system printing fake.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spooler->written.size() == 1; }, 10000));
    const QList<TsplDecoder::Label> labels = TsplDecoder::decode(spooler->written.first());
    // Stops the test here if nothing was decoded, because first() must not be called on an empty
    // list.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().widthMm, 50);
    // Reading the barcode back proves that the picture is sharp and the right way round. The last
    // digit is the EAN-13 check digit: 2 + 3 × 1 = 5, and 10 - 5 = 5. The preview below is
    // rendered at 203.2 dots per inch, which is 203.2 / 25.4 = 8 dots per mm.
    EXPECT_EQ(PdfTools::zbar(labels.first().image), QStringList{QStringLiteral("EAN-13:2000000000015")});
    EXPECT_TRUE(errorToasts().isEmpty());

    // The preview draws the same sticker.
    EXPECT_EQ(PdfTools::zbar(PdfTools::render(page->preview()->document(), 203.2)),
              QStringList{QStringLiteral("EAN-13:2000000000015")});
}

} // namespace
