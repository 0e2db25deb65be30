// The store settings screens as a reviewer looks at them, in English and Egyptian Arabic, at
// the smallest supported window and a large one; saved under build/screenshots/settings, each
// inspected as the screen inspection checks a screen.
#include "features/finance/ui/finance_fixture.h"
#include "features/settings/ui/store/branch_form.h"
#include "features/settings/ui/store/branches_page.h"
#include "features/settings/ui/store/payment_methods_editor.h"
#include "features/settings/ui/store/payment_methods_page.h"
#include "features/settings/ui/store/store_profile_page.h"
#include "support/fake_clock.h"
#include "support/fake_file_selector.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Every picture gets a fresh window: shoot() builds it, fills it, saves it and destroys it before
// the next, so nothing opened for one picture shows up in another.
class StoreScreenshots : public FinanceUiTest
{
protected:
    using Open = std::function<void(QWidget *page)>;

    // Takes one picture per language and size, so the default sizes give 2 x 2 = 4. `build` must
    // return a new page on every call, because each page dies with its window. `open` runs once
    // the page has settled, to bring up a dialog or wait for data.
    void shoot(const char *name, const std::function<QWidget *()> &build, const Open &open = {},
               QList<QSize> sizes = {{1024, 768}, {1440, 900}})
    {
        const struct
        {
            const char *language;
            QLocale locale;
        } languages[] = {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}};
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/settings");
        QDir().mkpath(dir);
        for (const auto &language : languages)
            for (const QSize &size : sizes) {
                show(language.locale, size);
                QWidget *page = build();
                layout->addWidget(page);
                page->show();
                TestUi::settle();
                // Real time, unlike the motion clock moved below: it leaves room for work that
                // runs on the event loop before the page is touched.
                QTest::qWait(300);
                TestUi::settle();
                if (open)
                    open(page);
                // Moved after `open`, so that a dialog it has just raised is past its opening
                // motion in the picture.
                motion.advance(1000);
                TestUi::settle();
                // The height isn't in the name (store_profile_en_1024.png), so two sizes of equal
                // width in one call would overwrite each other.
                const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                         .arg(dir, QString::fromLatin1(name), QString::fromLatin1(language.language))
                                         .arg(size.width());
                // A failed save leaves shoot() only; the test goes on with the next screen.
                ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
                known.expectClean(window.get(), QFileInfo(file).completeBaseName(), page);
                window.reset();
                TestUi::settle();
            }
    }

    // Dialogs left open for the picture; they close with their window.
    std::vector<QCoro::Task<std::optional<QString>>> icons;
    std::vector<QCoro::Task<std::optional<json::object>>> dialogs;
    ScreenInspection::KnownFindings known;
};

TEST_F(StoreScreenshots, ProfileMethodsAndBranches)
{
    auto files = std::make_shared<FakeFileSelector>();
    shoot("store_profile", [&] { return new StoreProfilePage(*services->api, *session, files); });
    shoot("payment_methods", [&] { return new PaymentMethodsPage(*services->api, *session, "en", std::make_shared<FakeClock>()); },
          {}, {{1024, 768}, {1600, 1000}});
    shoot("payment_methods_narrow",
          [&] { return new PaymentMethodsPage(*services->api, *session, "en", std::make_shared<FakeClock>()); }, {},
          {{540, 900}});
    shoot("icon_picker", [&] { return new PaymentMethodsPage(*services->api, *session, "en", std::make_shared<FakeClock>()); },
          [&](QWidget *page) {
              // The cast holds because `build` just above returns this very type.
              auto *editor = static_cast<PaymentMethodsPage *>(page)->editor();
              editor->addMethod();
              icons.push_back(pickPaymentIcon(page, QStringLiteral("qr")));
          });
    shoot("branches", [&] { return new BranchesPage(*services->api, *session); },
          [&](QWidget *page) {
              // An expectation rather than an assertion, so the picture is still taken if the
              // branches are late.
              EXPECT_TRUE(QTest::qWaitFor([page] { return static_cast<BranchesPage *>(page)->branches().has_value(); }, 5000));
          });
    shoot("branch_dialog", [&] { return new BranchesPage(*services->api, *session); },
          [&](QWidget *page) {
              auto *branches = static_cast<BranchesPage *>(page);
              // branches() holds no value until the service has answered, and the form below edits
              // the second branch, so the wait must come first.
              EXPECT_TRUE(QTest::qWaitFor([branches] { return branches->branches().has_value(); }, 5000));
              dialogs.push_back(showBranchForm(page, *services->api, *session, branches->branches()->at(1)));
          });
}

} // namespace
