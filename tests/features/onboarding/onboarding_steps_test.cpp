// The later set-up steps in a window of the application's screen tree, signed in as the demo
// owner against the fake service, each hosted alone with a counting "next".
#include "core/platform/printing.h"
#include "core/printing/print_settings.h"
#include "core/printing/printer_service.h"
#include "core/widgets/layers.h"
#include "core/widgets/error_state.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/status_chip.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/onboarding/ui/branches_step.h"
#include "features/onboarding/ui/catalog_step.h"
#include "features/onboarding/ui/printer_step.h"
#include "features/onboarding/ui/staff_step.h"
#include "support/fake_printers.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Each test opens a step with open(), works it through its named buttons and then reads three
// traces: the requests the fake service got, the toasts on show and the print settings in the
// local database. The counter nexts tells whether the step asked to move on.
class OnboardingStepsTest : public FinanceUiTest
{
protected:
    // The base set-up comes first because it makes the services and database used below. The
    // spooler, Bluetooth and system printing are fakes; only the network transport is the
    // platform's own, and these tests send no print through it.
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        transports.spooler = std::make_shared<TestPrinters::FakeSpooler>();
        transports.bluetooth = std::make_shared<TestPrinters::FakeBluetooth>();
        transports.printing = printing;
        transports.network = PrinterService::platformTransports().network;
        // Built once the four transports are filled in. Tests that write print settings build the
        // service again from the same transports.
        services->printer = std::make_unique<PrinterService>(*services->db, transports);
    }

    // Hosts a new step in the window and returns it once ready(step) holds, waiting up to ten
    // seconds for its load. The layout gives the step to the window's widget, so a test deletes it
    // by hand only when it opens another. A timeout is an EXPECT and not an ASSERT, as an ASSERT
    // cannot be used in a function that returns a value.
    template<typename Step>
    Step *open(const std::function<bool(Step *)> &ready)
    {
        auto *step = new Step;
        // A coroutine that ends as soon as the call is counted, so nexts grows by one for each
        // time the step moves on.
        step->onNext = [this]() -> QCoro::Task<> {
            ++nexts;
            co_return;
        };
        layout->addWidget(step);
        step->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ready(step); }, 10000));
        TestUi::settle();
        return step;
    }

    // Finds a descendant by object name, or gives null when there is none; tests use the null to
    // show that a button is absent. Without a type it looks for any kind of button.
    template<typename T = QAbstractButton>
    static T *named(QWidget *root, const QString &name)
    {
        return root->findChild<T *>(name);
    }

    // Names in the order they were posted. A post that the service refused is listed too, so a
    // retried name appears twice.
    QStringList postedNames() const
    {
        QStringList names;
        for (const json::object &body : posted(QStringLiteral("/categories")))
            names << Json::text(body, "name");
        return names;
    }

    // Toasts of one kind that are still up; a card already on its way out is left out, so an old
    // message does not pass for a new one.
    QStringList liveToasts(ToastKind kind) const
    {
        QStringList out;
        for (ToastCard *card : Toaster::shown())
            if (!card->isLeaving() && card->kind() == kind)
                out << card->message();
        return out;
    }

    // Reads the database directly, not the printer service, so it shows what was really stored.
    // With nothing stored it gives an empty object, which lets a before and after comparison work
    // on a fresh device.
    json::object storedPrint() const
    {
        return services->db->getMeta<json::object>(PrintSettings::kMetaKey).value_or(json::object{});
    }

    // The test framework makes a new fixture for each test, so this starts at zero; within a test
    // that opens several steps it keeps adding up.
    int nexts = 0;
    // Shared with the printer service, so a test can change the printer list or read the print log
    // after the service was built.
    std::shared_ptr<TestPrinters::FakePrinting> printing = std::make_shared<TestPrinters::FakePrinting>();
    PrinterService::Transports transports;
};

bool catalogLoaded(CatalogStep *step)
{
    return !step->isLoading();
}

} // namespace

