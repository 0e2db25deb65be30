// The employee form and the staff profile as a reviewer looks at them, in English and Egyptian
// Arabic, at the smallest supported window and a large one; saved under build/screenshots/staff,
// each inspected as the screen inspection checks a screen.
#include "core/utils/fmt.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/hr/ui/employee_form_page.h"
#include "features/staff/ui/person_profile_page.h"
#include "support/screen_inspection.h"

#include <QDir>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

// Pairs the short code used for file names, dates and the request language with the locale the
// window is shown in.
struct StaffShotLanguage
{
    const char *code;
    QLocale locale;
};

class StaffScreenshots : public FinanceUiTest
{
protected:
    // The date locale is global to the process and use() changes it, so the value found here is
    // kept and put back in TearDown; otherwise later tests would format dates in the last language
    // shown.
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        m_dateLocale = Fmt::dateLocale();
        QDir().mkpath(dir);
    }
    void TearDown() override
    {
        Fmt::setDateLocale(m_dateLocale);
        FinanceUiTest::TearDown();
    }

    QList<StaffShotLanguage> languages() const { return {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}}; }
    QList<QSize> sizes() const { return {QSize(1024, 768), QSize(1600, 1000)}; }

    // Sets dates, server language and window together, so that no picture mixes two languages. The
    // result, such as en_1024, ends the file name; the width is enough to tell the two sizes
    // apart.
    QString use(const StaffShotLanguage &language, QSize size)
    {
        Fmt::setDateLocale(QString::fromLatin1(language.code));
        services->api->setAcceptLanguage(QString::fromLatin1(language.code));
        show(language.locale, size);
        return QStringLiteral("%1_%2").arg(QString::fromLatin1(language.code)).arg(size.width());
    }

    // Animations are moved on and the events settled before the grab, so the picture shows a
    // screen at rest. The file is written before the inspection, so it is there to look at when
    // findings are reported.
    void save(const QString &name)
    {
        motion.advance(1000);
        TestUi::settle();
        QTest::qWait(300);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
        known.expectClean(window.get(), name);
    }

    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/staff");
    ScreenInspection::KnownFindings known;

private:
    QString m_dateLocale;
};

} // namespace

TEST_F(StaffScreenshots, TheEmployeeForm)
{
    struct Form
    {
        const char *name;
        EmployeeFormPage::Params params;
    };
    // Three forms in two languages and two sizes give twelve pictures, for example
    // form_new_en_1024.
    const std::vector<Form> forms{{"form_new", {.loginDefault = true}}, {"form_login", {.employeeId = 3}}, {"form_owner", {.employeeId = 1}}};
    for (const StaffShotLanguage &language : languages())
        for (const QSize size : sizes())
            for (const Form &form : forms) {
                const QString suffix = use(language, size);
                auto *page = new EmployeeFormPage(*services->api, *session, form.params);
                layout->addWidget(page);
                TestUi::settle();
                // A form for an existing employee is ready once its draft has an id. A new one has
                // no employee to wait for.
                if (form.params.employeeId) {
                    ASSERT_TRUE(QTest::qWaitFor([page] { return EmployeeForm::hasId(page->draft()); }, 8000));
                }
                // The roles are waited for when the form can offer a sign-in, or the picture might
                // show the role choice still empty.
                if (page->canLogin()) {
                    ASSERT_TRUE(QTest::qWaitFor([page] { return !page->roles().isEmpty(); }, 8000));
                }
                save(QString::fromLatin1(form.name) + u'_' + suffix);
            }
}

TEST_F(StaffScreenshots, TheProfileAndItsTabs)
{
    for (const StaffShotLanguage &language : languages())
        for (const QSize size : sizes()) {
            const QString suffix = use(language, size);
            auto *page = new PersonProfilePage(*services->api, 3);
            layout->addWidget(page);
            TestUi::settle();
            ASSERT_TRUE(QTest::qWaitFor([page] { return page->state().loaded; }, 8000));
            TestUi::settle();
            save(QStringLiteral("profile_overview_") + suffix);
            auto *tabs = page->findChild<DeskTabsPage *>();
            ASSERT_NE(tabs, nullptr);
            // Starts at 1 because the first tab was already saved as the overview. The fixed wait
            // gives each tab's content time to load before the grab.
            for (int i = 1; i < tabs->tabBar()->count(); ++i) {
                tabs->tabBar()->setCurrentIndex(i);
                TestUi::settle();
                QTest::qWait(800);
                save(QStringLiteral("profile_tab%1_").arg(i) + suffix);
            }
        }
}
