/*
 * Drives the report screen, its spreadsheet export and its printout against a fake service. Tests
 * sell through the client, open a ReportPage in the fixture's window, and compare what the page
 * shows, saves and prints with the requests the server recorded and the state the page's cubit
 * holds. Sales have to be posted before the page that should show them is opened, because opening
 * it starts the first load, and each later load needs a settle before the table is read. Exported
 * workbooks and PDFs are read back from a temporary folder, so the checks look at the finished
 * files.
 */
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_cubit.h"
#include "core/utils/fmt.h"
#include "core/printing/printer_service.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/desk/desk_tile_group.h"
#include "core/widgets/error_state.h"
#include "core/widgets/pagination_bar.h"
#include "core/widgets/segmented_choice.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/data/report_cubit.h"
#include "features/reports/texts.h"
#include "features/reports/ui/report_page.h"
#include "features/reports/ui/report_table.h"
#include "features/reports/ui/reports_hub_page.h"
#include "support/fake_clock.h"
#include "support/fake_file_selector.h"
#include "support/fake_printers.h"
#include "support/fake_url_launcher.h"
#include "support/pdf_tools.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"
#include "support/xlsx_tools.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonObject>
#include <QTableView>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using TestPrinters::FakePrinting;
using TestPrinters::FakeSpooler;
using TestSupport::await;

// Returns the first value sent under the key. A parameter that was not sent gives a marker text,
// so a comparison can tell it from one sent with an empty value.
QString reportQueryValue(const QList<std::pair<QString, QString>> &query, const char *key)
{
    for (const auto &[k, v] : query)
        if (k == QLatin1String(key))
            return v;
    return QStringLiteral("<absent>");
}

// A signed-in owner's report screen over the fake service, with the test's save dialog and
// no printer at all.
class ReportPageTest : public SessionTest
{
protected:
    // The base fixture supplies the db, client, cubit and server used here, so it runs first. A
    // failed assertion in SetUp makes gtest skip the test body, so no test runs without its
    // temporary folder.
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(home.isValid());
        await(cubit->login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        locale = std::make_unique<LocaleCubit>(*db, *client);
        PrinterService::Transports transports;
        transports.spooler = std::make_shared<FakeSpooler>();
        transports.bluetooth = std::make_shared<NoBluetoothPrinting>();
        transports.printing = std::make_shared<FakePrinting>();
        transports.documentsFolder = home.filePath(QStringLiteral("Documents"));
        // The date is the machine's own because the tests compare the page's period with
        // QDate::currentDate(); only the time of day is fixed, at ten.
        clock->setNow(QDateTime(QDate::currentDate(), QTime(10, 0)));
        services.clock = clock;
        services.printer = std::make_unique<PrinterService>(*db, transports);
        services.files = files;
        services.urlLauncher = launcher;
        window = TestUi::window(TestUi::english(), {1280, 800});
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        // The scope is handed the address of services as well as the cubit and the locale, so all
        // three have to outlive the window.
        new AppScope(window.get(), &services, cubit.get(), nullptr, locale.get());
    }

