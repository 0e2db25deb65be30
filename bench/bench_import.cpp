#include "bench_main.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/theme/app_theme.h"
#include "fake_server.h"
#include "features/products/data/catalog_store.h"
#include "features/products/import/import_cubit.h"
#include "features/products/import/import_uploads.h"
#include "features/products/import/parse_sheet.h"
#include "features/products/ui/import/review_step.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <memory>

// A spreadsheet import of 10,000 rows by 10 columns: reading the workbook, the title row,
// mapping and review, a search keystroke in the review, and the save to the service.
namespace {

constexpr int kImportRows = 10000;

// Made by openpyxl, as a shop's own file would be: a shop-name row, then the ten titles of
// the products template, then the rows.
const QByteArray &importBook()
{
    static const QByteArray book = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.xlsx"));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
book = openpyxl.Workbook()
ws = book.active
ws.append(['Nile Market'])
ws.append(['Name', 'Barcode', 'SKU', 'Category', 'Unit', 'Cost price', 'Selling price', 'Wholesale price', 'Reorder level', 'Quantity'])
for i in range(%1):
    ws.append(['Product %d' % i, 6220000000000 + i, 'SKU-%d' % i, 'Group %d' % (i % 40), 'pc', 5 + i % 90, 12.5 + i % 90, 11, 3, i % 50])
book.save(sys.argv[1])
)").arg(kImportRows),
                      path});
        python.waitForFinished(300000);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    return book;
}

QCoro::Task<json::object> importNowhere(json::array)
{
    co_return json::object{{"created", 0}, {"updated", 0}};
}

// A holder with the big sheet read and its columns guessed.
std::unique_ptr<ImportCubit> loadedCubit(ImportCubit::Upload upload = importNowhere)
{
    auto cubit = std::make_unique<ImportCubit>(productSpec(), std::move(upload));
    QCoro::waitFor(cubit->load(importBook()));
    return cubit;
}

void BM_ImportParse10000Rows(benchmark::State &bench)
{
    const QByteArray &book = importBook();
    for (auto _ : bench)
        benchmark::DoNotOptimize(parseSheet(book).size());
    bench.counters["file_kb"] = double(book.size()) / 1024.0;
}
BENCHMARK(BM_ImportParse10000Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The longest the event loop waits between two 1 ms ticks while the worker parses.
void BM_ImportLoopGapWhileParsing(benchmark::State &bench)
{
    const QByteArray &book = importBook();
    qint64 worst = 0;
    for (auto _ : bench) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        tick.start();
        benchmark::DoNotOptimize(QCoro::waitFor(parseSheetInBackground(book)).size());
        tick.stop();
    }
    bench.counters["loop_gap_ms"] = double(worst);
}
BENCHMARK(BM_ImportLoopGapWhileParsing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same ticks with nothing parsing, for as long as one parse takes: on a loaded machine the
// loop waits for a core too, and this is the gap the parse cannot be blamed for.
void BM_ImportLoopGapIdle(benchmark::State &bench)
{
    qint64 worst = 0;
    for (auto _ : bench) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        tick.start();
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        tick.stop();
    }
    bench.counters["loop_gap_ms"] = double(worst);
}
BENCHMARK(BM_ImportLoopGapIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A new title row (a fresh guess of the columns), then the reviewed rows built from it.
void BM_ImportTitleRowMappingAndReview(benchmark::State &bench)
{
    const std::unique_ptr<ImportCubit> cubit = loadedCubit();
    for (auto _ : bench) {
        cubit->setHeaderRow(1);
        cubit->toReview();
        bench.PauseTiming();
        cubit->backToColumns();
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_ImportTitleRowMappingAndReview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// One letter typed into the review's search: the rows filtered and those in view laid out.
void BM_ImportSearchKeystroke(benchmark::State &bench)
{
    const std::unique_ptr<ImportCubit> cubit = loadedCubit();
    cubit->toReview();
    QWidget window;
    window.resize(1280, 800);
    auto *step = new ReviewStep(std::get<ImportReview>(cubit->state()), cubit.get(), &window);
    step->resize(1100, 700);
    window.show();
    QApplication::processEvents();
    const QStringList typed{QStringLiteral("product 12"), QStringLiteral("product 1")};
    int i = 0;
    for (auto _ : bench) {
        step->searchField()->setText(typed[i++ % 2]);
        step->list()->viewport()->repaint();
    }
    bench.counters["shown"] = double(step->list()->rows().size());
}
BENCHMARK(BM_ImportSearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The 10,000 rows saved in 20 requests to the in-process fake service over loopback HTTP.
void BM_ImportSaveToFakeService(benchmark::State &bench)
{
    FakeApi::Server server;
    server.start();
    ApiClient client(server.origin());
    client.setToken(server.state().issueToken(1));
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    CatalogStore catalog(*db);
    qint64 created = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        const std::unique_ptr<ImportCubit> cubit = loadedCubit(ImportUploads::products(client, catalog));
        cubit->toReview();
        bench.ResumeTiming();
        QCoro::waitFor(cubit->save());
        created = std::get<ImportDone>(cubit->state()).created + std::get<ImportDone>(cubit->state()).updated;
    }
    bench.counters["rows_saved"] = double(created);
}
BENCHMARK(BM_ImportSaveToFakeService)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::apply(true);
    return runBenchmarks(argc, argv);
}
