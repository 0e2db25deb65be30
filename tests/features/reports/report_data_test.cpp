/*
 * Checks reports from their definitions to what is shown: the catalog with its titles, cells and
 * permissions, the cubit that sends filters and reads replies, and the texts, export cells, totals
 * and chart bars derived from a ReportState. The catalog and view tests are direct calls on small
 * pieces of JSON. The cubit's loading tests replace the network with ScriptedReports, which
 * records each request and leaves its reply open. Their order matters: start a load, answer or
 * fail its recorded call, and only then await the load, which cannot end before its reply.
 */
#include "core/errors/api_exception.h"
#include "core/l10n/app_localizations.h"
#include "core/utils/fmt.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/data/report_cubit.h"
#include "features/reports/data/report_view_model.h"
#include "features/reports/texts.h"
#include "support/await_task.h"
#include "support/widget_helpers.h"

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// The texts are made on first use and then shared, so nothing is localized during static
// initialization, before the tests run.
const ReportsTexts &reportsEnglish()
{
    static const ReportsTexts texts(AppLocalizations::forLocale(TestUi::english()));
    return texts;
}

const ReportsTexts &reportsEgyptian()
{
    static const ReportsTexts texts(AppLocalizations::forLocale(TestUi::egyptian()));
    return texts;
}

json::object parsed(const char *text)
{
    return Json::parse(std::string_view(text)).as_object();
}

// A server whose replies the test hands out one by one, in any order.
struct ScriptedReports
{
    // One request as the cubit made it. Holding the promise here keeps it alive after fetch() has
    // returned; a QPromise destroyed before it is finished cancels its future.
    struct Call
    {
        QString path;
        json::object query;
        std::shared_ptr<QPromise<json::object>> reply;
    };
    // In the order the requests were made. Answered calls stay in the list, so calls[1] is the
    // second load whichever reply comes first.
    std::deque<Call> calls;

    // The returned function captures this object, so it has to outlive the cubit. The tests ensure
    // that by declaring the server before the cubit.
    ReportCubit::Fetch fetch()
    {
        return [this](QString path, json::object query) -> QCoro::Task<json::object> {
            auto promise = std::make_shared<QPromise<json::object>>();
            promise->start();
            calls.push_back({path, query, promise});
            return wait(promise->future());
        };
    }
    // Takes the future by value, so the coroutine's frame owns it. The lambda above is an ordinary
    // function that records the call at once and passes on this task, so it leaves no coroutine
    // depending on its captures.
    static QCoro::Task<json::object> wait(QFuture<json::object> future)
    {
        co_return co_await future;
    }
    // Adding the result is not enough: the waiting coroutine goes on only when the promise is
    // finished. Each call can be completed once, either here or in fail().
    static void answer(Call &call, json::object reply)
    {
        call.reply->addResult(std::move(reply));
        call.reply->finish();
    }
    // The exception is stored in the future and thrown again at the co_await, so the cubit meets
    // an ApiException with this status, as if the request itself had failed.
    static void fail(Call &call, int status)
    {
        call.reply->setException(std::make_exception_ptr(ApiException(QStringLiteral("Down"), status)));
        call.reply->finish();
    }
};

// Lists the keys in the object's own order, so that comparing the lists checks the order as well
// as the names.
QStringList queryKeys(const json::object &query)
{
    QStringList keys;
    for (const auto &entry : query)
        keys << Json::qstr(entry.key());
    return keys;
}

} // namespace

TEST(ReportCatalog, HoldsThirteenReportsFoundByKey)
{
    ASSERT_EQ(reportCatalog().size(), 13u);
    const ReportDef *payroll = reportByKey(QStringLiteral("payroll"));
    ASSERT_NE(payroll, nullptr);
    // Compares addresses: the lookup gives a pointer into the catalog, not a copy, and payroll is
    // its last entry, at index 12. An unknown key gives null, so callers have to check.
    EXPECT_EQ(payroll, &reportCatalog()[12]);
    EXPECT_EQ(payroll->title(reportsEnglish()), QStringLiteral("Payroll"));
    EXPECT_EQ(reportByKey(QStringLiteral("nope")), nullptr);
    EXPECT_EQ(reportByKey(QStringLiteral("purchases"))->permission, reportByKey(QStringLiteral("sales"))->permission);
    EXPECT_EQ(reportByKey(QStringLiteral("sales"))->groups.size(), 6);
    EXPECT_TRUE(reportByKey(QStringLiteral("expenses"))->chart);
    EXPECT_FALSE(reportByKey(QStringLiteral("balances"))->dated);
}

