/*
 * Opens the sticker dialog in a signed-in window and checks what reaches a fake printer's log, the
 * fake server's product rows and the stored label settings. A test goes through start(), which
 * saves the settings and signs in, then puts products into the server's state, and then calls
 * open() or prints with no dialog. SetUp swaps the base fixture's services for ones tied to the
 * fake printer, so settings have to be saved after it. The closed flag is shared: open() clears
 * it, and its coroutine sets it once the dialog has gone.
 */
#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/l10n/locale_cubit.h"
#include "core/printing/label_settings.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/widgets/overlay_route.h"
#include "features/products/data/products_api.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/products/ui/labels/label_dialog.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/fake_printers.h"
#include "support/memory_secure_storage.h"
#include "support/session_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using FakeApi::Fault;
using TestSupport::await;

namespace {

// The sticker dialog opened over a signed-in screen; the system's printers are a fake list
// holding "Labels".
class LabelDialogTest : public AppRootTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the lines below use its server and keyring, and replace the
        // services it leaves behind.
        AppRootTest::SetUp();
        ASSERT_TRUE(data.isValid());
        // The name has to match the default printer of start(). A test that wants a missing
        // printer passes a name that is not in this list.
        printing->list = {{QStringLiteral("Labels"), false}};
        AppServices::Options options;
        options.apiOrigin = server->origin();
        options.dataFolder = data.path();
        options.secureStorage = std::make_shared<MemorySecureStorage>(keyring);
        options.fileSelector = files;
        // Starts from the platform's transports and swaps two members, so whatever else the struct
        // holds stays as on a real system, while print jobs and the documents folder are kept
        // inside the test.
        PrinterService::Transports transports = PrinterService::platformTransports();
        transports.printing = printing;
        transports.documentsFolder = data.filePath(QStringLiteral("Documents"));
        options.printerTransports = transports;
        // Assignment alone would build the new services while the old ones are still held. The
        // reset lets go of the old ones first.
        services.reset();
        services = AppServices::create(options);
    }

    // Stores the language and the label settings, then builds the app and signs in. A failed
    // ASSERT in here returns from this helper and not from the test, so the test goes on after it.
    void start(const QString &printer = QStringLiteral("Labels"), LabelDirect direct = LabelDirect::driver,
               QSize size = {50, 30}, const char *language = "en")
    {
        // Written before the app is constructed, because the language is read from this store when
        // the program starts.
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), language);
        LabelSettings labels;
        labels.printerName = printer;
        labels.direct = direct;
        labels.widthMm = size.width();
        labels.heightMm = size.height();
        await(services->printer->saveLabelSettings(labels));
        const QByteArray code(language);
        // Two codes pick an Arabic locale; a code other than "ar" and "ar_SA" falls through to
        // English, so a mistyped one gives an English window and no error.
        const QLocale locale = code == "ar" ? TestUi::egyptian() : code == "ar_SA" ? TestUi::standardArabic() : TestUi::english();
        window = TestUi::window(locale, {1280, 900});
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get());
        window->layout()->addWidget(app);
        window->show();
        await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(reaches("/home"));
        TestUi::settle();
    }

    // Opens the dialog over the home screen; the dialog, once it shows.
    LabelDialog *open(QList<LabelJob> jobs)
    {
        // Cleared on each call, so a wait on closed cannot be satisfied by a dialog from an
        // earlier open().
        closed = false;
        // What the coroutine needs comes in as parameters, not captures. Parameters are copied
        // into the coroutine's frame, while captures stay in the lambda object, a temporary that
        // is gone at the end of this statement, long before the dialog closes.
        [](QWidget *screen, QList<LabelJob> j, bool *done) -> QCoro::Task<> {
            co_await showLabelDialog(screen, std::move(j));
            *done = true;
        }(app->router().currentPage(), std::move(jobs), &closed);
        LabelDialog *dialog = nullptr;
        // The predicate stores what it finds, so after a timeout dialog is still null. The failure
        // is recorded here and the null goes back to the caller, which has to check it before use.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = window->findChild<LabelDialog *>()); }, 5000));
        TestUi::settle();
        return dialog;
    }

    // Writes the row straight into the server's state, with no request. An id in the row is
    // overwritten with the next free one, and a missing name becomes "Item". The Product returned
    // knows just what the row holds.
    Product add(json::object row)
    {
        const qint64 id = server->state().nextId("products");
        row["id"] = id;
        if (!row.contains("name"))
            row["name"] = "Item";
        server->state().append("products", row);
        return Product(row);
    }
    // Asks the service for the product, unlike add(), whose result is built from the bare row. A
    // group needs this route to arrive with its variants.
    Product shown(qint64 id) { return await(ProductsApi(*services->api, *services->catalog).show(id)); }

    // Finds the button by object name inside one line; row counts from 0 and must exist. Qt
    // ignores click() on a disabled button, so a press that should not work leaves the copies as
    // they were.
    static void click(LabelDialog *dialog, int row, const char *name)
    {
        auto *button = dialog->rows().at(row)->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        button->click();
    }

    // Reads through the printer service and not from the dialog, so it tells what was stored and
    // not what is ticked on screen.
    LabelSettings stored() { return await(services->printer->labelSettings()); }

    // The dialog's word on the codes that will not scan, as read: without the marks that keep
    // each code and size whole in a line of the other direction. None while it is hidden.
    static std::optional<std::string> fitWarning(LabelDialog *dialog)
    {
        // isHidden() looks at the label's own state, not at whether its parents are on screen, so
        // the answer does not depend on the window being exposed.
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelFitWarning"));
        if (!label || label->isHidden())
            return std::nullopt;
        return withoutMarks(label->text());
    }

    static std::string withoutMarks(QString text)
    {
        // Covers the left-to-right and right-to-left marks, the embeddings and overrides with
        // their closing mark, and the isolates with theirs. They are invisible, yet a string
        // comparison would trip over them.
        text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
        return text.toStdString();
    }

    // The dialog's word in `language` on one line whose code is too long for `size`; Print
    // stays held back while it shows.
    std::optional<std::string> arabicWarning(const char *language, QSize size, const char *code)
    {
        // The size and language go in before the dialog exists. If it does not open, the result is
        // nullopt, which fails the caller's comparison with a text.
        start(QStringLiteral("Labels"), LabelDirect::driver, size, language);
        LabelDialog *dialog = open({{coded("قميص كتان", code), 1}});
        if (!dialog)
            return std::nullopt;
        EXPECT_FALSE(dialog->printButton()->isEnabled());
        return fitWarning(dialog);
    }

    // One barcode at a fixed price, so the warnings in these tests depend on the code's length and
    // the sticker size alone.
    Product coded(const char *name, const char *code)
    {
        return add({{"name", name}, {"sell_price", 20}, {"barcodes", json::array{json::object{{"barcode", code}}}}});
    }

    // Takes the app's data and the Documents folder, and is removed with the fixture. Google Test
    // builds a new fixture for every test, so no settings carry over.
    QTemporaryDir data;
    // Shared with the printer service through its transports: the log read by a test belongs to
    // the same object the service prints to.
    std::shared_ptr<TestPrinters::FakePrinting> printing = std::make_shared<TestPrinters::FakePrinting>();
    bool closed = false;
};

} // namespace

