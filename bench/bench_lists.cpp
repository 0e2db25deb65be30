// A list of 10,000 server rows paged 100 at a time: how long building and showing one page
// takes, from the holder publishing the page to the rows on screen painted. Goal: one frame
// (16 ms).
#include "bench_main.h"
#include "core/pagination/paged_cubit.h"
#include "core/theme/app_theme.h"
#include "core/widgets/lists/paged_list.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

using Row = json::object;

QList<Row> serverRows()
{
    QList<Row> rows;
    rows.reserve(10000);
    for (int i = 1; i <= 10000; ++i) {
        rows.append(json::object{{"id", i},
                                 {"title", "Expense number " + std::to_string(i)},
                                 {"amount", i * 1.25},
                                 {"date", "2024-03-15"}});
    }
    return rows;
}

QWidget *rowView(QWidget *, const Row &row)
{
    auto *view = new QWidget;
    auto *line = new QHBoxLayout(view);
    line->setContentsMargins(16, 10, 16, 10);
    line->addWidget(new QLabel(Json::qstr(row.at("title").get_string())), 1);
    line->addWidget(new QLabel(Json::qstr(row.at("date").get_string())));
    line->addWidget(new QLabel(QString::number(row.at("amount").to_number<double>(), 'f', 2)));
    return view;
}

void BM_ShowPageOf100(benchmark::State &state)
{
    const QList<Row> all = serverRows();
    PagedCubit<Row> cubit([&all](int page, int perPage, json::object) -> QCoro::Task<Paged<Row>> {
        co_return Paged<Row>::local(all, page, perPage);
    });
    PagedList<Row> list(&cubit, {.itemBuilder = rowView});
    list.resize(1280, 800);
    list.show();
    QCoreApplication::processEvents();
    cubit.setPerPage(100);
    QCoreApplication::processEvents();

    int page = 1;
    for (auto _ : state) {
        page = page % 100 + 1;
        cubit.load(page);
        QCoreApplication::processEvents();
        list.repaint();
    }
    state.counters["built_rows"] = list.rows()->builtRows();
}
BENCHMARK(BM_ShowPageOf100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Rows are polished against the application's style sheet, as in the program.
    AppTheme::apply(true);
    return runBenchmarks(argc, argv);
}
