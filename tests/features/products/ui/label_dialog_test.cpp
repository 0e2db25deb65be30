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
        AppRootTest::SetUp();
        ASSERT_TRUE(data.isValid());
        printing->list = {{QStringLiteral("Labels"), false}};
        AppServices::Options options;
        options.apiOrigin = server->origin();
        options.dataFolder = data.path();
        options.secureStorage = std::make_shared<MemorySecureStorage>(keyring);
        options.fileSelector = files;
        PrinterService::Transports transports = PrinterService::platformTransports();
        transports.printing = printing;
        transports.documentsFolder = data.filePath(QStringLiteral("Documents"));
        options.printerTransports = transports;
        services.reset();
        services = AppServices::create(options);
    }

    void start(const QString &printer = QStringLiteral("Labels"), LabelDirect direct = LabelDirect::driver)
    {
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
        LabelSettings labels;
        labels.printerName = printer;
        labels.direct = direct;
        await(services->printer->saveLabelSettings(labels));
        window = TestUi::window(TestUi::english(), {1280, 900});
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
        closed = false;
        [](QWidget *screen, QList<LabelJob> j, bool *done) -> QCoro::Task<> {
            co_await showLabelDialog(screen, std::move(j));
            *done = true;
        }(app->router().currentPage(), std::move(jobs), &closed);
        LabelDialog *dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = window->findChild<LabelDialog *>()); }, 5000));
        TestUi::settle();
        return dialog;
    }

    Product add(json::object row)
    {
        const qint64 id = server->state().nextId("products");
        row["id"] = id;
        if (!row.contains("name"))
            row["name"] = "Item";
        server->state().append("products", row);
        return Product(row);
    }
    Product shown(qint64 id) { return await(ProductsApi(*services->api, *services->catalog).show(id)); }

    static void click(LabelDialog *dialog, int row, const char *name)
    {
        auto *button = dialog->rows().at(row)->findChild<QToolButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        button->click();
    }

    LabelSettings stored() { return await(services->printer->labelSettings()); }

    QTemporaryDir data;
    std::shared_ptr<TestPrinters::FakePrinting> printing = std::make_shared<TestPrinters::FakePrinting>();
    bool closed = false;
};

} // namespace

TEST_F(LabelDialogTest, CopiesTotalAndAnotherSizeRow)
{
    start();
    const Product parent = add({{"name", "Dress"}, {"sell_price", 700}});
    add({{"name", "Dress"}, {"parent_id", parent.id()}, {"specs", json::object{{"color", "Red"}, {"size", "S"}}}});
    const Product dress = shown(parent.id());
    const Product a = add({{"name", "Cup"}});
    const Product b = add({{"name", "Mug"}});
    LabelDialog *dialog = open({{a, 0}, {dress, 0}, {b, 0}});
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), LabelDialog::kWidth);
    EXPECT_EQ(dialog->total(), 0);
    EXPECT_FALSE(dialog->printButton()->isEnabled());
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
    const Product cup = add({{"name", "Cup"}, {"barcodes", json::array{json::object{{"barcode", "6221000000017"}}}}});
    LabelDialog *dialog = open({{cup, 1}});
    ASSERT_TRUE(dialog);
    dialog->setShown("showSku", true);
    dialog->setShown("showStore", false);
    await(dialog->print());
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    const LabelSettings settings = stored();
    EXPECT_TRUE(settings.showSku);
    EXPECT_FALSE(settings.showStore);
    EXPECT_TRUE(printing->log.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Toaster::shown().isEmpty(); }, 5000));
    EXPECT_EQ(Toaster::shown().last()->kind(), ToastKind::error);
}

TEST_F(LabelDialogTest, AFailedCodeSaveKeepsTheDialogOpenAndTheSettingsUnstored)
{
    start();
    const Product cup = add({{"name", "Cup"}});
    LabelDialog *dialog = open({{cup, 2}});
    ASSERT_TRUE(dialog);
    dialog->setShown("showSku", true);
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
    ASSERT_EQ(printing->log.size(), 1);
    EXPECT_TRUE(printing->log.first().startsWith("print Labels"));
    EXPECT_TRUE(Product(*server->state().find("products", cup.id())).mainBarcode());
}

TEST_F(LabelDialogTest, ClosingWhileBusyPrintsNothingButKeepsWhatWasSaved)
{
    start();
    const Product cup = add({{"name", "Cup"}});
    LabelDialog *dialog = open({{cup, 1}});
    ASSERT_TRUE(dialog);
    dialog->setShown("showSku", true);
    server->inject("POST", "/products/:id", Fault::hold());
    bool finished = false;
    [](LabelDialog *d, bool *done) -> QCoro::Task<> {
        co_await d->print();
        *done = true;
    }(dialog, &finished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->heldCount() == 1; }, 10000));
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    server->releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished || !window->findChild<LabelDialog *>(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().showSku; }, 5000));
    TestUi::settle();
    EXPECT_TRUE(printing->log.isEmpty());
    EXPECT_TRUE(Product(*server->state().find("products", cup.id())).mainBarcode());
}

TEST_F(LabelDialogTest, PrintingAtOnceUsesTheStoredSettingsAndShowsAFailureInstead)
{
    start();
    const Product cup = add({{"name", "Cup"}, {"sell_price", 15}});
    QWidget *screen = app->router().currentPage();
    await(printStickersNow(screen, {{cup, 3}}));
    ASSERT_EQ(printing->log.size(), 1);
    EXPECT_TRUE(printing->log.first().startsWith("print Labels"));

    // Nothing to print: no job reaches the printer.
    await(printStickersNow(screen, {{cup, 0}}));
    EXPECT_EQ(printing->log.size(), 1);

    const Product mug = add({{"name", "Mug"}});
    server->inject("POST", "/products/:id", Fault::answer(FakeApi::Response::error(422, "Refused.")));
    await(printStickersNow(screen, {{mug, 1}}));
    EXPECT_EQ(printing->log.size(), 1);
    ASSERT_FALSE(Toaster::shown().isEmpty());
    EXPECT_EQ(Toaster::shown().last()->kind(), ToastKind::error);
}