// The extra line is inserted, not appended: cup, dress, mug becomes cup, dress, dress, mug. With
// one cup left after plus, plus, minus, the copies are 1, 0, 1, 0 and the total is 2.
TEST_F(LabelDialogTest, CopiesTotalAndAnotherSizeRow)
{
    start();
    const Product parent = add({{"name", "Dress"}, {"sell_price", 700}});
    // Points to its parent by id, so the parent has to be added first. The two specs are what the
    // chooser later shows as "Red / S".
    add({{"name", "Dress"}, {"parent_id", parent.id()}, {"specs", json::object{{"color", "Red"}, {"size", "S"}}}});
    const Product dress = shown(parent.id());
    const Product a = add({{"name", "Cup"}});
    const Product b = add({{"name", "Mug"}});
    // Lines may start at 0 copies. They stay listed, but Print is held back while the total is 0.
    LabelDialog *dialog = open({{a, 0}, {dress, 0}, {b, 0}});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), LabelDialog::kWidth);
    EXPECT_EQ(dialog->total(), 0);
    EXPECT_FALSE(dialog->printButton()->isEnabled());
    // Minus is disabled at 0, which keeps the copies from going negative.
    EXPECT_FALSE(dialog->rows().at(0)->findChild<QToolButton *>("minus")->isEnabled());

    click(dialog, 0, "plus");
    click(dialog, 0, "plus");
    EXPECT_EQ(dialog->total(), 2);
    EXPECT_TRUE(dialog->printButton()->isEnabled());
    EXPECT_EQ(dialog->printButton()->text(), "Print 2 stickers");
    click(dialog, 0, "minus");
    EXPECT_EQ(dialog->total(), 1);

    // Only the group has the extra-size button; its new line comes right after it.
    EXPECT_FALSE(dialog->rows().at(0)->findChild<QToolButton *>("labelAnother"));
    click(dialog, 1, "labelAnother");
    ASSERT_EQ(dialog->jobs().size(), 4);
    EXPECT_EQ(dialog->jobs().at(2).product.id(), dress.id());
    EXPECT_EQ(dialog->jobs().at(2).copies, 1);
    EXPECT_FALSE(dialog->jobs().at(2).variant);
    EXPECT_EQ(dialog->jobs().at(3).product.id(), b.id());
    EXPECT_EQ(dialog->total(), 2);
    EXPECT_EQ(dialog->printButton()->text(), "Print 2 stickers");

    // The group's chooser picks a variant; its first entry is none.
    auto *chooser = dialog->rows().at(2)->findChild<QComboBox *>("labelVariant");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->itemText(0), "No size / colour");
    // The item's data is the variant's id. Entry 0 stands for no variant, so the first real one is
    // at 1.
    dialog->chooseVariant(2, chooser->itemData(1).toLongLong());
    ASSERT_TRUE(dialog->jobs().at(2).variant);
    EXPECT_EQ(dialog->jobs().at(2).variant->optionLabel(), "Red / S");

    // A product without a code says one will be made.
    bool warned = false;
    for (const QLabel *label : dialog->rows().at(0)->findChildren<QLabel *>())
        warned |= label->text() == "No barcode: one will be generated";
    EXPECT_TRUE(warned);
}

