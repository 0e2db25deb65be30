// The dashboard, the reports and the assistant as a reviewer looks at them, in English and
// Egyptian Arabic, at the smallest supported window, a large one and (the dashboard) a phone's
// width; saved under build/screenshots/reports, each inspected as the screen inspection checks
// a screen.
#include "core/errors/uncaught.h"
#include "core/l10n/locale_cubit.h"
#include "core/services/app_services.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_scope.h"
#include "features/assistant/data/assistant_chat.h"
#include "features/assistant/ui/assistant_page.h"
#include "features/home/data/dashboard_cubit.h"
#include "features/home/ui/home_page.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/data/report_cubit.h"
#include "features/reports/ui/report_page.h"
#include "features/reports/ui/reports_hub_page.h"
#include "support/fake_clock.h"
#include "support/session_fixture.h"
#include "support/screen_inspection.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Signs in as the owner, fills the service with dated sales and offers shoot, which takes and
// inspects the pictures of one screen. The tests supply only how to build a page and how to tell
// that it has loaded.
class ReportsScreenshots : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        TestSupport::await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        locale = std::make_unique<LocaleCubit>(*db, *client);
        clock->setNow(QDateTime::currentDateTime());
        services.clock = clock;
        // The date locale is shared by the whole process and shoot changes it, so the value found
        // here is put back in TearDown for the tests that follow.
        m_savedDateLocale = Fmt::dateLocale();
        // A few days of sales, so that the chart and the lists have something to show.
        const double prices[] = {120, 80, 45, 300, 60, 25, 150, 90, 35, 210, 75, 55};
        // The sales lie two days apart, from today back to 22 days ago, so part of them can fall
        // before the first of the month. Quantities go 1, 2, 3 and round again; paying four times
        // the price covers the largest, as with 45 × 3 = 135 against 180.
        for (int i = 0; i < 12; ++i) {
            json::object body{{"uuid", Json::jstr(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                              {"type", "sale"},
                              {"warehouse_id", 1},
                              {"issued_at", Json::jstr(QDateTime(QDate::currentDate().addDays(-i * 2), QTime(12, 0))
                                                           .toUTC()
                                                           .toString(Qt::ISODate))},
                              {"items", json::array{json::object{{"product_id", 1 + i}, {"quantity", 1 + i % 3}, {"unit_price", prices[i]}}}},
                              {"payments", json::array{json::object{{"method", "cash"}, {"amount", prices[i] * 4}}}}};
            TestSupport::await(client->post(QStringLiteral("/invoices"), json::value(body)));
        }
    }
    void TearDown() override
    {
        Fmt::setDateLocale(m_savedDateLocale);
        TestUi::settle();
        SessionTest::TearDown();
    }

    using Build = std::function<QWidget *()>;
    using Ready = std::function<bool(QWidget *page)>;
    // Takes one picture per language and size, four by default, each with a new window and page.
    // The build function has to return a new widget every time, because the window owns it and
    // destroys it after the picture. A picture that cannot be saved ends this call only, and the
    // test goes on to its next screen.
    void shoot(const char *name, const Build &build, const Ready &ready, QList<QSize> sizes = {{1024, 768}, {1440, 900}})
    {
        const struct
        {
            const char *language;
            QLocale locale;
        } languages[] = {{"en", TestUi::english()}, {"ar", TestUi::egyptian()}};
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/reports");
        QDir().mkpath(dir);
        for (const auto &language : languages) {
            // Set before the page is built, so that dates formatted during construction are
            // already in the picture's language.
            Fmt::setDateLocale(QString::fromLatin1(language.language));
            for (const QSize &size : sizes) {
                auto window = TestUi::window(language.locale, size);
                new AppScope(window.get(), &services, cubit.get(), nullptr, locale.get());
                auto *layout = new QVBoxLayout(window.get());
                layout->setContentsMargins(0, 0, 0, 0);
                QWidget *page = build();
                layout->addWidget(page);
                window->show();
                TestUi::settle();
                // A page that never gets ready is reported but still photographed, which shows the
                // state it was stuck in.
                EXPECT_TRUE(QTest::qWaitFor([&] { return ready(page); }, 5000)) << name;
                TestUi::settle();
                QTest::qWait(400); // the chart's bars grow in
                TestUi::settle();
                // Gives names such as "hub_ar_1440.png". Only the width is in the name, so two
                // sizes of equal width would overwrite each other's picture.
                const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                         .arg(dir, QString::fromLatin1(name), QString::fromLatin1(language.language))
                                         .arg(size.width());
                ASSERT_TRUE(window->grab().save(file)) << qPrintable(file);
                // The inspection needs the living widgets, so it runs before the window is reset.
                // Findings go under the picture's name without its extension.
                known.expectClean(window.get(), QFileInfo(file).completeBaseName(), page);
                window.reset();
                TestUi::settle();
            }
        }
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    AppServices services;
    std::unique_ptr<LocaleCubit> locale;
    ScreenInspection::KnownFindings known;

private:
    QString m_savedDateLocale;
};

// The cast is unchecked, so this may be used only with builders that return a ReportPage.
bool reportReady(QWidget *page)
{
    return !static_cast<ReportPage *>(page)->cubit()->state().loading;
}

} // namespace

TEST_F(ReportsScreenshots, DashboardHubReportsAndChat)
{
    // The third size adds the phone's width, which makes six pictures of this screen.
    shoot(
        "dashboard", [&] { return new HomePage(*client, *cubit, clock.get()); },
        [](QWidget *page) { return !static_cast<HomePage *>(page)->cubit()->state().loading; },
        {{1024, 768}, {1440, 900}, {600, 900}});
    // The hub is built from the session and is taken as ready at once.
    shoot(
        "hub", [&] { return new ReportsHubPage(*cubit->session()); }, [](QWidget *) { return true; });
    shoot(
        "sales_by_day",
        [&] { return new ReportPage(*client, *cubit, *reportByKey(QStringLiteral("sales")), clock.get()); },
        reportReady);
    shoot(
        "sales_by_product",
        [&] {
            auto *page = new ReportPage(*client, *cubit, *reportByKey(QStringLiteral("sales")), clock.get());
            // The early start date brings in the sales from before this month, so the product list
            // does not shrink when the test runs in a month's first days.
            Uncaught::detach(page->cubit()->load(json::object{{"group", "product"}, {"from", "2000-01-01"}}));
            return page;
        },
        reportReady);
    shoot(
        "balances",
        [&] { return new ReportPage(*client, *cubit, *reportByKey(QStringLiteral("balances")), clock.get()); },
        reportReady);
    shoot(
        "stock_value",
        [&] { return new ReportPage(*client, *cubit, *reportByKey(QStringLiteral("stock_value")), clock.get()); },
        reportReady);
    shoot(
        "chat",
        [&] {
            auto *page = new AssistantPage(*client);
            page->input()->setPlainText(QStringLiteral("How are sales today?"));
            // The click is queued, so it happens only after the page has been returned, placed in
            // the window and shown.
            QMetaObject::invokeMethod(page, [page] { page->sendButton()->click(); }, Qt::QueuedConnection);
            return page;
        },
        [](QWidget *page) {
            // Two messages are the question and its reply; waiting for busy to clear as well keeps
            // an unfinished reply out of the picture.
            const AssistantState &state = static_cast<AssistantPage *>(page)->chat()->state();
            return state.messages.size() == 2 && !state.busy;
        });
}
