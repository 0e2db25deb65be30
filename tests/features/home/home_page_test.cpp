#include "core/errors/uncaught.h"
#include "core/l10n/locale_cubit.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/desk/desk_stat.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/error_state.h"
#include "core/widgets/fit_label.h"
#include "features/home/data/dashboard_cubit.h"
#include "features/home/ui/home_page.h"
#include "features/home/ui/sales_chart.h"
#include "support/fake_clock.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using TestSupport::await;

class HomePageTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        locale = std::make_unique<LocaleCubit>(*db, *client);
        clock->setNow(QDateTime(QDate::currentDate(), QTime(10, 0)));
        services.clock = clock;
        window = TestUi::window(TestUi::english(), {1280, 800});
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        new AppScope(window.get(), &services, cubit.get(), nullptr, locale.get());
    }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        SessionTest::TearDown();
    }

    HomePage *open()
    {
        auto *page = new HomePage(*client, *cubit, clock.get());
        window->layout()->addWidget(page);
        window->show();
        settle(page);
        return page;
    }
    static void settle(HomePage *page)
    {
        TestUi::settle();
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->cubit()->state().loading; }, 5000));
        TestUi::settle();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    AppServices services;
    std::unique_ptr<LocaleCubit> locale;
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(HomePageTest, ShowsTheFiguresShortcutsAndChartAndKeepsThemThroughAFailure)
{
    HomePage *page = open();
    EXPECT_TRUE(page->topBar()->title().startsWith(QStringLiteral("Good day, ")));
    QStringList labels;
    for (DeskStat *stat : page->findChildren<DeskStat *>())
        labels << stat->objectName();
    EXPECT_TRUE(labels.contains(QStringLiteral("tile:Today's sales")));
    EXPECT_TRUE(labels.contains(QStringLiteral("tile:Today's profit")));
    EXPECT_TRUE(labels.contains(QStringLiteral("tile:You owe")));
    QStringList actions;
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->objectName().startsWith(QStringLiteral("quick:")))
            actions << button->objectName();
    EXPECT_EQ(actions, (QStringList{"quick:/pos", "quick:/purchases", "quick:/products/new", "quick:/contacts", "quick:/hr/kiosk"}));
    auto *chart = page->findChild<SalesChart *>();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chart()->bars().size(), 30);
    EXPECT_EQ(chart->chart()->valueLabels().last(), QStringLiteral("100")) << "no sales: an axis of 100";

    server->inject(QStringLiteral("GET"), QStringLiteral("/dashboard"), FakeApi::Fault::drop().times(3));
    Uncaught::detach(page->cubit()->load());
    settle(page);
    EXPECT_TRUE(page->cubit()->state().error);
    EXPECT_FALSE(page->findChild<ErrorState *>()) << "the last good figures stay";
    EXPECT_TRUE(page->findChild<SalesChart *>());
}

TEST_F(HomePageTest, AFirstFailureShowsTheErrorView)
{
    server->inject(QStringLiteral("GET"), QStringLiteral("/dashboard"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Down"))).times(1));
    HomePage *page = open();
    EXPECT_TRUE(page->findChild<ErrorState *>());
}