TEST_F(OnboardingStepsTest, CatalogOffersNewNamesAndCreatesTheChosenOnes)
{
    CatalogStep *step = open<CatalogStep>(catalogLoaded);
    // The retail list of the fake service: one name the store has, one name twice.
    const QStringList offered{QStringLiteral("منتجات ورقية"), QStringLiteral("أدوات منزلية"), QStringLiteral("هدايا"),
                              QStringLiteral("أدوات منزلية")};
    EXPECT_EQ(step->suggestions(), offered);
    // Four suggestions but three different names, all chosen at the start.
    EXPECT_EQ(step->chosen().size(), 3);
    ASSERT_TRUE(named(step, "catalogSuggestion:2"));
    // Turning off the third name leaves two to create.
    named(step, "catalogSuggestion:2")->click();
    EXPECT_FALSE(named<ChoiceChip>(step, "catalogSuggestion:2")->isSelected());

    press(named<AsyncButton>(step, "catalogNext"));
    // The name offered twice is one category.
    EXPECT_EQ(postedNames(), (QStringList{offered[0], offered[1]}));
    // The count follows the names and not the rows: four offered, three different, one turned off,
    // two made.
    EXPECT_EQ(liveToasts(ToastKind::success), QStringList{QStringLiteral("2 categories created")});
    EXPECT_EQ(nexts, 1);
}

TEST_F(OnboardingStepsTest, CatalogWithNothingChosenOnlySyncs)
{
    CatalogStep *step = open<CatalogStep>(catalogLoaded);
    // The suggestion at index 3 repeats the name at index 1, so turning off 0, 1 and 2 leaves
    // nothing chosen.
    for (int i = 0; i < 3; ++i)
        named(step, QStringLiteral("catalogSuggestion:%1").arg(i))->click();
    EXPECT_TRUE(step->chosen().isEmpty());
    // Forgets the requests of the step's own load, so a sync found below can only come after this
    // point.
    server->clearRequests();
    press(named<AsyncButton>(step, "catalogNext"));
    EXPECT_TRUE(postedNames().isEmpty());
    EXPECT_TRUE(liveToasts(ToastKind::success).isEmpty());
    // True once one request's target contains /sync/; the number and order of the sync requests do
    // not matter.
    bool synced = false;
    for (const FakeApi::Request &request : server->requests())
        synced = synced || request.target.contains(QStringLiteral("/sync/"));
    EXPECT_TRUE(synced);
    EXPECT_EQ(nexts, 1);
}