TEST(ReportCatalog, ColumnTitlesFallBackToTheKey)
{
    // Different keys may share a title, as label and account do with "Name". A key without a
    // title, such as days_present or weird, is shown as it stands instead of leaving the heading
    // blank.
    const struct
    {
        const char *key, *english;
    } cases[] = {{"label", "Name"}, {"account", "Name"}, {"employees", "Count"}, {"amount", "Total"},
                 {"cost_value", "At cost"}, {"in", "In"}, {"days_present", "days_present"},
                 {"reorder_level", "Alert me at"}, {"weird", "weird"}};
    for (const auto &c : cases)
        EXPECT_EQ(columnTitle(reportsEnglish(), QString::fromLatin1(c.key)), QString::fromUtf8(c.english)) << c.key;
    EXPECT_EQ(columnTitle(reportsEgyptian(), QStringLiteral("in")), QStringLiteral("داخل"));
}

TEST(ReportCatalog, CellsFollowTheirColumn)
{
    // Money is rounded to two decimals, loses its trailing zeros and gets thousands separators:
    // 12.456 becomes 12.46. Minus zero becomes a plain 0, while -5 gets a left-to-right mark that
    // keeps the sign in front of the digits in Arabic text. Of the type values, asset and expense
    // are translated and "in" passes through unchanged.
    const struct
    {
        const char *key;
        const char *value; // JSON, or null for a missing value
        QString text;
    } cases[] = {
        {"count", "3", QStringLiteral("3")},
        {"quantity", "2.5", QStringLiteral("2.5")},
        {"total", "12.5", QStringLiteral("12.5")},
        {"total", "12.456", QStringLiteral("12.46")},
        {"total", "1234567.5", QStringLiteral("1,234,567.5")},
        {"total", "-0.0", QStringLiteral("0")},
        {"total", "-5", QString(Fmt::kLeftToRightMark) + QStringLiteral("-5")},
        {"total", "\"12.5\"", QStringLiteral("12.5")},
        {"total", "\"1234.50\"", QStringLiteral("1234.50")}, // numeric text stays as sent
        {"type", "\"asset\"", QStringLiteral("Assets")},
        {"type", "\"expense\"", QStringLiteral("Expenses")},
        {"type", "\"in\"", QStringLiteral("in")},
        {"name", nullptr, QString()},
        {"name", "null", QString()},
        {"name", "\"Bread\"", QStringLiteral("Bread")},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // A row may lack the field or hold a JSON null in it; both must give an empty cell.
        if (!c.value) {
            EXPECT_EQ(reportCell(key, nullptr, reportsEnglish()), c.text) << c.key;
            continue;
        }
        EXPECT_EQ(reportCell(key, Json::parse(std::string_view(c.value)), reportsEnglish()), c.text)
            << c.key << " " << c.value;
    }
}

