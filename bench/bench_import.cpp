#include "bench_main.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/theme/app_theme.h"
#include "core/widgets/lists/search_field.h"
#include "fake_server.h"
#include "features/products/data/catalog_store.h"
#include "features/products/import/import_cubit.h"
#include "features/products/import/import_uploads.h"
#include "features/products/import/parse_sheet.h"
#include "features/products/ui/import/columns_step.h"
#include "features/products/ui/import/review_step.h"
#include "fake_clock.h"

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

// The review as the wizard gets it: a large one is built on a worker while the loop turns.
void reviewNow(ImportCubit &cubit)
{
    cubit.toReview();
    while (!std::holds_alternative<ImportReview>(cubit.state()))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A holder with the big sheet read and its columns guessed.
std::unique_ptr<ImportCubit> loadedCubit(ImportCubit::Upload upload = importNowhere)
{
    auto cubit = std::make_unique<ImportCubit>(productSpec(), std::move(upload));
    QCoro::waitFor(cubit->load(importBook()));
    return cubit;
}

// Runs `wait` while a timer asks the event loop for a turn every millisecond: the longest the
// loop went without one, in ms.
template<typename Wait>
qint64 importLongestGap(const Wait &wait)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    wait();
    tick.stop();
    return std::max(longest, clock.elapsed() - last);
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
    for (auto _ : bench)
        worst = std::max(worst, importLongestGap([&] {
                             benchmark::DoNotOptimize(QCoro::waitFor(parseSheetInBackground(book)).rows.size());
                         }));
    bench.counters["loop_gap_ms"] = double(worst);
}
BENCHMARK(BM_ImportLoopGapWhileParsing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same ticks with nothing parsing, for as long as one parse takes: on a loaded machine the
// loop waits for a core too, and this is the gap the parse cannot be blamed for.
void BM_ImportLoopGapIdle(benchmark::State &bench)
{
    qint64 worst = 0;
    for (auto _ : bench)
        worst = std::max(worst, importLongestGap([] {
                             QEventLoop loop;
                             QTimer::singleShot(250, &loop, &QEventLoop::quit);
                             loop.exec();
                         }));
    bench.counters["loop_gap_ms"] = double(worst);
}
BENCHMARK(BM_ImportLoopGapIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A new title row (a fresh guess of the columns), then the reviewed rows built from it.
void BM_ImportTitleRowMappingAndReview(benchmark::State &bench)
{
    const std::unique_ptr<ImportCubit> cubit = loadedCubit();
    for (auto _ : bench) {
        cubit->setHeaderRow(1);
        reviewNow(*cubit);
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
    reviewNow(*cubit);
    // The search waits for a pause in typing: the pause is passed at once, so that what is
    // timed is the filtering and drawing, not the wait. The clock outlives the window, whose
    // search field stops its timer on it as it goes.
    FakeClock clock;
    QWidget window;
    window.resize(1280, 800);
    auto *step = new ReviewStep(std::get<ImportReview>(cubit->state()), cubit.get(), 1100, &clock, &window);
    step->resize(1100, 700);
    window.show();
    QApplication::processEvents();
    const QStringList typed{QStringLiteral("product 12"), QStringLiteral("product 1")};
    int i = 0;
    for (auto _ : bench) {
        step->searchField()->edit()->setText(typed[i++ % 2]);
        clock.advance(SearchField::debounceMs);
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
        reviewNow(*cubit);
        bench.ResumeTiming();
        QCoro::waitFor(cubit->save());
        created = std::get<ImportDone>(cubit->state()).created + std::get<ImportDone>(cubit->state()).updated;
    }
    bench.counters["rows_saved"] = double(created);
}
BENCHMARK(BM_ImportSaveToFakeService)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Packs the worksheet XML a script left in `sheet` into a one-sheet workbook at sys.argv[1].
constexpr const char *kPackSheet = R"(
out = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
out.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
out.writestr('xl/workbook.xml', '<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
out.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
out.writestr('xl/worksheets/sheet1.xml', sheet)
out.close()
)";

// Hostile workbooks, each run through the import as the wizard runs it: the file read on the
// worker while the event loop ticks every millisecond, then (when the file is taken) the
// columns step built, the review built and its step shown, each on the event loop.
//
// Measured 2026-12-15 in Release under taskset -c 0,1 on the shared 8-core machine at a load
// average of 12 to 15, medians of 3. The budget: under 10x the uncompressed sheet and never
// over 1 GB.
//   11.7 MB workbook, 95,000 rows x 10 columns, 50 MB of sheet XML: imported in 5.9 s; peak
//       235 MB, 183 MB over the start; longest event-loop gap 158 ms, showing the columns step
//       (the first window of the process); the review is built on a worker in 0.56 s with the
//       loop turning (gap 6 ms) and its step shown in 131 ms. Before: 9.4 s, 225 MB over the
//       start, gap 1.3 s (the review built on the loop), its step shown in 0.65 s.
//   3.8 MB workbook, one cell of 250 million characters, 250 MB of sheet XML: refused as a
//       cell over 32,767 characters in 38 ms; peak under 1 MB over the start; gap 6 ms
//   1,000,000 rows x 10 columns, 36 MB, 332 MB of sheet XML: refused at 100,000 rows in
//       2.4 s; peak 36 MB over the start (137 MB in one run of three); gap 27 ms. Before:
//       gap 0.5 s: the bytes were copied on the loop (once by the reader, once here).
// Before, the first two froze the window for minutes at 7.7 GB and 4.3 GB.
const QByteArray &hostileBook(int which)
{
    static QByteArray books[3];
    if (!books[which].isEmpty())
        return books[which];
    static const char *scripts[3] = {
        // Ten columns of texts that differ row to row, as an export of a large shop's list.
        R"(
import sys, random, openpyxl
random.seed(7)
book = openpyxl.Workbook(write_only=True)
ws = book.create_sheet()
ws.append(['Name', 'Barcode', 'SKU', 'Category', 'Unit', 'Cost price', 'Selling price', 'Wholesale price', 'Reorder level', 'Quantity'])
letters = 'abcdefghijklmnopqrstuvwxyz'
for i in range(95000):
    name = ''.join(random.choice(letters) for _ in range(92))
    ws.append([name, 6220000000000 + i, 'SKU-%s' % ''.join(random.choice(letters) for _ in range(16)), 'Group %d' % (i % 40), 'pc',
               round(random.random() * 90, 2), round(random.random() * 99, 2), 11, 3, i % 50])
book.save(sys.argv[1])
)",
        // One cell of 250 million characters, mostly one letter with a stray one now and then
        // (so the file stays a few MB, as such a file found in the wild did), then a row.
        R"(
import sys, random, zipfile
random.seed(7)
pieces = []
total = 0
while total < 250000000:
    n = random.randint(150, 250)
    pieces.append('x' * n + random.choice('abcdefghijklmnopqrstuvwxyz'))
    total += n + 1
text = ''.join(pieces)[:250000000]
sheet = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1" t="inlineStr"><is><t>Price</t></is></c></row>'
         '<row r="2"><c r="A2" t="inlineStr"><is><t>' + text + '</t></is></c><c r="B2"><v>5</v></c></row>'
         '</sheetData></worksheet>')
)",
        // A million rows of ten columns, written as openpyxl writes cells.
        R"(
import sys, zipfile
rows = []
cols = 'ABCDEFGHIJ'
for r in range(1, 1000002):
    cells = ''.join('<c r="%s%d" t="inlineStr"><is><t>Item %d</t></is></c>' % (cols[0], r, r)
                    + ''.join('<c r="%s%d"><v>%d</v></c>' % (c, r, r % 97 + k) for k, c in enumerate(cols[1:])))
    rows.append('<row r="%d">%s</row>' % (r, cells))
sheet = '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + ''.join(rows) + '</sheetData></worksheet>'
)",
    };
    // Making them takes minutes: books made before can be handed in from a folder.
    if (const QString made = qEnvironmentVariable("TAVLINO_BENCH_BOOKS"); !made.isEmpty()) {
        QFile file(made + QStringLiteral("/hostile%1.xlsx").arg(which));
        if (file.open(QIODevice::ReadOnly)) {
            books[which] = file.readAll();
            return books[which];
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
    QProcess python;
    // The last two write the sheet's XML themselves.
    const QString script = QString::fromUtf8(scripts[which]) + (which > 0 ? QString::fromUtf8(kPackSheet) : QString());
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    python.waitForFinished(900000);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    books[which] = file.readAll();
    return books[which];
}

// The process's peak resident memory since the last reset, in MB; a reset starts anew.
double importPeakMb(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        return 0;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void BM_ImportHostileWorkbook(benchmark::State &bench)
{
    const QByteArray &book = hostileBook(int(bench.range(0)));
    qint64 gap = 0;
    double peak = 0;
    double baseline = 0;
    bool taken = false;
    QString refusal;
    qint64 loadGap = 0;
    qint64 reviewGap = 0;
    double columnsMs = 0;
    double reviewMs = 0;
    double reviewStepMs = 0;
    for (auto _ : bench) {
        QApplication::processEvents();
        baseline = importPeakMb(false);
        importPeakMb(true);
        baseline = std::min(baseline, importPeakMb(false));
        {
            ImportCubit cubit(productSpec(), importNowhere);
            // The file's bytes as the wizard holds them once the file is read.
            QByteArray bytes(book.constData(), book.size());
            loadGap = importLongestGap([&] { QCoro::waitFor(cubit.load(std::move(bytes))); });
            gap = std::max(gap, loadGap);
            // Each step below runs on the event loop: its whole time is a gap.
            const auto onLoop = [&](auto step) {
                QElapsedTimer took;
                took.start();
                step();
                QApplication::processEvents();
                gap = std::max(gap, took.elapsed());
                return double(took.elapsed());
            };
            if (const auto *columns = std::get_if<ImportColumns>(&cubit.state())) {
                taken = true;
                QWidget window;
                window.resize(1280, 800);
                columnsMs = onLoop([&] {
                    auto *step = new ColumnsStep(*columns, &cubit, &window);
                    step->resize(1100, 700);
                    window.show();
                });
                // Built on a worker while the loop turns every millisecond: the gap is what the
                // loop itself waited, the time until the review is there.
                QElapsedTimer took;
                took.start();
                reviewGap = importLongestGap([&] {
                    reviewNow(cubit);
                    QApplication::processEvents();
                });
                gap = std::max(gap, reviewGap);
                reviewMs = double(took.elapsed());
                reviewStepMs = onLoop([&] {
                    auto *step = new ReviewStep(std::get<ImportReview>(cubit.state()), &cubit, 1100, nullptr, &window);
                    step->resize(1100, 700);
                    step->show();
                });
            } else {
                refusal = std::get<ImportUpload>(cubit.state()).error.value_or(QString());
            }
            peak = std::max(peak, importPeakMb(false));
        }
    }
    bench.counters["file_mb"] = double(book.size()) / (1024.0 * 1024.0);
    bench.counters["peak_mb"] = peak;
    bench.counters["peak_over_start_mb"] = peak - baseline;
    bench.counters["loop_gap_ms"] = double(gap);
    bench.counters["imported"] = taken ? 1 : 0;
    // What each step after the file was read took: the columns step shown and the review step
    // shown (on the loop), the review built (on a worker).
    bench.counters["columns_step_ms"] = columnsMs;
    bench.counters["review_ms"] = reviewMs;
    bench.counters["review_step_ms"] = reviewStepMs;
    // The longest the loop went without a turn while the file was read and while the review was
    // built, each on a worker.
    bench.counters["load_gap_ms"] = double(loadGap);
    bench.counters["review_gap_ms"] = double(reviewGap);
    bench.SetLabel(taken ? "imported" : ("refused: " + refusal).toStdString());
}
// 0: the 11.7 MB workbook; 1: one cell of 250 million characters; 2: a million rows.
BENCHMARK(BM_ImportHostileWorkbook)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::apply(true);
    return runBenchmarks(argc, argv);
}