TEST_F(LabelDialogTest, PrintStoresTheSettingsEvenWhenThePrinterFails)
{
    // Raw stickers to a printer the system does not have.
    start(QStringLiteral("Gone"), LabelDirect::tspl);
    // This cup brings its own code, so printing has no code to save first and the missing printer
    // is the one failure left.
    const Product cup = add({{"name", "Cup"}, {"barcodes", json::array{json::object{{"barcode", "6221000000017"}}}}});
    LabelDialog *dialog = open({{cup, 1}});
    ASSERT_TRUE(dialog);
    dialog->setShown("showSku", true);
    dialog->setShown("showStore", false);
    await(dialog->print());
    // The wait is needed because print() can return before the coroutine in open() has resumed and
    // set the flag.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    const LabelSettings settings = stored();
    EXPECT_TRUE(settings.showSku);
    EXPECT_FALSE(settings.showStore);
    // The job fails before the fake printer records anything. The user learns of it from a toast,
    // as the dialog has closed by then.
    EXPECT_TRUE(printing->log.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Toaster::shown().isEmpty(); }, 5000));
    EXPECT_EQ(Toaster::shown().last()->kind(), ToastKind::error);
}

// Shows the order inside print(): codes are saved first, and the settings are stored after that. A
// refusal at the first step therefore leaves showSku false in storage although it was ticked in
// the dialog.
TEST_F(LabelDialogTest, AFailedCodeSaveKeepsTheDialogOpenAndTheSettingsUnstored)
{
    start();
    const Product cup = add({{"name", "Cup"}});
    LabelDialog *dialog = open({{cup, 2}});
    ASSERT_TRUE(dialog);
    dialog->setShown("showSku", true);
    // The cup has no code, so print() posts the product to give it one, and that is the request
    // refused here.
    server->inject("POST", "/products/:id", Fault::answer(FakeApi::Response::error(422, "Refused.")));
    await(dialog->print());
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_TRUE(dialog->printButton()->isEnabled());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(stored().showSku);
    EXPECT_TRUE(printing->log.isEmpty());
}

TEST_F(LabelDialogTest, PrintingGivesTheCodeAndSendsTheStickers)
{
    start();
    const Product cup = add({{"name", "Cup"}, {"sell_price", 15}});
    LabelDialog *dialog = open({{cup, 2}});
    ASSERT_TRUE(dialog);
    await(dialog->print());
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    // Two copies of one product make one job, not two.
    ASSERT_EQ(printing->log.size(), 1);
    EXPECT_TRUE(printing->log.first().startsWith("print Labels"));
    // The row is read again from the server, since cup still holds it as it was before a code was
    // given.
    EXPECT_TRUE(Product(*server->state().find("products", cup.id())).mainBarcode());
}