// A key that one report fills with money another fills with stock: the movements' in, out and
// net are weighed or counted, the cash boxes' are cash.
TEST(ReportCatalog, NumbersOfAColumnAreQuantitiesWhereItsReportCountsThem)
{
    // The same key is formatted by the report it belongs to: "in" with 0.375 stays 0.375 for
    // movements, but becomes 0.38 for cash. The choice is made per column, not for the whole
    // report, since cost_value in movements is still rounded as money.
    const struct
    {
        const char *report, *key, *value;
        QString text;
    } cases[] = {
        {"movements", "in", "0.375", QStringLiteral("0.375")},
        {"movements", "out", "1246.125", QStringLiteral("1,246.125")},
        {"movements", "net", "-0.125", QString(Fmt::kLeftToRightMark) + QStringLiteral("-0.125")},
        {"attendance", "leave_days", "0.125", QStringLiteral("0.125")},
        {"stock_value", "quantity", "2.375", QStringLiteral("2.375")},
        {"cash", "in", "0.375", QStringLiteral("0.38")},
        {"sales", "net", "12.456", QStringLiteral("12.46")},
        {"movements", "cost_value", "12.456", QStringLiteral("12.46")},
    };
    for (const auto &c : cases) {
        const ReportDef *report = reportByKey(QString::fromLatin1(c.report));
        // Stops at a mistyped report key, which would otherwise pass a null report on to
        // reportCell().
        ASSERT_TRUE(report) << c.report;
        EXPECT_EQ(reportCell(QString::fromLatin1(c.key), Json::parse(std::string_view(c.value)), reportsEnglish(), report), c.text)
            << c.report << " " << c.key;
    }
}

TEST(ReportCatalog, HubGroupsFollowPermissions)
{
    // Turns the hub into one line per group, such as "HR: Attendance, Payroll", so that a single
    // comparison covers which groups appear, their order and the reports inside.
    auto shown = [](const QStringList &held) {
        QStringList out;
        for (const ReportHubGroup &group :
             reportHubGroups([&held](const QString &key) { return held.contains(key); })) {
            QStringList titles;
            for (const ReportDef *def : group.reports)
                titles << def->title(reportsEnglish());
            out << group.title(reportsEnglish()) + QStringLiteral(": ") + titles.join(QStringLiteral(", "));
        }
        return out;
    };
    // Filtering works on single reports, so the Sales group can appear with Profit & loss alone. A
    // group left without reports is dropped, not shown empty.
    EXPECT_EQ(shown({"reports.profit"}), QStringList{"Sales: Profit & loss"});
    EXPECT_EQ(shown({"reports.sales"}), QStringList{"Sales: Sales, Purchases"});
    EXPECT_EQ(shown({"reports.hr"}), QStringList{"HR: Attendance, Payroll"});
    EXPECT_EQ(shown({}), QStringList{});
    // With all five permissions the groups hold 3 + 4 + 4 + 2 = 13 reports, the whole catalog, so
    // no report is left out of the hub.
    EXPECT_EQ(shown({"reports.sales", "reports.profit", "reports.finance", "reports.inventory", "reports.hr"}),
              (QStringList{"Sales: Sales, Purchases, Profit & loss",
                           "Treasury & accounts: Trial balance, Cash boxes, Expenses, Customer & supplier balances",
                           "Inventory: Stock value, Shortages, Slow movers, Stock movement summary",
                           "HR: Attendance, Payroll"}));
}

TEST(ReportCatalog, OnlyKnownReportsTheUserMaySeeOpen)
{
    auto finance = [](const QString &key) { return key == u"reports.finance"; };
    EXPECT_TRUE(reportAllowed(QStringLiteral("balances"), finance));
    EXPECT_FALSE(reportAllowed(QStringLiteral("sales"), finance));
    // An unknown key is refused even though this check grants everything: the report has to exist
    // before permissions matter.
    EXPECT_FALSE(reportAllowed(QStringLiteral("no_such_report"), [](const QString &) { return true; }));
}

TEST(ReportCubitTest, PatchesKeepOrderAndRemoveEmptyValues)
{
    const json::object current{{"per_page", 10}, {"group", "day"}, {"all_branches", true}, {"sort", "total"}};
    const json::object next = ReportCubit::patched(
        current, json::object{{"page", 2}, {"all_branches", nullptr}, {"sort", ""}, {"group", "product"}});
    // A null and an empty text both remove a filter, here all_branches and sort. A changed value
    // keeps its place, so group stays second, and the new page goes to the end.
    EXPECT_EQ(queryKeys(next), (QStringList{"per_page", "group", "page"}));
    EXPECT_EQ(Json::text(next, "group"), QStringLiteral("product"));
}