TEST_F(OnboardingStepsTest, CatalogNextAfterAFailedCreateMakesEachNameOnce)
{
    CatalogStep *step = open<CatalogStep>(catalogLoaded);
    // Leaves the names at index 0 and 2, one post each.
    named(step, "catalogSuggestion:1")->click(); // the repeated name out
    // The fault lets one post through, fails the next and is then used up: the first name is
    // created, the second gets the 500, and a later press meets a working service.
    server->inject(QStringLiteral("POST"), QStringLiteral("/categories"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Down"))).after(1).times(1));
    press(named<AsyncButton>(step, "catalogNext"));
    EXPECT_EQ(nexts, 0);
    EXPECT_FALSE(liveToasts(ToastKind::error).isEmpty());
    // Stops here if the list is empty, since last() needs an element. The name created before the
    // failure must already be in the step's list, which is how the next press can leave it out.
    ASSERT_FALSE(step->categories().isEmpty());
    EXPECT_EQ(Json::text(step->categories().last(), "name"), QStringLiteral("منتجات ورقية"));

    press(named<AsyncButton>(step, "catalogNext"));
    // One post for the first name, then two for the second: the refused one and its retry. A
    // second post of the first name would mean the step forgot what it had made.
    EXPECT_EQ(postedNames(), (QStringList{QStringLiteral("منتجات ورقية"), QStringLiteral("هدايا"), QStringLiteral("هدايا")}));
    // The count covers both presses, one category from each.
    EXPECT_EQ(liveToasts(ToastKind::success), QStringList{QStringLiteral("2 categories created")});
    EXPECT_EQ(nexts, 1);
}

TEST_F(OnboardingStepsTest, PrinterPickedFromTheSystemList)
{
    // One machine's printers and what the step should make of them. The flag beside a printer's
    // name marks the system's default; a name of nullopt means the step picks no printer.
    struct Case
    {
        const char *what;
        QList<SystemPrinter> printers;
        std::optional<QString> name;
        PaperSize paper;
        bool warning;
    };
    // A receipt-like name beats the default: "Office XP-80C" wins although the PDF printer is the
    // default. The paper follows the name, so "POS-58" gives mm58 while "Canon", taken only as the
    // default, gets mm80. With no printers the paper is still mm80 and the warning shows.
    const Case cases[] = {
        {"capital XP- beats the PDF default",
         {{QStringLiteral("Microsoft Print to PDF"), true}, {QStringLiteral("Office XP-80C"), false}},
         QStringLiteral("Office XP-80C"), PaperSize::mm80, false},
        {"POS 58 gives the narrow roll",
         {{QStringLiteral("HP LaserJet"), true}, {QStringLiteral("POS-58"), false}}, QStringLiteral("POS-58"),
         PaperSize::mm58, false},
        {"the default otherwise", {{QStringLiteral("Brother"), false}, {QStringLiteral("Canon"), true}},
         QStringLiteral("Canon"), PaperSize::mm80, false},
        {"no printers", {}, std::nullopt, PaperSize::mm80, true},
    };
    for (const Case &c : cases) {
        // Set before the step opens, because the step loads the list when it starts.
        printing->list = c.printers;
        // The names are an optional, so "not loaded yet" and "loaded, none found" differ; the last
        // case needs the second to count as ready.
        PrinterStep *step = open<PrinterStep>([](PrinterStep *s) { return s->printerNames().has_value(); });
        EXPECT_EQ(step->printerName(), c.name) << c.what;
        EXPECT_EQ(step->paper(), c.paper) << c.what;
        EXPECT_EQ(named<QLabel>(step, "printerNoneWarning")->isVisible(), c.warning) << c.what;
        // One entry more than the printers, for printing without a named one: two printers give
        // three entries, none gives one.
        EXPECT_EQ(named<AppDropdown>(step, "printerChoice")->items().size(), c.printers.size() + 1) << c.what;
        // Frees the window for the next case; otherwise the old step would stay beside the new one
        // and keep its widgets of the same names.
        delete step;
        TestUi::settle();
    }
}

// The wizard run again on a device that prints through a network printer: "Next" leaves the
// printer and every other choice of the printing page as they were.
TEST_F(OnboardingStepsTest, PrinterNextKeepsTheDevicesPrinterAndChoicesAndStoresTheDesign)
{
    // The values differ from what the step would pick by itself, such as three copies and a 6 mm
    // left margin, so a save that wrote defaults over them would show.
    const QByteArray device = R"({"mode":"network","paper":"mm80","printer_name":null,"address":"192.168.1.50:9100",
        "auto_print":false,"copies":3,"cash_drawer":true,"drawer_pin":1,"content_mm":70,"left_mm":6})";
    services->db->setMeta(PrintSettings::kMetaKey, Json::parse(device));
    // A new service over the changed database, so nothing held by the one from SetUp can stand in
    // for the settings just written.
    services->printer = std::make_unique<PrinterService>(*services->db, transports);
    const json::object before = storedPrint();
    printing->list = {{QStringLiteral("Microsoft Print to PDF"), true}, {QStringLiteral("XP-80C"), false}};
    PrinterStep *step = open<PrinterStep>([](PrinterStep *s) { return s->printerNames().has_value(); });
    EXPECT_TRUE(step->keepsOwnPrinter());
    const auto *choice = named<AppDropdown>(step, "printerChoice");
    // The entry without a printer, the device's own network printer and the two listed ones make
    // four. The check must stop the test, as entries are read by index next.
    ASSERT_EQ(choice->items().size(), 4);
    EXPECT_EQ(choice->value(), choice->items()[1].value) << "the network printer, after \"this device\"";
    EXPECT_TRUE(choice->items()[1].text.contains(QStringLiteral("192.168.1.50:9100")));

    press(named<AsyncButton>(step, "printerNext"));
    EXPECT_EQ(nexts, 1);
    // Compares the whole settings as text, so a change to a single key fails, even one the step
    // does not show.
    EXPECT_EQ(Json::write(storedPrint()), Json::write(before));
    // The receipt design belongs to the store, so it goes to the service in one request, while the
    // printer settings stay in the local database.
    const QList<FakeApi::Request> saves = server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_TRUE(saves[0].body.contains("receipt_template"));
    EXPECT_TRUE(saves[0].body.contains("receipt_blocks"));
}

