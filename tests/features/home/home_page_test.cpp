/*
 * Drives the home page and its parts as real widgets against a fake server and a fake clock. The
 * fixture logs in, then builds a window whose AppScope points at the session, locale and services,
 * and each page or list is placed in that window. Page tests arm server faults before a load, wait
 * for the cubit to stop loading, and then look widgets up by type or object name. The chart test
 * needs no session and measures the geometry of the drawn bars.
 */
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

#include <QLabel>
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
        // Set before the AppScope is built, so widgets that look up the services find the fake
        // clock from the start.
        services.clock = clock;
        window = TestUi::window(TestUi::english(), {1280, 800});
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        new AppScope(window.get(), &services, cubit.get(), nullptr, locale.get());
    }
    void TearDown() override
    {
        // The window goes first because the page and the AppScope hold references and pointers to
        // the client, cubit and locale, which must outlive them.
        window.reset();
        TestUi::settle();
        SessionTest::TearDown();
    }

    HomePage *open()
    {
        auto *page = new HomePage(*client, *cubit, clock.get());
        // The layout makes the window the page's parent, so the window deletes it and callers must
        // not.
        window->layout()->addWidget(page);
        window->show();
        settle(page);
        return page;
    }
    // Waits until the cubit stops loading, whether it succeeded or failed, for at most five
    // seconds. The event loop is settled once more afterwards so the widgets can catch up with the
    // new state before they are inspected.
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

    // Three requests are set to drop, so a repeat within the same load would fail as well.
    server->inject(QStringLiteral("GET"), QStringLiteral("/dashboard"), FakeApi::Fault::drop().times(3));
    // The load is started without being awaited; settle() then waits for its end through the
    // loading flag.
    Uncaught::detach(page->cubit()->load());
    settle(page);
    EXPECT_TRUE(page->cubit()->state().error);
    EXPECT_FALSE(page->findChild<ErrorState *>()) << "the last good figures stay";
    EXPECT_TRUE(page->findChild<SalesChart *>());
}

TEST_F(HomePageTest, AFirstFailureShowsTheErrorView)
{
    // The fault must be armed before open(), because opening the page already triggers the first
    // load. With no earlier data to fall back on, the error view takes the place of the figures.
    server->inject(QStringLiteral("GET"), QStringLiteral("/dashboard"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Down"))).times(1));
    HomePage *page = open();
    EXPECT_TRUE(page->findChild<ErrorState *>());
}

namespace {

// A null root gives an empty list, so a failed widget lookup shows up as a failed expectation
// instead of a crash.
QStringList homeLabelTexts(const QWidget *root)
{
    QStringList out;
    if (root)
        for (const QLabel *label : root->findChildren<QLabel *>())
            out << label->text();
    return out;
}

} // namespace

TEST_F(HomePageTest, TopListsRankTheSellersAndShowTheBoxesOnlyToFinanceReaders)
{
    const json::array sellers = Json::parse(QByteArray(R"([{"name":"Pepsi can","quantity":12,"total":144},
        {"name":"Karkade","quantity":2.5,"total":37.5}])")).as_array();
    const json::array cash = Json::parse(QByteArray(R"([{"name":"Main box","balance":1250.5}])")).as_array();
    struct Case
    {
        const char *name;
        json::array permissions;
        bool boxesShown;
    };
    // Either accounts.view or reports.finance is enough on its own. The last case holds
    // neighbouring keys, accounts.manage and reports.sales, to show that they do not open the
    // boxes.
    const Case cases[] = {
        {"accounts viewer", {"accounts.view"}, true},
        {"finance reader", {"reports.finance"}, true},
        {"neither", {"sales.view", "reports.sales", "accounts.manage"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The permissions are replaced on the server's role, so a new login is needed for the
        // session to pick them up.
        server->state().findById("roles", 1)->insert_or_assign("permissions", c.permissions);
        await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        auto *lists = new TopLists(sellers, cash);
        window->layout()->addWidget(lists);
        window->show();
        TestUi::settle();
        QWidget *boxes = lists->findChild<QWidget *>(QStringLiteral("cashBoxes"));
        ASSERT_TRUE(boxes);
        // The boxes widget exists in every case and is only hidden without permission.
        // isVisibleTo() checks for hiding between the widget and the window, regardless of whether
        // the window itself is on screen.
        EXPECT_EQ(boxes->isVisibleTo(window.get()), c.boxesShown);
        if (c.boxesShown) {
            EXPECT_TRUE(homeLabelTexts(boxes).contains(QStringLiteral("1,250.5")));
        }
        const QStringList shown = homeLabelTexts(lists->findChild<QWidget *>(QStringLiteral("topSellers")));
        EXPECT_LT(shown.indexOf(QStringLiteral("Pepsi can")), shown.indexOf(QStringLiteral("Karkade"))) << "best seller first";
        EXPECT_TRUE(shown.contains(QStringLiteral("Quantity: 2.5")));
        EXPECT_TRUE(shown.contains(QStringLiteral("144")));
        // Takes this list out of the window before the next case adds its own under other
        // permissions.
        delete lists;
    }

    // No sales this week: the sellers' card says so.
    auto *empty = new TopLists({}, cash);
    window->layout()->addWidget(empty);
    TestUi::settle();
    EXPECT_TRUE(homeLabelTexts(empty).contains(QStringLiteral("Nothing here yet")));
}

TEST(SalesChartBars, TodayIsTheLastBarRoundedOnTopOnly)
{
    // Declared before the window so that it outlives the chart, which keeps a pointer to it.
    FakeClock clock;
    clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    // The thirty days ending on 10 March 2026 start on 9 February, so the second row is one day
    // too old. The first row belongs in the last bar, index 29.
    const json::array rows = Json::parse(QByteArray(R"([{"day":"2026-03-10","total":800},
        {"day":"2026-02-08","total":400}])")).as_array();
    auto window = TestUi::window(TestUi::egyptian(), {900, 400});
    auto *layout = new QVBoxLayout(window.get());
    auto *sales = new SalesChart(rows, &clock);
    layout->addWidget(sales);
    TestUi::settle();
    BarChart *chart = sales->chart();
    // Bars are measured only after the animation has ended, since their height may still be
    // changing before that.
    ASSERT_TRUE(QTest::qWaitFor([chart] { return !chart->isAnimating(); }, 2000));
    EXPECT_EQ(chart->valueLabels().last(), QStringLiteral("1,000")) << "800 with head room";
    const QRectF today = chart->barRect(29);
    ASSERT_GT(today.height(), 12);
    EXPECT_EQ(today.width(), 7);
    EXPECT_GT(today.left(), chart->barRect(0).right()) << "oldest first, also in Arabic";
    const QPainterPath path = chart->barPath(29);
    // The probes sit half a pixel inside the corners of the bar's rectangle: rounding cuts the two
    // upper ones out of the path, while the square bottom corner stays in.
    EXPECT_FALSE(path.contains(today.topLeft() + QPointF(0.5, 0.5)));
    EXPECT_FALSE(path.contains(today.topRight() + QPointF(-0.5, 0.5)));
    EXPECT_TRUE(path.contains(today.bottomLeft() + QPointF(0.5, -0.5)));
    EXPECT_TRUE(chart->barRect(0).isEmpty()) << "a day outside the thirty draws nothing";
}