// Closing in the middle of a print stops the stickers but not the saving. The code request is
// already at the server, so its result is kept and the settings are stored after it.
TEST_F(LabelDialogTest, ClosingWhileBusyPrintsNothingButKeepsWhatWasSaved)
{
    start();
    const Product cup = add({{"name", "Cup"}});
    LabelDialog *dialog = open({{cup, 1}});
    ASSERT_TRUE(dialog);
    dialog->setShown("showSku", true);
    server->inject("POST", "/products/:id", Fault::hold());
    bool finished = false;
    // Started without waiting: await() would not come back while the server holds the request, and
    // the Escape below could not be pressed.
    [](LabelDialog *d, bool *done) -> QCoro::Task<> {
        co_await d->print();
        *done = true;
    }(dialog, &finished);
    // Escape must come while the request is held. Pressed earlier, it could close the dialog
    // before there is a save to interrupt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 10000));
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    // Escape still closes a busy dialog, even though its Cancel button is disabled.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    server->releaseHeld();
    // The dialog may be destroyed before the coroutine gets to set finished, so either sign ends
    // the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished || !window->findChild<LabelDialog *>(); }, 10000));
    // The settings are stored after the held save has been answered, at a moment the test cannot
    // see, so storage is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().showSku; }, 5000));
    // Gives a job that should not exist time to turn up before the log is checked.
    TestUi::settle();
    EXPECT_TRUE(printing->log.isEmpty());
    EXPECT_TRUE(Product(*server->state().find("products", cup.id())).mainBarcode());
}

TEST_F(LabelDialogTest, PrintingAtOnceUsesTheStoredSettingsAndShowsAFailureInstead)
{
    start();
    const Product cup = add({{"name", "Cup"}, {"sell_price", 15}});
    QWidget *screen = app->router().currentPage();
    // No dialog is involved, so the printer and the size come from what start() stored. Three
    // copies again make one job.
    await(printStickersNow(screen, {{cup, 3}}));
    ASSERT_EQ(printing->log.size(), 1);
    EXPECT_TRUE(printing->log.first().startsWith("print Labels"));

    // Nothing to print: no job reaches the printer.
    await(printStickersNow(screen, {{cup, 0}}));
    EXPECT_EQ(printing->log.size(), 1);

    // The mug has no code, so it needs a save before printing, and that save is refused below. The
    // log staying at one job shows that nothing is printed without the code.
    const Product mug = add({{"name", "Mug"}});
    server->inject("POST", "/products/:id", Fault::answer(FakeApi::Response::error(422, "Refused.")));
    await(printStickersNow(screen, {{mug, 1}}));
    EXPECT_EQ(printing->log.size(), 1);
    ASSERT_FALSE(Toaster::shown().isEmpty());
    EXPECT_EQ(Toaster::shown().last()->kind(), ToastKind::error);
}

// 15 letters of Code 128 need 53 mm with the narrowest module and quiet zone: on a 38 × 25
// sticker they would be cut at its edges. The dialog says so before anything is printed and
// holds Print back until that line has no copies; an EAN-13 and a line at 0 copies go unnamed.
// Through the driver the receipt's 3 mm left margin comes off the room, so the size that takes
// them is 60 × 40, not 58 × 40.
TEST_F(LabelDialogTest, NamesTheCodesThatWillNotScanOnTheStickerSize)
{
    start(QStringLiteral("Labels"), LabelDirect::driver, {38, 25});
    const Product tea = coded("Tea", "6223000000014");
    const Product shirt = coded("Linen shirt", "TAV-SHIRT-LINEN");
    const Product scarf = coded("Scarf", "TAV-SCARF-WOOL-XL");
    // The shirt is the one line that should be named. The tea's EAN-13 fits, and the scarf's code
    // is too long as well but has 0 copies.
    LabelDialog *dialog = open({{tea, 2}, {shirt, 1}, {scarf, 0}});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(fitWarning(dialog), std::string("These barcodes will not scan on a 38×25 mm sticker:\n"
                                                 "• Linen shirt: TAV-SHIRT-LINEN\n"
                                                 "Use a larger sticker: 60×40 mm.\n"
                                                 "Or set their copies to 0 to print the others."));
    EXPECT_FALSE(dialog->printButton()->isEnabled());
    // Calling print() directly goes round the disabled button, which shows that print() itself
    // refuses too.
    await(dialog->print());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(printing->log.isEmpty());

    click(dialog, 2, "plus");
    ASSERT_TRUE(fitWarning(dialog));
    EXPECT_NE(fitWarning(dialog)->find("• Scarf: TAV-SCARF-WOOL-XL\n"), std::string::npos) << *fitWarning(dialog);
    // Both long codes go from 1 copy to 0, so the warning disappears and the two tea stickers can
    // be printed.
    click(dialog, 1, "minus");
    click(dialog, 2, "minus");
    EXPECT_EQ(fitWarning(dialog), std::nullopt);
    EXPECT_TRUE(dialog->printButton()->isEnabled());
    await(dialog->print());
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    ASSERT_EQ(printing->log.size(), 1);
    EXPECT_TRUE(printing->log.first().startsWith("print Labels"));
}

