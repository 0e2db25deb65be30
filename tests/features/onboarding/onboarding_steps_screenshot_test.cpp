// The later set-up steps as a reviewer looks at them, each alone in a window, in English and
// Egyptian Arabic, at the smallest supported window and a large one; saved under
// build/screenshots/onboarding, each inspected as the screen inspection checks a screen.
#include "core/printing/print_settings.h"
#include "core/printing/printer_service.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/onboarding/ui/branches_step.h"
#include "features/onboarding/ui/catalog_step.h"
#include "features/onboarding/ui/printer_step.h"
#include "features/onboarding/ui/staff_step.h"
#include "support/fake_printers.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Each picture gets its own window and printer service, so a step starts afresh for every language
// and size. The database is shared between the rounds, which lets a test store settings once
// before it calls shoot().
class OnboardingStepScreenshots : public FinanceUiTest
{
protected:
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        // The default is a PDF printer and the receipt printer comes second, so the printer step
        // has a real choice to make. The fakes keep the pictures independent of the printers on
        // the machine that runs the tests.
        printing->list = {{QStringLiteral("Microsoft Print to PDF"), true}, {QStringLiteral("XP-80C"), false}};
        transports.spooler = std::make_shared<TestPrinters::FakeSpooler>();
        transports.bluetooth = std::make_shared<TestPrinters::FakeBluetooth>();
        transports.printing = printing;
    }

    // Takes four pictures: two languages at two sizes. build makes a new step each time, because
    // the last one went with its window, and ready tells when that step has loaded its data.
    void shoot(const char *name, const std::function<QWidget *()> &build, const std::function<bool(QWidget *)> &ready)
    {
        const struct
        {
            const char *language;
            QLocale locale;
        } languages[] = {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}};
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/onboarding");
        QDir().mkpath(dir);
        for (const auto &language : languages)
            for (const QSize size : {QSize(1024, 768), QSize(1440, 900)}) {
                // Replaced while no window is open, so no step still uses the old service, and
                // before build(), so the new step finds the new one.
                services->printer = std::make_unique<PrinterService>(*services->db, transports);
                show(language.locale, size);
                QWidget *step = build();
                // The layout gives the step a parent in the window, so window.reset() below
                // destroys it and nothing here deletes it.
                layout->addWidget(step);
                step->show();
                // A time-out is recorded but does not stop the round, so the picture still shows
                // what the step was stuck on.
                EXPECT_TRUE(QTest::qWaitFor([&] { return ready(step); }, 10000)) << name;
                TestUi::settle();
                // Moves the fixture's animations on before the picture; the settle after it
                // handles what that step set off.
                motion.advance(1000);
                TestUi::settle();
                // The step, language and width make the name, as in catalog_en_1024.png; without
                // its ending it also names the screen in the inspection.
                const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                         .arg(dir, QString::fromLatin1(name), QString::fromLatin1(language.language))
                                         .arg(size.width());
                ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
                known.expectClean(window.get(), QFileInfo(file).completeBaseName(), step);
                // The step is gone after this line, so its pointer must not be used again. The
                // settle lets pending deletions finish before the next service replaces this one.
                window.reset();
                TestUi::settle();
            }
    }

    // Shared with the transports, so the list filled in SetUp is the one the printer service
    // reads.
    std::shared_ptr<TestPrinters::FakePrinting> printing = std::make_shared<TestPrinters::FakePrinting>();
    PrinterService::Transports transports;
    ScreenInspection::KnownFindings known{ScreenInspection::receiptDesignerFindings()};
};

} // namespace

TEST_F(OnboardingStepScreenshots, ProductsPrinterBranchesAndStaff)
{
    // Has to be added before the first shoot(), since the inspection runs inside it. The pattern
    // is tied to this chip and its text, so other findings on the step are still reported.
    known.add(QStringLiteral("check a | *CatalogStep*ChoiceChip | \"Services\" | *"),
              QStringLiteral("demo data: the category \"Services\" shares its name with a catalogue text"));
    // The casts in the ready functions are right only because the build function beside each makes
    // exactly that type.
    shoot("catalog", [] { return new CatalogStep; },
          [](QWidget *step) { return !static_cast<CatalogStep *>(step)->isLoading(); });
    // Waits for the list of names to arrive, not for it to hold anything: an empty list would
    // count as ready too.
    shoot("printer", [] { return new PrinterStep; },
          [](QWidget *step) { return static_cast<PrinterStep *>(step)->printerNames().has_value(); });
    shoot("branches", [] { return new BranchesStep; },
          [](QWidget *step) { return static_cast<BranchesStep *>(step)->branches().has_value(); });
    // An empty list of roles is taken as still loading, so this step needs at least one role in
    // the demo data or it times out.
    shoot("staff", [] { return new StaffStep; },
          [](QWidget *step) { return !static_cast<StaffStep *>(step)->roles().isEmpty(); });
}

// The wizard run again on a device that prints through a network printer: the step shows that
// printer chosen, its address reading left to right in Arabic too.
TEST_F(OnboardingStepScreenshots, PrinterKeepingTheDevicesNetworkPrinter)
{
    // Stored before shoot(), whose rounds each make a new printer service over this database. Only
    // the mode and the address are given, so the printer has no name and the step has to show it
    // by its address.
    services->db->setMeta(PrintSettings::kMetaKey,
                          Json::parse(QByteArray(R"({"mode":"network","address":"192.168.1.50:9100"})")));
    shoot("printer_network", [] { return new PrinterStep; },
          [](QWidget *step) { return static_cast<PrinterStep *>(step)->printerNames().has_value(); });
}
