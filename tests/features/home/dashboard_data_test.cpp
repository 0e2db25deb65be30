/*
 * Checks how dashboard JSON becomes tiles, shortcuts and page state, with no widgets or server
 * involved. Tiles and shortcuts are flattened to strings, so one list comparison covers order,
 * wording, number format and colour or route. The cubit is given a fetch function that plays back
 * scripted replies, which leads it from its starting state through a success and then two kinds of
 * failure.
 */
#include "core/errors/api_exception.h"
#include "core/l10n/app_localizations.h"
#include "features/home/data/dashboard_cubit.h"
#include "features/home/texts.h"
#include "support/await_task.h"
#include "support/widget_helpers.h"

#include <gtest/gtest.h>

namespace {

const HomeTexts &homeEnglish()
{
    static const HomeTexts texts(AppLocalizations::forLocale(TestUi::english()));
    return texts;
}

// "Label=value colour" per tile.
QStringList tileTexts(const std::vector<DashboardTile> &tiles)
{
    QStringList out;
    for (const DashboardTile &tile : tiles)
        out << tile.label + u'=' + tile.value + u' ' + tile.colour.name();
    return out;
}

json::object dashData(const char *text)
{
    return Json::parse(std::string_view(text)).as_object();
}

// Runs make inside the coroutine body, so an exception it throws is held by the task and comes out
// where the task is awaited, as with a failed request.
QCoro::Task<json::object> dashReplyTask(std::function<json::object()> make)
{
    co_return make();
}

} // namespace

TEST(DashboardTilesTest, RowsFollowWhatTheDataHolds)
{
    // Missing and zero differ: in the second case the absent receivables and gross_profit give no
    // tile, while payables of 0 gives a grey one. An absent count, month or stock figure still
    // shows as 0. Without today the whole first row is empty, even though month has sales. The
    // string "2" is coloured like a number above zero, but "many" stays grey.
    const struct
    {
        const char *data;
        QStringList first, second;
    } cases[] = {
        {R"({"today":{"net_sales":1500.5,"count":12,"gross_profit":300},"month":{"net_sales":20000},
             "receivables":100,"payables":0.01,"low_stock":3,"expiring_soon":"2"})",
         {"Today's sales=1,500.5 #13928c", "Today's invoices=12 #13928c", "Today's profit=300 #16a34a",
          "This month=20,000 #13928c"},
         {"Owed to you=100 #13928c", "You owe=0.01 #dc2626", "Running low=3 #dc2626", "Expiring soon=2 #d97706"}},
        {R"({"today":{"net_sales":5},"payables":0})",
         {"Today's sales=5 #13928c", "Today's invoices=0 #13928c", "This month=0 #13928c"},
         {"You owe=0 #94a3b8", "Running low=0 #94a3b8", "Expiring soon=0 #94a3b8"}},
        {R"({"month":{"net_sales":5},"low_stock":"many","expiring_soon":0})",
         {},
         {"Running low=many #94a3b8", "Expiring soon=0 #94a3b8"}},
    };
    for (const auto &c : cases) {
        const DashboardTiles tiles = DashboardTiles::of(dashData(c.data), homeEnglish());
        EXPECT_EQ(tileTexts(tiles.first), c.first) << c.data;
        EXPECT_EQ(tileTexts(tiles.second), c.second) << c.data;
    }
}

TEST(DashboardTilesTest, QuickActionsKeepTheirOrderAndPermissions)
{
    auto labels = [](const QStringList &held) {
        QStringList out;
        for (const QuickAction &action :
             quickActions([&held](const QString &key) { return held.contains(key); }, homeEnglish(),
                          QStringLiteral("Add product")))
            out << action.label + QStringLiteral(" ") + action.route;
        return out;
    };
    EXPECT_EQ(labels({}), QStringList{});
    EXPECT_EQ(labels({"payments.collect"}), QStringList{"Collect payment /contacts"});
    // The keys are held in another order than the expected result, so the order must come from
    // quickActions itself.
    EXPECT_EQ(labels({"attendance.record", "sales.create", "products.create", "purchases.create", "payments.collect"}),
              (QStringList{"New sale /pos", "New purchase /purchases", "Add product /products/new",
                           "Collect payment /contacts", "Attendance kiosk /hr/kiosk"}));
}

TEST(DashboardCubitTest, KeepsTheLastGoodDataThroughFailures)
{
    int calls = 0;
    std::vector<std::function<json::object()>> replies = {
        [] { return json::object{{"data", json::object{{"low_stock", 4}}}}; },
        []() -> json::object { throw ApiException(QStringLiteral("Down"), 0); },
        [] { return json::object{{"data", json::array{}}}; },
    };
    QStringList paths;
    DashboardCubit cubit([&](QString path) -> QCoro::Task<json::object> {
        paths << path;
        // Each fetch uses up one reply; at() throws if there are more fetches than replies.
        auto reply = replies.at(size_t(calls++));
        return dashReplyTask(reply);
    });
    EXPECT_TRUE(cubit.state().loading);
    EXPECT_FALSE(cubit.state().data);

    TestSupport::await(cubit.load());
    EXPECT_EQ(paths, QStringList{"/dashboard"});
    ASSERT_TRUE(cubit.state().data);
    EXPECT_EQ(Json::integer(*cubit.state().data, "low_stock"), 4);
    EXPECT_FALSE(cubit.state().error);

    // This reply throws, yet load() is expected to finish normally, with the failure recorded in
    // the state beside the earlier data.
    TestSupport::await(cubit.load());
    EXPECT_TRUE(cubit.state().error);
    EXPECT_EQ(Json::integer(*cubit.state().data, "low_stock"), 4);

    TestSupport::await(cubit.load()); // data that is not a map is a failure too
    EXPECT_TRUE(cubit.state().error);
    EXPECT_EQ(Json::integer(*cubit.state().data, "low_stock"), 4);
    EXPECT_FALSE(cubit.state().loading);
}

TEST(DashboardCubitTest, ReadersGiveEmptyValuesForMissingEntries)
{
    DashboardState state;
    EXPECT_TRUE(state.section("today").empty());
    state.data = dashData(R"({"chart":[{"day":"2026-03-01"},3],"today":[]})");
    // The bare 3 is not dropped but becomes an empty object, so the list keeps its length and
    // every row can be read as an object.
    EXPECT_EQ(state.list("chart").size(), 2u);
    EXPECT_TRUE(state.list("chart")[1].as_object().empty());
    EXPECT_TRUE(state.section("today").empty());
    EXPECT_TRUE(state.list("cash").empty());
}