TEST(ReportCubitTest, ReadsTheThreeReplyShapes)
{
    {
        // The plain shape: data is the list of rows, with summary and meta beside it.
        const auto p = ReportCubit::parseReply(parsed(
            R"({"data":[{"id":1,"label":"a","total":5}],"summary":{"total":100},"meta":{"page":1,"last_page":3}})"));
        EXPECT_EQ(Json::writeStd(p.summary), R"({"total":100})");
        EXPECT_EQ(p.rows.size(), 1u);
        ASSERT_TRUE(p.meta);
        EXPECT_EQ(Json::integer(*p.meta, "last_page"), 3);
    }
    {
        const auto p = ReportCubit::parseReply(parsed(
            R"({"summary":{"debit":1,"note":"x"},"data":{"lines":[{"account":"Cash","debit":10}],"debit":10,"credit":10,"label":"text"}})"));
        // Numbers that stand next to the lines are merged into the summary and win over it: debit
        // goes from 1 to 10 and credit is added. The note stays, and the text label inside data is
        // not taken over.
        EXPECT_EQ(Json::writeStd(p.summary), R"({"debit":10,"note":"x","credit":10})");
        EXPECT_EQ(p.rows.size(), 1u);
        EXPECT_FALSE(p.meta);
    }
    {
        const auto p = ReportCubit::parseReply(parsed(
            R"({"data":{"by_category":[{"name":"Food","cost_value":3},{"name":"Toys","cost_value":4}],"cost_value":7}})"));
        // Without lines, by_category supplies the rows, and the number beside it becomes the
        // summary.
        EXPECT_EQ(p.rows.size(), 2u);
        EXPECT_EQ(Json::writeStd(p.summary), R"({"cost_value":7})");
    }
    {
        // Whether lines is present decides, not whether it has content. Otherwise an empty report
        // would show its categories as rows.
        const auto p = ReportCubit::parseReply(parsed(R"({"data":{"lines":[],"by_category":[{"name":"x"}]}})"));
        EXPECT_TRUE(p.rows.empty()) << "an empty lines list is still the rows";
    }
    EXPECT_TRUE(ReportCubit::parseReply(parsed(R"({"data":null})")).rows.empty());
    // No data means no rows, but data of the wrong type is an error: rows that are not objects,
    // lines that are not a list, a summary that is a list, or a meta that is text.
    for (const char *bad : {R"({"data":[1,2]})", R"({"data":{"lines":{}}})", R"({"summary":[],"data":[]})",
                            R"({"data":[],"meta":"x"})"})
        EXPECT_THROW(ReportCubit::parseReply(parsed(bad)), Json::FormatError) << bad;
}

TEST(ReportCubitTest, ColumnsFollowTheFirstRowWithoutIds)
{
    ReportState state;
    state.rows = Json::parse(std::string_view(R"([{"id":1,"product_id":2,"name":"a","total":3},{"x":1}])")).as_array();
    // Only the first row is looked at, so the x of the second row gets no column. Both id and
    // product_id are left out.
    EXPECT_EQ(state.columns(), (QStringList{"name", "total"}));
    EXPECT_TRUE(ReportState().columns().isEmpty());
}

TEST(ReportCubitTest, SendsFiltersAndKeepsTheLastGoodRowsOnFailure)
{
    ScriptedReports server;
    ReportCubit cubit(server.fetch(), QStringLiteral("sales"), json::object{{"group", "day"}});
    EXPECT_TRUE(cubit.state().loading);
    // The test passed only group; per_page is put in front by the cubit itself.
    EXPECT_EQ(queryKeys(cubit.state().filters), (QStringList{"per_page", "group"}));

    QCoro::Task<> first = cubit.load(json::object{{"from", "2026-03-01"}, {"to", "2026-03-02"}});
    // The load runs up to its request as soon as it is called, so the call is on record before
    // anything is awaited.
    ASSERT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(server.calls[0].path, QStringLiteral("/reports/sales"));
    // The dates are added to the filters the cubit already had; a load sends the whole set, not
    // just what changed.
    EXPECT_EQ(queryKeys(server.calls[0].query), (QStringList{"per_page", "group", "from", "to"}));
    ScriptedReports::answer(server.calls[0], parsed(R"({"data":[{"label":"x","total":5}],"summary":{"total":5}})"));
    TestSupport::await(std::move(first));
    EXPECT_FALSE(cubit.state().loading);
    EXPECT_EQ(cubit.state().rows.size(), 1u);

    QCoro::Task<> second = cubit.load(json::object{{"page", 2}});
    EXPECT_TRUE(cubit.state().loading);
    EXPECT_EQ(Json::integer(cubit.state().filters, "page"), 2) << "the controls show the new filters at once";
    ScriptedReports::fail(server.calls[1], 500);
    TestSupport::await(std::move(second));
    // A failure sets the error but leaves the rows and the summary of the first load in place. The
    // filters are not rolled back either: they stay on page 2, the page that was asked for.
    EXPECT_TRUE(cubit.state().error);
    EXPECT_EQ(cubit.state().rows.size(), 1u);
    EXPECT_EQ(Json::writeStd(cubit.state().summary), R"({"total":5})");
    EXPECT_EQ(Json::integer(cubit.state().filters, "page"), 2);
}