// A product without a code gets its SKU as one when it is printed: too long for the sticker,
// it is found once it is given, and the stickers stay unprinted with the dialog open.
TEST_F(LabelDialogTest, ACodeGivenWhilePrintingIsCheckedBeforeAnythingPrints)
{
    start(QStringLiteral("Labels"), LabelDirect::driver, {40, 25});
    const Product shirt = add({{"name", "Linen shirt"}, {"sku", "LINEN-SHIRT-WHITE"}});
    LabelDialog *dialog = open({{shirt, 3}});
    ASSERT_TRUE(dialog);
    // There is no code to measure yet, so nothing is warned about and Print is enabled at first.
    EXPECT_EQ(fitWarning(dialog), std::nullopt);
    await(dialog->print());
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(printing->log.isEmpty());
    // The code was saved before its width was checked, and it stays on the product although no
    // sticker came out.
    EXPECT_EQ(Product(*server->state().find("products", shirt.id())).mainBarcode(), QStringLiteral("LINEN-SHIRT-WHITE"));
    ASSERT_TRUE(fitWarning(dialog));
    EXPECT_NE(fitWarning(dialog)->find("• Linen shirt: LINEN-SHIRT-WHITE\n"), std::string::npos) << *fitWarning(dialog);
    EXPECT_FALSE(dialog->printButton()->isEnabled());
    // Still named after another change of copies.
    click(dialog, 0, "minus");
    // Going from 3 copies to 2 works the warning out again. It has to use the code just given, not
    // the product as it was when the dialog opened.
    EXPECT_TRUE(fitWarning(dialog));
}

// The same word in both Arabics, the sizes written width first.
TEST_F(LabelDialogTest, NamesTheCodesInEgyptianArabic)
{
    // At 24 characters the code is too wide for the sizes on offer, so the third line asks for a
    // shorter barcode where the other cases name a larger sticker.
    EXPECT_EQ(arabicWarning("ar", {40, 20}, "TAV-SHIRT-LINEN-WHITE-XL"),
              std::string("الباركودات دي مش هتتقري على ملصق 40×20 مم:\n"
                          "• قميص كتان: TAV-SHIRT-LINEN-WHITE-XL\n"
                          "مفيش مقاس ملصق عريض كفاية ليهم: اديهم باركود أقصر.\n"
                          "أو خلّي عدد نسخهم 0 عشان تطبع الباقي."));
}

TEST_F(LabelDialogTest, NamesTheCodesInStandardArabic)
{
    // The same code and size as in the English case, so the advice must again be 60×40.
    EXPECT_EQ(arabicWarning("ar_SA", {38, 25}, "TAV-SHIRT-LINEN"),
              std::string("لن تُقرأ هذه الباركودات على ملصق 38×25 مم:\n"
                          "• قميص كتان: TAV-SHIRT-LINEN\n"
                          "استخدم ملصقاً أكبر: 60×40 مم.\n"
                          "أو اجعل عدد نسخها 0 لطباعة الباقي."));
}

// Stickers printed at once have no dialog to warn in: a code too long for the stored size
// stops the job with an error that says which and what size would take it.
TEST_F(LabelDialogTest, PrintingAtOnceRefusesCodesThatWillNotScan)
{
    start(QStringLiteral("Labels"), LabelDirect::driver, {38, 25});
    const Product tea = coded("Tea", "6223000000014");
    const Product shirt = coded("Linen shirt", "TAV-SHIRT-LINEN");
    // The tea would fit by itself, but one code that does not fit stops the whole job.
    await(printStickersNow(app->router().currentPage(), {{tea, 1}, {shirt, 2}}));
    EXPECT_TRUE(printing->log.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Toaster::shown().isEmpty(); }, 5000));
    ToastCard *toast = Toaster::shown().last();
    EXPECT_EQ(toast->kind(), ToastKind::error);
    // The line about setting copies to 0 is left out here, as there is no dialog in which to set
    // them.
    EXPECT_EQ(withoutMarks(toast->message()), std::string("These barcodes will not scan on a 38×25 mm sticker:\n"
                                                             "• Linen shirt: TAV-SHIRT-LINEN\n"
                                                             "Use a larger sticker: 60×40 mm."));
}