// Where the step starts on a device set up before, and what "Next" stores from there: the
// device's own printer and paper unless the owner picks another entry; a printer that Windows
// no longer lists gives way to the step's own pick.
TEST_F(OnboardingStepsTest, PrinterStepStartsFromTheDevicesSettings)
{
    // The device's stored settings and what must be stored after "Next". A name or address of
    // nullopt means the stored settings hold no such text.
    struct Case
    {
        const char *what;
        const char *device;
        QList<SystemPrinter> printers;
        // The value of an entry, not its place in the list: 0 is "no printer" and 1 is Office, the
        // first listed one, even where the device's network printer stands second in the dropdown.
        std::optional<qint64> picked; // an entry the owner picks; none leaves the step's start
        const char *mode;
        std::optional<QString> name;
        std::optional<QString> address;
        const char *paper;
    };
    const QList<SystemPrinter> office{{QStringLiteral("Office"), true}, {QStringLiteral("POS-58"), false}};
    // With the same two printers, what is stored decides. A listed USB "POS-58" keeps mm80, while
    // the lost "Gone" leads to the step's own pick: POS-58, mode system, and mm58 from its name.
    // Picking an entry changes mode and name but leaves the old address in place, as the last two
    // cases expect. Settings without a paper end as mm80.
    const Case cases[] = {
        {"a network printer stays, its paper too", R"({"mode":"network","address":"10.0.0.7:9100","paper":"a4"})",
         office, std::nullopt, "network", std::nullopt, QStringLiteral("10.0.0.7:9100"), "a4"},
        {"a Bluetooth printer stays", R"({"mode":"bluetooth","address":"66:22:B1:04:3C:9E"})", office, std::nullopt,
         "bluetooth", std::nullopt, QStringLiteral("66:22:B1:04:3C:9E"), "mm80"},
        {"a USB printer that Windows lists stays", R"({"mode":"usb","printer_name":"POS-58","paper":"mm80"})", office,
         std::nullopt, "usb", QStringLiteral("POS-58"), std::nullopt, "mm80"},
        {"a USB printer that Windows lost gives way", R"({"mode":"usb","printer_name":"Gone","paper":"mm80"})", office,
         std::nullopt, "system", QStringLiteral("POS-58"), std::nullopt, "mm58"},
        {"a printer of the system stays over the receipt-like pick", R"({"mode":"system","printer_name":"Office"})",
         office, std::nullopt, "system", QStringLiteral("Office"), std::nullopt, "mm80"},
        {"a printer of the system picked in place of the network one",
         R"({"mode":"network","address":"10.0.0.7:9100","copies":2})", office, 1, "system", QStringLiteral("Office"),
         QStringLiteral("10.0.0.7:9100"), "mm80"},
        {"no printer picked in place of the Bluetooth one", R"({"mode":"bluetooth","address":"66:22:B1:04:3C:9E"})",
         office, 0, "system", std::nullopt, QStringLiteral("66:22:B1:04:3C:9E"), "mm80"},
    };
    // The order counts: settings first, then a service that reads them, then the printer list, and
    // the step last, as it starts from all three.
    for (const Case &c : cases) {
        services->db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(c.device)));
        services->printer = std::make_unique<PrinterService>(*services->db, transports);
        printing->list = c.printers;
        PrinterStep *step = open<PrinterStep>([](PrinterStep *s) { return s->printerNames().has_value(); });
        // Without a pick, "Next" is pressed on the step as it opened, so the stored result shows
        // its starting choice.
        if (c.picked)
            pick(named<AppDropdown>(step, "printerChoice"), c.picked);
        press(named<AsyncButton>(step, "printerNext"));
        const json::object stored = storedPrint();
        EXPECT_EQ(Json::text(stored, "mode"), QString::fromLatin1(c.mode)) << c.what;
        EXPECT_EQ(Json::textOpt(stored, "printer_name"), c.name) << c.what;
        EXPECT_EQ(Json::textOpt(stored, "address"), c.address) << c.what;
        EXPECT_EQ(Json::text(stored, "paper"), QString::fromLatin1(c.paper)) << c.what;
        delete step;
        TestUi::settle();
    }
}

// A step closed while "Next" reads the device's settings (their listeners run meanwhile) stores
// nothing: what it chose went with it.
TEST_F(OnboardingStepsTest, PrinterStepClosedWhileSavingStoresNothing)
{
    printing->list = {{QStringLiteral("Office"), true}};
    PrinterStep *step = open<PrinterStep>([](PrinterStep *s) { return s->printerNames().has_value(); });
    ASSERT_EQ(step->printerName(), QStringLiteral("Office"));
    // Taken before "Next", as the yardstick for "nothing was stored".
    const json::object before = storedPrint();
    PrinterService::SettingsHolder &notifier = services->printer->settingsNotifier();
    // Empties the holder so that reading the settings during "Next" has to fill it again, and the
    // change that follows gives the test a moment in the middle of the save.
    notifier.set(nullptr);
    // Closes the step as soon as the holder has a value again. The step is also the connection's
    // context, so the connection ends with it. Marking it closed keeps the object alive, so the
    // save goes on to its own check for a closed step.
    QObject::connect(&notifier, &ObservableBase::changed, step, [step, &notifier] {
        if (notifier.value())
            Layers::markClosed(step);
    });

    press(named<AsyncButton>(step, "printerNext"));
    // Neither half of the save may happen: the local settings are unchanged, no design was posted,
    // and the step did not move on.
    EXPECT_EQ(Json::write(storedPrint()), Json::write(before));
    EXPECT_TRUE(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).isEmpty());
    EXPECT_EQ(nexts, 0);
}