TEST(ReportCubitTest, OnlyTheLatestOfOverlappingLoadsIsApplied)
{
    ScriptedReports server;
    ReportCubit cubit(server.fetch(), QStringLiteral("sales"), json::object{{"group", "day"}});
    QCoro::Task<> older = cubit.load(json::object{{"group", "day"}});
    QCoro::Task<> newer = cubit.load(json::object{{"group", "product"}});
    ASSERT_EQ(server.calls.size(), 2u);

    // Replies arrive in the wrong order on purpose. The newer load is answered first, and the
    // older reply that follows must be dropped although it is a perfectly good one.
    ScriptedReports::answer(server.calls[1], parsed(R"({"data":[{"label":"Bread","total":9}]})"));
    TestSupport::await(std::move(newer));
    ScriptedReports::answer(server.calls[0], parsed(R"({"data":[{"label":"2026-03-01","total":1}]})"));
    TestSupport::await(std::move(older));

    EXPECT_FALSE(cubit.state().loading);
    EXPECT_EQ(Json::text(cubit.state().filters, "group"), QStringLiteral("product"));
    ASSERT_EQ(cubit.state().rows.size(), 1u);
    EXPECT_EQ(Json::text(cubit.state().rows[0].as_object(), "label"), QStringLiteral("Bread"));

    // A late failure of an older load does not mark the newer answer as failed either.
    QCoro::Task<> third = cubit.load(json::object{{"page", 2}});
    QCoro::Task<> fourth = cubit.load(json::object{{"page", 3}});
    // Indexes go on from the two loads above: calls[2] is page 2 and calls[3] is page 3, which is
    // answered first.
    ScriptedReports::answer(server.calls[3], parsed(R"({"data":[{"label":"Milk","total":2}]})"));
    TestSupport::await(std::move(fourth));
    ScriptedReports::fail(server.calls[2], 0);
    TestSupport::await(std::move(third));
    EXPECT_FALSE(cubit.state().error);
    EXPECT_EQ(Json::integer(cubit.state().filters, "page"), 3);
}