    // Tears down in the reverse order of use: the window with its pages goes first, pending events
    // then run while the services still exist, and the printer service goes before the base
    // fixture because it was built on that fixture's db.
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        services.printer.reset();
        SessionTest::TearDown();
    }

    // Posts a one-line cash sale. The payment is twice the line's sum, so sell(1, 2, 100) pays 400
    // for 200 of goods and is never short. A fresh uuid keeps each call a separate invoice, and no
    // issue date is sent, which leaves the date to the service.
    void sell(qint64 productId, double quantity, double price)
    {
        json::object body{{"uuid", Json::jstr(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                          {"type", "sale"},
                          {"warehouse_id", 1},
                          {"items", json::array{json::object{{"product_id", productId}, {"quantity", quantity}, {"unit_price", price}}}},
                          {"payments", json::array{json::object{{"method", "cash"}, {"amount", quantity * price * 2}}}}};
        await(client->post(QStringLiteral("/invoices"), json::value(body)));
    }

    // Opens the report and returns once its first load is over. The key has to be in the catalog,
    // since the looked-up definition is dereferenced unchecked. The layout gives the page to the
    // window, so a test that opens several in turn deletes the one it has finished with.
    ReportPage *open(const char *key)
    {
        auto *page = new ReportPage(*client, *cubit, *reportByKey(QString::fromLatin1(key)), clock.get());
        window->layout()->addWidget(page);
        window->show();
        settle(page);
        return page;
    }

    // Waits for a load to end. The first settle lets a load that starts from a queued event raise
    // the loading flag, without which the wait could pass on the old state; the last one lets the
    // widgets catch up with the new state. After five seconds it records a failure but the test
    // goes on.
    static void settle(ReportPage *page)
    {
        TestUi::settle();
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->cubit()->state().loading; }, 5000));
        TestUi::settle();
    }

    // Searches from the newest request backwards and skips those outside /reports/, such as posted
    // invoices. With no report request it returns an empty list, for which reportQueryValue gives
    // its absent marker.
    QList<std::pair<QString, QString>> lastReportQuery()
    {
        for (qsizetype i = server->requests().size() - 1; i >= 0; --i)
            if (server->requests().at(i).path.startsWith(QStringLiteral("/reports/")))
                return server->requests().at(i).query;
        return {};
    }

    QTemporaryDir home;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeFileSelector> files = std::make_shared<FakeFileSelector>();
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    AppServices services;
    std::unique_ptr<LocaleCubit> locale;
    // Declared after services and locale, which its AppScope points to: members are destroyed in
    // reverse order, so the window would go before them even without TearDown.
    std::unique_ptr<QWidget> window;
};

} // namespace

// The period ends on the given day and not at the month's end: 2 March 2026 gives 1 March to 2
// March. The balances report takes no dates, so its patch is empty.
TEST(ReportOpening, DatedReportsOpenOnThisMonthSoFar)
{
    const json::object sales = ReportPage::openingPatch(*reportByKey(QStringLiteral("sales")), QDate(2026, 3, 2));
    EXPECT_EQ(Json::writeStd(sales), R"({"from":"2026-03-01","to":"2026-03-02"})");
    EXPECT_TRUE(ReportPage::openingPatch(*reportByKey(QStringLiteral("balances")), QDate(2026, 3, 2)).empty());
}

