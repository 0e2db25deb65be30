// The payroll tab and its dialogs as a reviewer looks at them, in English and Egyptian Arabic,
// at the smallest supported window and a large one; saved under build/screenshots/hr, each
// inspected as the screen inspection checks a screen.
#include "core/errors/uncaught.h"
#include "core/utils/fmt.h"
#include "core/widgets/lists/api_paged_list.h"
#include "features/finance/ui/finance_fixture.h"
#include "features/hr/payroll/texts.h"
#include "features/hr/ui/mass_adjust_dialog.h"
#include "features/hr/ui/pay_dialogs.h"
#include "features/hr/ui/payroll_tab.h"
#include "support/fake_clock.h"
#include "support/screen_inspection.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// SetUp builds the payroll data through the API itself, so the pictures show months the fake
// server has worked out: November fully paid, December part paid and part draft.
class PayrollScreenshots : public FinanceUiTest
{
protected:
    void SetUp() override
    {
        FinanceUiTest::SetUp();
        m_dateLocale = Fmt::dateLocale();
        QDir().mkpath(dir);
        // Mid-December makes December the current month and November a past one, which the dialogs
        // below rely on.
        clock->setNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        m_realClock = services->clock;
        services->clock = clock;
        // A month with paid and draft rows, and a month with nothing left to pay.
        post("/payrolls/generate", {{"period", "2026-12"}});
        post("/payrolls/generate", {{"period", "2026-11"}});
        // The bonus comes after December was first generated, so December is generated once more
        // below to take it into the draft.
        post("/employees/3/adjustments", {{"type", "bonus"}, {"amount", 300}, {"date", "2026-12-05"}});
        post("/payrolls/generate", {{"period", "2026-12"}});
        post("/payrolls/pay-all", {{"period", "2026-11"}, {"account_id", 1}});
        // Pays December for employees 1 and 2 alone; the others stay drafts, so the tab shows both
        // kinds of row.
        for (const json::value &row : server->state().rows("payrolls"))
            if (Json::text(row.as_object(), "period") == u"2026-12" && Json::integer(row.as_object(), "employee_id") <= 2)
                post(QStringLiteral("/payrolls/%1/pay").arg(Json::integer(row.as_object(), "id")), {{"account_id", 1}});
    }
    void TearDown() override
    {
        Fmt::setDateLocale(m_dateLocale);
        FinanceUiTest::TearDown();
    }

    // Waits for the answer before returning, which keeps the steps of SetUp in order: a month must
    // be generated before it can be paid.
    void post(const QString &path, json::object body)
    {
        TestSupport::await(services->api->post(path, json::value(std::move(body))));
    }

    // Motion is moved on and events are handled before the grab, so the picture shows a settled
    // screen. A failed write leaves this helper but not the test.
    void save(const QString &name)
    {
        motion.advance(1000);
        TestUi::settle();
        QTest::qWait(300);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
        ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
        known.expectClean(window.get(), name);
    }

    // Does no harm when nothing is open. Motion is moved on after the dismissal so that the
    // closing sheet is out of the way before the next one is looked up.
    void closeTop()
    {
        if (OverlayRoute *route = top())
            route->dismiss();
        motion.advance(1000);
        TestUi::settle();
    }

    const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/hr");
    ScreenInspection::KnownFindings known{
        {QStringLiteral("check a | *MassAdjustDialog*QLabel#massJob | \"Cashier\" | *"), QStringLiteral("demo data: the role \"Cashier\" shares its name with a catalogue text")}};
    // Shared with services->clock, while each tab gets a bare pointer; the fixture's own share
    // keeps the clock alive for as long as a tab may read it.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<Clock> m_realClock;

private:
    QString m_dateLocale;
};

} // namespace

TEST_F(PayrollScreenshots, TheTabAndItsDialogs)
{
    const std::pair<const char *, QLocale> languages[] = {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}};
    // Four rounds of five pictures, 20 files, such as payroll_tab_ar_1600.png. The tab is made
    // anew each round, after the language and size are set.
    for (const auto &[code, locale] : languages) {
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            Fmt::setDateLocale(QString::fromLatin1(code));
            services->api->setAcceptLanguage(QString::fromLatin1(code));
            show(locale, size);
            const QString suffix = QStringLiteral("%1_%2").arg(QString::fromLatin1(code)).arg(size.width());
            auto *tab = new PayrollTab(*services->api, clock.get());
            layout->addWidget(tab);
            TestUi::settle();
            // list() may still be null just after opening, so it is tested before its state is
            // read; a page that is present but loading again does not count either.
            ASSERT_TRUE(QTest::qWaitFor([tab] {
                return tab->list() && tab->list()->cubit()->state().page.has_value() && !tab->list()->cubit()->state().loading;
            }, 8000));
            save(QStringLiteral("payroll_tab_") + suffix);

            // The texts come from the tab's own language, so the currency and the name in the
            // dialog match the screen behind it.
            const HrPayrollTexts texts(l10nOf(tab));
            // Detached because the call ends when its dialog is closed; waiting for it here would
            // block the picture. 1 November lies before the clock's December, which gives the
            // past-month form of the dialog.
            Uncaught::detach(showPayDialog(tab, QDate(2026, 11, 1), Fmt::money(8400, texts.egp()),
                                           texts.payName(QStringLiteral("منى المديرة"))));
            ASSERT_TRUE(sheet<PayDialog>());
            save(QStringLiteral("payroll_pay_past_") + suffix);
            closeTop();

            Uncaught::detach(tab->state()->payAll(tab));
            auto *payAll = sheet<PayAllDialog>();
            ASSERT_TRUE(payAll);
            // The totals are read from the server after the dialog opens, so the picture waits for
            // them.
            ASSERT_TRUE(QTest::qWaitFor([payAll] { return payAll->state()->summary().has_value(); }, 8000));
            save(QStringLiteral("payroll_pay_all_") + suffix);
            // Steps from December to November, which SetUp paid in full, so the summary that comes
            // back has nothing to pay.
            payAll->state()->move(-1);
            ASSERT_TRUE(QTest::qWaitFor([payAll] { return payAll->state()->summary().has_value(); }, 8000));
            save(QStringLiteral("payroll_pay_all_empty_") + suffix);
            closeTop();

            Uncaught::detach(tab->state()->mass(tab));
            auto *mass = sheet<MassAdjustDialog>();
            ASSERT_TRUE(mass);
            ASSERT_TRUE(QTest::qWaitFor([mass] { return !mass->state().loading; }, 8000));
            save(QStringLiteral("payroll_mass_") + suffix);
            closeTop();
            // Deleted after the last dialog is closed, since the dialogs were opened with the tab
            // as their host.
            delete tab;
        }
    }
}
