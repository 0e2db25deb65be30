/*
 * Times how long a report takes to appear, for a long unpaged reply and for a short, wide page.
 * Each benchmark makes its reply once, and a shared routine parses it anew on every iteration,
 * builds the state and view model, and puts a fresh table into a window that is already on show.
 * Taking the table down again is kept off the clock.
 */
#include "bench_main.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/data/report_cubit.h"
#include "features/reports/data/report_view_model.h"
#include "features/reports/texts.h"
#include "features/reports/ui/report_table.h"

#include <QApplication>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

// A report reply turned into a painted table: the whole path from the decoded reply (rows,
// summary) through the cell texts to the first painted frame of the table.
namespace {

// `lines` picks the shape: an object holding the rows under "lines" with its totals, or a bare
// array with summary and paging beside it. `columns` counts id and name, so 6 gives value_2 to
// value_5.
json::object reportReply(int rows, int columns, bool lines)
{
    json::array list;
    for (int i = 0; i < rows; ++i) {
        json::object row;
        row["id"] = i;
        row["name"] = "Product " + std::to_string(i);
        // Row 3, column 2 gives (111 + 2) % 1000 + 0.25 = 113.25.
        for (int c = 2; c < columns; ++c)
            row["value_" + std::to_string(c)] = (i * 37 + c) % 1000 + 0.25;
        list.push_back(std::move(row));
    }
    if (lines)
        return json::object{{"data", json::object{{"lines", std::move(list)}, {"debit", 10}, {"credit", 10}}}};
    return json::object{{"data", std::move(list)}, {"summary", json::object{{"total", 100}}},
                        {"meta", json::object{{"page", 1}, {"last_page", 50}, {"total", 5000}, {"per_page", rows}}}};
}

void paintReport(benchmark::State &bench, const json::object &reply, const char *key)
{
    const ReportsTexts texts(AppLocalizations::forLocale(QLocale(QLocale::English)));
    // Dereferenced unchecked, so `key` must name a report in the catalogue.
    const ReportDef &def = *reportByKey(QString::fromLatin1(key));
    QWidget window;
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    // Shown and settled before the loop, so that the window's own first showing isn't timed.
    window.show();
    QApplication::processEvents();
    for (auto _ : bench) {
        ReportState state;
        ReportCubit::Parsed parsed = ReportCubit::parseReply(reply);
        state.loading = false;
        state.rows = std::move(parsed.rows);
        state.summary = std::move(parsed.summary);
        const ReportViewModel model = ReportViewModel::of(def, state, texts, window.layoutDirection());
        auto *table = new ReportTable(def, state, model, &window);
        layout->addWidget(table);
        // Lets the layout give the new table its place; the repaint after it then paints at once
        // instead of queuing.
        QApplication::processEvents();
        table->table()->viewport()->repaint();
        bench.PauseTiming();
        // Deleting the table also takes it out of the layout, so the next one has the window to
        // itself. It must go within the iteration, before the def's companions `state` and `model`
        // that it was built from.
        delete table;
        QApplication::processEvents();
        bench.ResumeTiming();
    }
}

void BM_ReportUnpaged5000LinesToPaintedTable(benchmark::State &bench)
{
    paintReport(bench, reportReply(5000, 6, true), "trial_balance");
}
BENCHMARK(BM_ReportUnpaged5000LinesToPaintedTable)->Unit(benchmark::kMillisecond);

void BM_ReportPageOf100RowsBy12ColumnsToPaintedTable(benchmark::State &bench)
{
    paintReport(bench, reportReply(100, 12, false), "stock_value");
}
BENCHMARK(BM_ReportPageOf100RowsBy12ColumnsToPaintedTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Applied once the application exists and before any widget is made, so no iteration pays for
    // it.
    AppTheme::apply(true);
    return runBenchmarks(argc, argv);
}