TEST_F(ReportPageTest, SalesOpensOnDaysOfThisMonthAndPagesBack)
{
    // Products 1 to 12 are sold once each at 10 to 21, which makes twelve rows when grouped by
    // product.
    for (int i = 0; i < 12; ++i)
        sell(1 + i, 1, 10 + i);
    ReportPage *page = open("sales");
    const auto query = lastReportQuery();
    QStringList keys;
    for (const auto &[k, v] : query)
        keys << k;
    // The comparison covers the order and the whole set of parameters, so it also shows that the
    // first load sends no page number.
    EXPECT_EQ(keys, (QStringList{"per_page", "group", "from", "to"}));
    EXPECT_EQ(reportQueryValue(query, "group"), QStringLiteral("day"));
    EXPECT_EQ(reportQueryValue(query, "from"), Fmt::apiDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1)));
    EXPECT_FALSE(page->allBranches()->isHidden()) << "the seeded store has two branches";

    // By product: twelve rows, two pages of ten, a chart of the page's rows.
    Uncaught::detach(page->cubit()->load(json::object{{"group", "product"}, {"page", 1}}));
    settle(page);
    ASSERT_TRUE(page->table());
    EXPECT_EQ(page->table()->table()->model()->rowCount(), 10);
    ASSERT_TRUE(page->table()->chart());
    EXPECT_EQ(page->table()->chart()->bars().size(), 10);
    {
        // Each row's bar: 16 wide with every corner rounded by 6.
        BarChart *chart = page->table()->chart();
        // The bars grow in when the chart appears, so their geometry is measured only once the
        // animation has ended.
        ASSERT_TRUE(QTest::qWaitFor([chart] { return !chart->isAnimating(); }, 2000));
        const QRectF bar = chart->barRect(0);
        // Two corners of radius 6 take up 12 of the height; a taller bar keeps a straight piece of
        // side between them, which the last check of this block relies on.
        ASSERT_GT(bar.height(), 12);
        EXPECT_EQ(bar.width(), 16);
        const QPainterPath path = chart->barPath(0);
        // The point one pixel in from the corner lies about 7.07 from the rounding's centre at (6,
        // 6), beyond the radius of 6, so a rounded corner leaves it out while a square one would
        // hold it.
        EXPECT_FALSE(path.contains(bar.topLeft() + QPointF(1, 1)));
        EXPECT_FALSE(path.contains(bar.bottomLeft() + QPointF(1, -1)));
        // Halfway up, the same one-pixel inset is inside the bar, which shows that only the
        // corners are cut away.
        EXPECT_TRUE(path.contains(QPointF(bar.left() + 1, bar.center().y())));
    }
    auto *pager = page->findChild<PaginationBar *>();
    ASSERT_TRUE(pager && pager->isVisible());

    // The patch names only the page. The two rows found next are the twelve products less the ten
    // of page one, so the grouping by product has to survive the patch.
    Uncaught::detach(page->cubit()->load(json::object{{"page", 2}}));
    settle(page);
    EXPECT_EQ(page->table()->table()->model()->rowCount(), 2);
    EXPECT_EQ(reportQueryValue(lastReportQuery(), "page"), QStringLiteral("2"));

    // A failed reload keeps the rows on screen and shows no error view.
    server->inject(QStringLiteral("GET"), QStringLiteral("/reports/sales"),
                   FakeApi::Fault::answer(FakeApi::Response::error(500, QStringLiteral("Boom"))).times(1));
    // A load without a patch asks again with the filters already set. The injected fault answers
    // one request only.
    Uncaught::detach(page->cubit()->load());
    settle(page);
    EXPECT_TRUE(page->cubit()->state().error);
    EXPECT_FALSE(page->findChild<ErrorState *>());
    EXPECT_EQ(page->table()->table()->model()->rowCount(), 2);
}