TEST_F(OnboardingStepsTest, PrinterWithoutPrintersStoresSystemModeWithoutAName)
{
    // A USB printer is stored while the fake system lists none, so both the old mode and the old
    // name have to go.
    services->db->setMeta(PrintSettings::kMetaKey, Json::parse(QByteArray(R"({"mode":"usb","printer_name":"Gone"})")));
    services->printer = std::make_unique<PrinterService>(*services->db, transports);
    PrinterStep *step = open<PrinterStep>([](PrinterStep *s) { return s->printerNames().has_value(); });
    // The stored printer is no longer on this machine; the step shows its own choice.
    EXPECT_EQ(step->printerName(), std::nullopt);
    press(named<AsyncButton>(step, "printerNext"));
    const json::object stored = storedPrint();
    EXPECT_EQ(Json::text(stored, "mode"), QStringLiteral("system"));
    // Empty for a name that is missing or null; either way "Gone" is no longer there.
    EXPECT_TRUE(Json::text(stored, "printer_name").isEmpty());
    EXPECT_EQ(nexts, 1);
}

TEST_F(OnboardingStepsTest, TestPrintSavesPrintsAndTellsAFailedSave)
{
    printing->list = {{QStringLiteral("Office"), true}};
    PrinterStep *step = open<PrinterStep>([](PrinterStep *s) { return s->printerNames().has_value(); });

    // Only the first save fails; the second click meets a working service.
    server->inject(QStringLiteral("POST"), QStringLiteral("/settings"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Down"))).times(1));
    named(step, "printerTest")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !liveToasts(ToastKind::error).isEmpty(); }, 5000));
    // Printing waits for the save to succeed, so a refused save leaves the print log empty.
    EXPECT_TRUE(printing->log.isEmpty());
    // The device's part was stored before the store's failed.
    EXPECT_EQ(Json::text(storedPrint(), "printer_name"), QStringLiteral("Office"));

    named(step, "printerTest")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !printing->log.isEmpty(); }, 10000));
    EXPECT_TRUE(printing->log.first().startsWith(QStringLiteral("print Office"))) << printing->log.first().toStdString();
    // A test print saves like "Next" but stays on the step.
    EXPECT_EQ(nexts, 0);
}