TEST(ReportViewModelTest, DerivesTextsExportAndTotals)
{
    ReportState state;
    // The second row differs on purpose: it has no type, which must give an empty cell, and its
    // total is a text.
    state.rows = Json::parse(std::string_view(
                                 R"([{"id":7,"label":"Bread","count":3,"total":1234.5,"type":"asset"},
                                     {"label":"Milk","count":1,"total":"12.50"}])"))
                     .as_array();
    // The service counts invoices: five of them, though the rows' counts add up to four.
    state.summary = json::object{{"count", 5}, {"tax", 2}};
    state.filters = json::object{{"per_page", 10}, {"from", "2026-03-01"}, {"to", "2026-03-02"}};

    const ReportDef &sales = *reportByKey(QStringLiteral("sales"));
    const ReportViewModel model = ReportViewModel::of(sales, state, reportsEnglish(), Qt::LeftToRight);
    EXPECT_EQ(model.headers, (QStringList{"Name", "Count", "Total", "Type"}));
    EXPECT_EQ(model.textRows[0], (QStringList{"Bread", "3", "1,234.5", "Assets"}));
    EXPECT_EQ(model.textRows[1], (QStringList{"Milk", "1", "12.50", ""}));
    // Export cells keep their kind, so a workbook gets real numbers: money for total and a
    // quantity for count. The total that came as the text "12.50" stays a text.
    EXPECT_EQ(std::get<ExcelMoney>(model.exportRows[0][2]), ExcelMoney{1234.5});
    EXPECT_EQ(std::get<ExcelQuantity>(model.exportRows[0][1]), ExcelQuantity{3});
    EXPECT_EQ(std::get<QString>(model.exportRows[1][2]), QStringLiteral("12.50"));
    ASSERT_EQ(model.summaryTexts.size(), 2u);
    EXPECT_EQ(model.summaryTexts[1], std::make_pair(QStringLiteral("Tax"), QStringLiteral("2")));
    // The totals row comes from the summary and is not added up from the rows. The count is
    // therefore 5 and not 3 + 1, and the total column stays empty because the summary has no
    // total.
    ASSERT_TRUE(model.totalsRow);
    EXPECT_EQ(std::get<QString>(model.totalsRow->at(0)), QStringLiteral("Total"));
    EXPECT_EQ(std::get<ExcelQuantity>(model.totalsRow->at(1)), ExcelQuantity{5}) << "the period's own count";
    EXPECT_EQ(std::get<QString>(model.totalsRow->at(2)), QString());
    EXPECT_EQ(model.period, QStringLiteral("2026-03-01 → 2026-03-02"));
    // An Arabic page, print or workbook reads the period from the right: its arrow points left.
    EXPECT_EQ(ReportViewModel::of(sales, state, reportsEnglish(), Qt::RightToLeft).period, QStringLiteral("2026-03-01 ← 2026-03-02"));

    // A label in the summary takes the place of the word "Total" in the first cell.
    state.summary = json::object{{"label", "All"}};
    EXPECT_EQ(std::get<QString>(ReportViewModel::of(sales, state, reportsEnglish(), Qt::LeftToRight).totalsRow->at(0)), QStringLiteral("All"));
    // With an empty summary there is no totals row at all, and without dates the period is empty.
    state.summary = {};
    state.filters = {};
    const ReportViewModel bare = ReportViewModel::of(sales, state, reportsEnglish(), Qt::LeftToRight);
    EXPECT_FALSE(bare.totalsRow);
    EXPECT_TRUE(bare.period.isEmpty());
}

TEST(ReportViewModelTest, ChartsTheFirstTwelveRowsOfTheValueColumn)
{
    ReportState state;
    // Thirty rows, well over the limit, labelled 2026-03-10 to 2026-03-29 and then from the start
    // again. On the chart the first label is cut to "03-10".
    for (int i = 0; i < 30; ++i)
        state.rows.push_back(json::object{{"label", Json::jstr(QStringLiteral("2026-03-%1").arg(10 + i % 20))}, {"total", i}});
    const auto bars = reportChartBars(*reportByKey(QStringLiteral("sales")), state);
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->values.size(), 12u);
    EXPECT_EQ(bars->labels.first(), QStringLiteral("03-10"));

    EXPECT_FALSE(reportChartBars(*reportByKey(QStringLiteral("profit")), state)) << "no chart flag";
    // A single row gives no chart, even for a report that has the chart flag.
    state.rows.resize(1);
    EXPECT_FALSE(reportChartBars(*reportByKey(QStringLiteral("sales")), state)) << "one row";

    // These rows have an amount and no total, so amount becomes the value column. The text "5" is
    // read as 5, and "x" counts as 0 instead of being skipped, so every label keeps its bar.
    state.rows = Json::parse(std::string_view(R"([{"label":"a","amount":"5"},{"label":"b","amount":"x"}])")).as_array();
    const auto purchases = reportChartBars(*reportByKey(QStringLiteral("purchases")), state);
    ASSERT_TRUE(purchases);
    EXPECT_EQ(purchases->valueColumn, QStringLiteral("amount"));
    EXPECT_EQ(purchases->values, (std::vector<double>{5, 0}));
}