TEST_F(ReportPageTest, ExportAndPrintCarryHeadersRowsAndTotals)
{
    // Both sales fall on the same day, so the report, which opens grouped by day, adds them up in
    // one row.
    sell(1, 2, 100);
    sell(2, 1, 50);
    ReportPage *page = open("sales");
    ASSERT_TRUE(page->exportButton()->isEnabled());

    const QString chosen = home.filePath(QStringLiteral("sales.xlsx"));
    // The fake save dialog answers with this path, so the export writes there without anyone
    // choosing a file.
    files->answers = {chosen};
    await(page->exportSheet());
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cells = XlsxTools::read(file.readAll())[QStringLiteral("cells")].toObject();
    QStringList texts;
    // The cells are keyed by reference and come in the order of the keys, where "A10" stands
    // before "A2", so the texts are searched for and not compared in sequence.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        texts << it.value().toObject()[QStringLiteral("value")].toVariant().toString();
    // The expected line is built from the filters the page holds, so the file has to state the
    // period that was actually asked for.
    const QString period = QStringLiteral("Period: ") + Json::text(page->cubit()->state().filters, "from")
                           + QStringLiteral(" → ") + Json::text(page->cubit()->state().filters, "to");
    EXPECT_TRUE(texts.contains(period)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Name")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Total")));
    // The day's total is a number, not text; the totals row holds the summary's count.
    bool numeric = false;
    // A cell counts only if its type is numeric and its value was read as a number; a figure
    // written as text would meet neither condition.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const QJsonObject cell = it.value().toObject();
        if (cell[QStringLiteral("value")].isDouble() && cell[QStringLiteral("type")].toString() == u"n")
            numeric = true;
    }
    EXPECT_TRUE(numeric);

    await(page->print());
    QFile pdf(home.filePath(QStringLiteral("Documents/Tavlino/Sales.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "no printer: the A4 document is saved";
    const QString printed = PdfTools::text(pdf.readAll());
    EXPECT_TRUE(printed.contains(QStringLiteral("Sales")));
    EXPECT_TRUE(printed.contains(QDate::currentDate().toString(Qt::ISODate)));
}

// A cell reference's column letters and row number ("C12" gives "C" and 12).
std::pair<QString, int> reportCellAt(const QString &reference)
{
    // A column can have more than one letter: "AB7" gives "AB" and 7. A reference without digits
    // gives row 0, which no real row has.
    qsizetype digits = 0;
    while (digits < reference.size() && !reference.at(digits).isDigit())
        ++digits;
    return {reference.left(digits), reference.mid(digits).toInt()};
}

// Every report's file holds every row of its filters, whichever page the screen shows, and
// its totals row holds, as the reader finds it, the summary's figure under each column the
// summary names; the printout holds every row too.
TEST_F(ReportPageTest, EveryReportsFileHoldsEveryRowUnderTheSummarysTotals)
{
    // More products than a page of five, two of them on one invoice: the service's count of
    // invoices is not what the product rows' counts add up to.
    for (int i = 0; i < 12; ++i)
        sell(1 + i, 1 + i % 3, 10.125 + i * 3.1);
    // The payment is exact: 15 + 2 × 25 = 65. With the twelve sales above there are now 13
    // invoices but 14 product lines, so a total added up from the product rows would differ from
    // the service's count.
    await(client->post(QStringLiteral("/invoices"),
                       json::value(json::object{{"uuid", Json::jstr(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                                                {"type", "sale"},
                                                {"warehouse_id", 1},
                                                {"items", json::array{json::object{{"product_id", 30}, {"quantity", 1}, {"unit_price", 15}},
                                                                      json::object{{"product_id", 31}, {"quantity", 2}, {"unit_price", 25}}}},
                                                {"payments", json::array{json::object{{"method", "cash"}, {"amount", 65}}}}})));
    // The loop skips some reports and some checks, so these counters are compared with minimums at
    // the end; otherwise the test could pass after checking next to nothing.
    int exported = 0;
    int paged = 0;
    int totalledReports = 0;
    for (const ReportDef &def : reportCatalog()) {
        SCOPED_TRACE(def.key.toStdString());
        ReportPage *page = open(def.key.toLatin1().constData());
        // Grouped by product, the sales report has 14 rows, enough to run over a page of five; by
        // day, today's sales would share one row.
        if (def.key == u"sales") {
            Uncaught::detach(page->cubit()->load(json::object{{"group", "product"}, {"page", 1}}));
            settle(page);
        }
        // Export is disabled for a report without rows, so there is no file to check for it.
        if (!page->exportButton()->isEnabled()) {
            delete page;
            continue;
        }
        // The columns as the first page has them (a second page may hold no row).
        const QStringList columns = page->cubit()->state().columns();
        // Small pages, the second on screen: the file must not follow the screen's page.
        if (page->cubit()->state().meta) {
            Uncaught::detach(page->cubit()->load(json::object{{"per_page", 5}, {"page", 2}}));
            settle(page);
        }
        const ReportState &shown = page->cubit()->state();
        // A paged report states its full count in the meta data, while an unpaged one has all its
        // rows in the state. Sales by product gives 14 here although the screen holds five rows,
        // which counts it as paged.
        const qint64 wholeCount = shown.meta ? Fmt::toInt(Json::find(*shown.meta, "total")) : qint64(shown.rows.size());
        if (wholeCount > qint64(shown.rows.size()))
            ++paged;

        const QString chosen = home.filePath(def.key + QStringLiteral(".xlsx"));
        files->answers = {chosen};
        await(page->exportSheet());
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject book = XlsxTools::read(file.readAll());
        ++exported;
        const QJsonObject cells = book[QStringLiteral("cells")].toObject();
        // The rows follow the row of headings (the first column's heading in column A) and end
        // where the footer's blank row begins, or the totals row when there is one.
        ASSERT_FALSE(columns.isEmpty());
        const QString firstHeading = columnTitle(ReportsTexts(AppLocalizations::forLocale(TestUi::english())), columns.first());
        int headerRow = 0;
        // Other lines, such as the period, can stand above the headings, so the heading row is
        // looked for in the first nine rows. The search stops at the first match, and 0 means that
        // none was found.
        for (int row = 1; row < 10 && headerRow == 0; ++row)
            if (cells[QStringLiteral("A%1").arg(row)].toObject()[QStringLiteral("value")].toString() == firstHeading)
                headerRow = row;
        ASSERT_GT(headerRow, 0);
        const int firstRow = headerRow + 1;
        // With the headings in row 4, for example, 14 rows fill rows 5 to 18, and the totals row
        // is 19.
        const int lastRow = firstRow + int(wholeCount) - 1;
        // A cell in A or B is enough, so a row whose first column is empty still counts as
        // written.
        for (int row = firstRow; row <= lastRow; ++row)
            EXPECT_TRUE(cells.contains(QStringLiteral("A%1").arg(row)) || cells.contains(QStringLiteral("B%1").arg(row))) << row;
        if (shown.summary.empty()) {
            EXPECT_FALSE(cells.contains(QStringLiteral("A%1").arg(lastRow + 1))) << "no totals row";
            continue;
        }
        int totalled = 0;
        for (int c = 0; c < columns.size(); ++c) {
            // One letter per column, which holds for up to 26 columns.
            const QString reference = QString(QChar(u'A' + c)) + QString::number(lastRow + 1);
            const QJsonValue value = cells[reference].toObject()[QStringLiteral("value")];
            const json::string key = Json::jstr(columns.at(c));
            const json::value *figure = Json::find(shown.summary, Json::sv(key));
            // Three cases: a numeric figure has to appear under its column, a column the summary
            // does not name stays blank apart from the label in the first, and a figure that is
            // not a number is left unchecked.
            if (figure && figure->is_number()) {
                ++totalled;
                // The tolerance is far below a cent, so a total rounded to two decimals on its way
                // into the file would fail.
                EXPECT_NEAR(value.toDouble(), Json::num(*figure), 1e-9) << reference.toStdString();
            } else if (!figure) {
                // Reading a cell that does not exist also gives an empty string, so a missing cell
                // and a blank one both pass.
                EXPECT_EQ(value.toString(), c == 0 ? QStringLiteral("Total") : QString()) << reference.toStdString();
            }
        }
        if (totalled > 0)
            ++totalledReports;
        if (def.key == u"sales") {
            const int countColumn = int(columns.indexOf(QStringLiteral("count")));
            // A missing column would give -1 and turn the reference below into one before "A".
            ASSERT_GE(countColumn, 0);
            const QString reference = QString(QChar(u'A' + countColumn)) + QString::number(lastRow + 1);
            EXPECT_EQ(cells[reference].toObject()[QStringLiteral("value")].toDouble(), 13) << "invoices, not product lines";
        }

        // The printout lists every row as well: each row's first cell is in its text.
        if (def.key == u"sales") {
            await(page->print());
            QFile pdf(home.filePath(QStringLiteral("Documents/Tavlino/Sales.pdf")));
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            // Names that mix Arabic and Latin ("قميص - L / أسود") come back word for word; the
            // reader orders the words of a mixed line by its own rules.
            const QString printed = PdfTools::text(pdf.readAll());
            // Here c runs over sheet rows, not columns. The labels come from the workbook just
            // checked, so the PDF has to name all 14 products and not only the five on screen.
            for (int c = firstRow; c <= lastRow; ++c) {
                const QString label = cells[QStringLiteral("A%1").arg(c)].toObject()[QStringLiteral("value")].toString();
                for (const QString &word : label.split(u' ', Qt::SkipEmptyParts))
                    EXPECT_TRUE(printed.contains(word)) << word.toStdString() << " of " << label.toStdString();
            }
        }
        delete page;
    }
    // These are lower bounds, so the catalog can gain reports without breaking the test.
    EXPECT_GE(exported, 8);
    // A report whose summary names none of its columns (low stock counts items) has a totals
    // row of its label alone.
    EXPECT_GE(totalledReports, 5);
    EXPECT_GE(paged, 1) << "at least one report ran over more than one page";
}

// Weighed goods move by the gram: the movement summary's in, out and net are quantities in the
// file and on paper, never cents, and its totals row is the service's own.
TEST_F(ReportPageTest, StockMovementsKeepWeighedQuantitiesInTheFileAndThePrintout)
{
    // The quantities are chosen so that rounding shows: they add up to 0.875, but rounded to cents
    // first they would give 0.38 + 0.38 + 0.13 = 0.89.
    const QList<std::pair<qint64, double>> sold = {{14, 0.375}, {16, 0.375}, {18, 0.125}}; // weighed
    for (const auto &[product, quantity] : sold)
        sell(product, quantity, 20);
    ReportPage *page = open("movements");
    const ReportState &shown = page->cubit()->state();
    ASSERT_EQ(shown.rows.size(), 3u);
    ASSERT_DOUBLE_EQ(Fmt::toDouble(Json::find(shown.summary, "out")), 0.875);

    const QString chosen = home.filePath(QStringLiteral("movements.xlsx"));
    files->answers = {chosen};
    // A QCoro task starts running as soon as it is called and goes on until it first has to wait,
    // so the two checks below look at the buttons in the middle of the export.
    QCoro::Task<> exporting = page->exportSheet();
    // While the file's pages are fetched both actions stay as they were.
    EXPECT_TRUE(page->exportButton()->isEnabled());
    EXPECT_TRUE(page->printButton()->isEnabled());
    // The task can only be moved, so it is handed over here and not used again.
    await(std::move(exporting));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cells = XlsxTools::read(file.readAll())[QStringLiteral("cells")].toObject();
    const auto cell = [&cells](const QString &column, int row) {
        return cells[column + QString::number(row)].toObject();
    };
    // Where the heading "Out" stands, and the rows under it by their names.
    QString outColumn, nameColumn;
    // Zero stands for a row not yet found. The assertion that the totals row lies below the
    // headings fails if the label "Total" never turned up.
    int headerRow = 0, totalsRow = 0;
    QMap<QString, int> rowOf;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const auto [column, row] = reportCellAt(it.key());
        const QString text = it.value().toObject()[QStringLiteral("value")].toString();
        if (text == u"Out") {
            outColumn = column;
            headerRow = row;
        } else if (text == u"Name") {
            nameColumn = column;
        } else if (text == u"Total") {
            totalsRow = row;
        }
    }
    ASSERT_FALSE(outColumn.isEmpty());
    // Only the rows between the headings and the totals are indexed, so neither of those can pass
    // for a product.
    for (int row = headerRow + 1; row < totalsRow; ++row)
        rowOf[cell(nameColumn, row)[QStringLiteral("value")].toString()] = row;
    const QMap<QString, double> expected = {{"Potatoes", 0.375}, {"Onions", 0.375}, {"Apples", 0.125}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(rowOf.contains(it.key()));
        const QJsonObject out = cell(outColumn, rowOf.value(it.key()));
        EXPECT_DOUBLE_EQ(out[QStringLiteral("value")].toDouble(), it.value());
        // The value alone does not settle what a reader sees: 0.375 under a format of two decimals
        // would be displayed as 0.38.
        EXPECT_EQ(out[QStringLiteral("format")].toString(), QStringLiteral("#,##0.000;[Red]-#,##0.000"));
    }
    ASSERT_GT(totalsRow, headerRow);
    const QJsonObject outTotal = cell(outColumn, totalsRow);
    EXPECT_DOUBLE_EQ(outTotal[QStringLiteral("value")].toDouble(), 0.875) << "the service's total, not the cents added up";
    EXPECT_EQ(outTotal[QStringLiteral("format")].toString(), QStringLiteral("#,##0.000;[Red]-#,##0.000"));

    await(page->print());
    QFile pdf(home.filePath(QStringLiteral("Documents/Tavlino/Stock movement summary.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QString printed = PdfTools::text(pdf.readAll());
    EXPECT_TRUE(printed.contains(QStringLiteral("0.375"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("0.125")));
    EXPECT_TRUE(printed.contains(QStringLiteral("0.875"))) << "the summary's out";
    // Rounding to cents would print these two figures. Neither is part of a correct one such as
    // 0.375 or 0.125, so finding it could only mean a rounded quantity.
    EXPECT_FALSE(printed.contains(QStringLiteral("0.38")));
    EXPECT_FALSE(printed.contains(QStringLiteral("0.13")));
}

TEST_F(ReportPageTest, BalancesSendsOnlyThePageSizeAndSwitchesSides)
{
    ReportPage *page = open("balances");
    QStringList keys;
    for (const auto &[k, v] : lastReportQuery())
        keys << k;
    // No dates go out, in line with the empty opening patch, and the side shown at first is not
    // sent either, although the control already stands on debtors.
    EXPECT_EQ(keys, QStringList{"per_page"});
    auto *side = page->findChild<SegmentedChoice *>(QStringLiteral("balanceSide"));
    ASSERT_TRUE(side);
    EXPECT_EQ(side->value(), QStringLiteral("debtors"));
    EXPECT_EQ(page->table()->table()->model()->rowCount(), 4);

    // Emitting the control's signal takes the place of a click and starts the page's own reload.
    Q_EMIT side->chosen(QStringLiteral("creditors"));
    settle(page);
    EXPECT_EQ(reportQueryValue(lastReportQuery(), "side"), QStringLiteral("creditors"));
    // A new side is a different list, so the page number starts again from 1 and is sent
    // explicitly.
    EXPECT_EQ(reportQueryValue(lastReportQuery(), "page"), QStringLiteral("1"));
    EXPECT_EQ(page->table()->table()->model()->rowCount(), 3);
    EXPECT_FALSE(page->table()->chart()) << "balances draw no chart";
}

TEST_F(ReportPageTest, NoRowsDisableExportButNotPrint)
{
    // A service may count an empty list's pages as 1 or as none: either is one empty page.
    for (const bool noPages : {false, true}) {
        SCOPED_TRACE(noPages ? "no pages" : "one page");
        // Set before the page is opened, because the first load is the one that has to meet the
        // empty list.
        server->setEmptyListsHaveNoPages(noPages);
        server->state().table("expenses").clear();
        ReportPage *page = open("expenses");
        EXPECT_TRUE(page->cubit()->state().rows.empty());
        ASSERT_TRUE(page->cubit()->state().meta);
        // Confirms that the service really answers in the two ways, so that the pager's single
        // text below is checked against both 0 and 1.
        EXPECT_EQ(Fmt::toInt(Json::find(*page->cubit()->state().meta, "last_page")), noPages ? 0 : 1);
        auto *pager = page->findChild<PaginationBar *>();
        ASSERT_TRUE(pager);
        EXPECT_EQ(pager->pageText(), QStringLiteral("Page 1 of 1"));
        EXPECT_FALSE(pager->nextButton()->isEnabled());
        EXPECT_FALSE(page->exportButton()->isEnabled());
        EXPECT_TRUE(page->printButton()->isEnabled());
        // The next pass opens its own page in the same window, so this one is removed first.
        delete page;
    }
}

TEST_F(ReportPageTest, HubShowsTheOwnersFourGroups)
{
    // The hub is built from the session alone and sends its tiles into groups; it needs a
    // signed-in user, since the session is dereferenced.
    auto *hub = new ReportsHubPage(*cubit->session());
    window->layout()->addWidget(hub);
    TestUi::settle();
    QList<int> counts;
    for (DeskTileGroup *group : hub->groups())
        counts << group->tileCount();
    // The list is compared in order, so moving a tile to another group fails even though the total
    // stays at 13.
    EXPECT_EQ(counts, (QList<int>{3, 4, 4, 2}));
}