TEST_F(OnboardingStepsTest, BranchRowsMainFlagAndLines)
{
    // The main flag comes as true, as 1 and as the text "1", and the balance as text, as a
    // negative number and not at all, to pin down how each form is read.
    json::array rows{
        json::object{{"id", 1}, {"name", "Main"}, {"is_main", true}, {"address", "Tahrir"}, {"cash_balance", "1500"}},
        json::object{{"id", 2}, {"name", "Mall"}, {"is_main", 1}, {"phone", "0100"}, {"cash_balance", -250}},
        json::object{{"id", 3}, {"name", "Kiosk"}, {"is_main", "1"}},
    };
    // Answers only the first load with these rows, in place of the fake service's own branches.
    server->inject(QStringLiteral("GET"), QStringLiteral("/branches"), FakeApi::Fault::answer(FakeApi::Response::ok(rows)).times(1));
    BranchesStep *step = open<BranchesStep>([](BranchesStep *s) { return s->branches().has_value(); });
    EXPECT_TRUE(named(step, "branchEdit:1"));
    // Only a real true makes a main branch, which cannot be deleted; 1 and "1" leave the delete
    // button in place.
    EXPECT_FALSE(named(step, "branchDelete:1"));
    EXPECT_TRUE(named(step, "branchDelete:2"));
    EXPECT_TRUE(named(step, "branchDelete:3"));
    QStringList lines;
    for (QLabel *line : step->findChildren<QLabel *>(QStringLiteral("branchLine")))
        lines << line->text();
    const QString dot = QStringLiteral("  \u2022  ");
    // A row joins the parts it has, so the third, without address or phone, has no dot. The
    // balance "1500" gets its thousands separator, a missing one reads 0, and a negative one
    // carries a left-to-right mark that keeps the minus before the digits in Arabic text.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Tahrir") + dot + QStringLiteral("Cash box: 1,500"),
                                  QStringLiteral("0100") + dot + QStringLiteral("Cash box: \u200E-250"),
                                  QStringLiteral("Cash box: 0")}));

    // From here on a request could only come from "Next", which has nothing to save on this step.
    server->clearRequests();
    press(named<AsyncButton>(step, "branchesNext"));
    EXPECT_EQ(nexts, 1);
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(OnboardingStepsTest, BranchDeleteAsksAndReloadsAFailedLoadOffersRetry)
{
    // Made through the API before the step opens, so the branch is new and has no documents that
    // could stop its deletion.
    const json::object made = TestSupport::await(
        services->api->post(QStringLiteral("/branches"), json::value(json::object{{"name", "Kiosk"}})));
    const qint64 kiosk = Json::integer(*Json::objectAt(made, "data"), "id");
    // Fails one load only, so the step opens in its error state and the retry succeeds.
    server->inject(QStringLiteral("GET"), QStringLiteral("/branches"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Down"))).times(1));
    BranchesStep *step = open<BranchesStep>([](BranchesStep *s) { return s->hasError(); });
    ErrorState *error = step->findChild<ErrorState *>();
    ASSERT_TRUE(error);
    // The retry button has no name to look for; the loop keeps the last button found in the error
    // state.
    QAbstractButton *retry = nullptr;
    for (QAbstractButton *button : error->findChildren<QAbstractButton *>())
        retry = button;
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step->branches().has_value() && !step->hasError(); }, 5000));
    TestUi::settle();

    // A branch without documents yet: cancelling sends nothing, confirming deletes it and reloads.
    ASSERT_TRUE(named(step, QStringLiteral("branchDelete:%1").arg(kiosk)));
    const QList<qint64> deletable{kiosk};
    const QString name = QStringLiteral("branchDelete:%1").arg(deletable.first());
    // Counted after the retry, so the list holds the new branch; a deletion must make it exactly
    // one shorter.
    const qsizetype before = step->branches()->size();
    // Both answers go to the same button. The requests are cleared in each round, so the single
    // DELETE counted at the end belongs to the confirmed one.
    for (const char *answer : {"cancel", "confirm"}) {
        server->clearRequests();
        named(step, name)->click();
        OverlayRoute *route = top();
        ASSERT_TRUE(route);
        QTest::mouseClick(route->findChild<QPushButton *>(answer), Qt::LeftButton);
        TestUi::settle();
        if (QLatin1String(answer) == QLatin1String("cancel")) {
            // Lets the cancelled question finish closing; otherwise top() could still find it in
            // the next round.
            motion.advance(400);
            TestUi::settle();
            EXPECT_TRUE(server->requestsTo(QStringLiteral("DELETE"), QStringLiteral("/branches/%1").arg(deletable.first())).isEmpty());
        }
    }
    // The list may be unset while it reloads, so its presence is checked before its size.
    EXPECT_TRUE(QTest::qWaitFor([&] { return step->branches() && step->branches()->size() == before - 1; }, 5000));
    EXPECT_EQ(server->requestsTo(QStringLiteral("DELETE"), QStringLiteral("/branches/%1").arg(deletable.first())).size(), 1);
}

TEST_F(OnboardingStepsTest, StaffShowsTheOwnerAndTheRolesOtherThanTheOwners)
{
    // Ready once there are roles; the checks below would pass without testing a thing on an empty
    // list.
    StaffStep *step = open<StaffStep>([](StaffStep *s) { return !s->roles().isEmpty(); });
    for (const json::object &role : step->roles())
        EXPECT_FALSE(Json::flag(role, "is_owner")) << Json::text(role, "name").toStdString();
    // One chip per role, so the owner's role is missing from the screen as well as from the list.
    EXPECT_EQ(step->findChildren<ChoiceChip *>(QStringLiteral("staffRoleChip")).size(), step->roles().size());
    QStringList names;
    for (QLabel *label : step->findChildren<QLabel *>(QStringLiteral("staffName")))
        names << label->text();
    // An exact list: the signed-in owner is the only person shown.
    EXPECT_EQ(names, QStringList{session->session()->userName()});
    EXPECT_TRUE(step->findChild<StatusChip *>());
    press(named<AsyncButton>(step, "staffStart"));
    EXPECT_EQ(nexts, 1);
}
