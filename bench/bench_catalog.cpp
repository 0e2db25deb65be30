#include "bench_main.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/pos_catalog_cubit.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/catalog_workers.h"
#include "features/products/data/held_blocks.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <QCoroTask>
#include <QCoroTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <sys/resource.h>
#include <thread>

// The till with a large catalogue: 100,000 products (2,000 colour-by-size groups of four
// variants, 1,000 goods sold by weight) carrying 150,000 barcodes, and about 150,000 stock
// records over three warehouses. Building the index happens once per change of the products or
// the stock; code look-up and the search typed into the catalogue pane happen per key press.
namespace {

constexpr int kProducts = 100000;
constexpr int kGroups = 2000;
constexpr int kVariantsPerGroup = 4;
constexpr int kWeighed = 1000;
constexpr int kBarcodes = 150000;

const char *const kWords[] = {
    "Milk",   "Cheese", "Juice",  "Bread",  "Rice",   "Pasta",  "Coffee", "Tea",    "Sugar",  "Oil",
    "Soap",   "Shampoo", "Biscuit", "Chips", "Water",  "Butter", "Yogurt", "Honey",  "Jam",    "Flour",
    "لبن",    "جبنة",   "عصير",   "عيش",    "أرز",    "مكرونة", "قهوة",   "شاي",    "سكر",    "زيت",
    "صابون",  "شامبو",  "بسكويت", "شيبسي",  "مياه",   "زبدة",   "زبادي",  "عسل",    "مربى",   "دقيق",
};
const char *const kQualifiers[] = {"Classic", "Light", "Family", "Premium", "Mini", "Extra", "Organic", "Kids",
                                   "كبير",    "صغير",  "عائلي",  "فاخر",    "خفيف", "طبيعي", "بلدي",    "جديد"};
const char *const kSizes[] = {"100 g", "250 g", "500 g", "1 kg", "1 L", "2 L", "6 pcs", "12 pcs"};

std::string barcodeOf(qint64 serial)
{
    return std::to_string(6220000000000LL + serial);
}

struct Catalogue
{
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db;
    std::vector<QString> barcodes;
    std::vector<QString> skus;
    std::vector<QString> scaleCodes;
};

Catalogue &catalogue()
{
    static Catalogue *shared = [] {
        auto *c = new Catalogue;
        c->db = LocalDb::open(c->dir.path());
        std::mt19937 random(20240611);
        const auto pick = [&](auto &list) { return list[random() % std::size(list)]; };

        qint64 serial = 0;
        int barcodes = 0;
        LocalDb::Transaction tx(*c->db);
        for (qint64 id = 1; id <= kProducts; ++id) {
            const bool parent = id <= qint64(kGroups) * (kVariantsPerGroup + 1) && id % (kVariantsPerGroup + 1) == 1;
            const bool variant = id <= qint64(kGroups) * (kVariantsPerGroup + 1) && !parent;
            const bool weighed = id > kProducts - kWeighed;
            const qint64 parentId = variant ? id - ((id - 1) % (kVariantsPerGroup + 1)) : 0;

            std::string name = std::string(pick(kWords)) + " " + pick(kQualifiers) + " " + pick(kSizes) + " "
                + std::to_string(id);
            // Shaped like the service's rows, every field a product carries.
            json::object row{{"id", id},
                             {"name", name},
                             {"sku", nullptr},
                             {"barcodes", json::array()},
                             {"parent_id", variant ? json::value(parentId) : json::value(nullptr)},
                             {"type", weighed ? "weighted" : "standard"},
                             {"track_stock", true},
                             {"allow_negative", weighed},
                             {"track_serials", false},
                             {"track_expiry", id % 3 == 0},
                             {"is_active", id % 97 != 0},
                             {"is_favorite", id % 50 == 0},
                             {"category_id", id % 40},
                             {"brand_id", id % 7 ? json::value(id % 30) : json::value(nullptr)},
                             {"unit_id", weighed ? 2 : 1},
                             {"sell_price", 5 + double(id % 400) / 4},
                             {"cost_price", 4 + double(id % 300) / 4},
                             {"wholesale_price", 4.5 + double(id % 350) / 4},
                             {"min_price", nullptr},
                             {"max_discount_percent", nullptr},
                             {"tax_rate", 14},
                             {"reorder_level", 5},
                             {"image_url", nullptr},
                             {"specs", variant ? json::object{{"size", "M"}, {"color", "Red"}} : json::object{}},
                             {"description", nullptr}};
            std::string sku = weighed ? std::to_string(10000 + id % 90000) : "SKU-" + std::to_string(id);
            row["sku"] = sku;
            json::array codes;
            if (!parent && !weighed) {
                codes.push_back(json::object{{"barcode", barcodeOf(++serial)}, {"multiplier", 1}, {"price", nullptr}});
                ++barcodes;
                if (id % 97 != 0)
                    c->barcodes.push_back(QString::fromStdString(barcodeOf(serial)));
            }
            row["barcodes"] = std::move(codes);
            c->db->putRow(LocalDb::products, row);
            if (id % 97 != 0) {
                c->skus.push_back(QString::fromStdString(sku));
                if (weighed)
                    c->scaleCodes.push_back(QStringLiteral("20%1%2%3")
                                                .arg(QString::fromStdString(sku))
                                                .arg(1250 + id % 500, 5, 10, QLatin1Char('0'))
                                                .arg(id % 10));
            }
            if (!parent) {
                const int warehouses = 1 + int(id % 2);
                for (int w = 1; w <= warehouses; ++w)
                    c->db->put(LocalDb::stock, LocalDb::stockKey(id, w), LocalDb::stockRecord(double(id % 50)));
            }
        }
        // Pack barcodes on the plain products until the catalogue carries its 150,000 codes.
        for (qint64 id = qint64(kGroups) * (kVariantsPerGroup + 1) + 1; barcodes < kBarcodes; ++id) {
            json::object row = *c->db->get(LocalDb::products, id);
            json::array &codes = row["barcodes"].as_array();
            codes.push_back(json::object{{"barcode", barcodeOf(++serial)}, {"multiplier", 12}, {"price", 50}});
            ++barcodes;
            if (id % 97 != 0)
                c->barcodes.push_back(QString::fromStdString(barcodeOf(serial)));
            c->db->putRow(LocalDb::products, row);
        }
        tx.commit();

        std::shuffle(c->barcodes.begin(), c->barcodes.end(), random);
        std::shuffle(c->skus.begin(), c->skus.end(), random);
        // The catalogue is never destroyed (threads may still read it as the program ends), so
        // its 130 MB database would stay behind in the temporary folder after every run.
        std::atexit([] { catalogue().dir.remove(); });
        return c;
    }();
    return *shared;
}

qint64 cpuNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// CPU time of the calling thread.
qint64 threadCpuNs()
{
    return cpuNs(CLOCK_THREAD_CPUTIME_ID);
}

// CPU time of every thread of the process: what a build costs on all its workers together, a
// figure that a machine shared with other work inflates far less than the wall time.
qint64 processCpuNs()
{
    return cpuNs(CLOCK_PROCESS_CPUTIME_ID);
}

// Page faults of the whole process so far. Fresh memory costs one per page touched, and on a
// virtual machine each is dear; unlike the times, the count does not move with the machine's
// load, so it shows what a change of the index's memory does even on a busy machine.
qint64 pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_minflt) + qint64(usage.ru_majflt);
}

// The index of a store that has none yet, as a reader awaits it: both stores read on a worker
// through a snapshot of their own, then the index built there. No memory is kept from a build
// before, as for the first build or one after a quiet spell: every page is fresh.
void BM_BuildIndexNothingKept(benchmark::State &state)
{
    Catalogue &c = catalogue();
    std::size_t products = 0;
    qint64 cpu = 0;
    qint64 faults = 0;
    for (auto _ : state) {
        const qint64 cpuBefore = processCpuNs();
        const qint64 faultsBefore = pageFaults();
        auto store = std::make_unique<CatalogStore>(*c.db); // no index yet: this read builds one
        products = QCoro::waitFor(store->index())->browsable().size();
        benchmark::DoNotOptimize(products);
        cpu += processCpuNs() - cpuBefore;
        faults += pageFaults() - faultsBefore;
        // Letting go of an index happens when the stores change, not as part of a build.
        state.PauseTiming();
        store.reset();
        CatalogWorkers::builds().waitForDone();
        state.ResumeTiming();
    }
    state.counters["browsable"] = double(products);
    state.counters["all_threads_cpu_ms"] = double(cpu) / 1e6 / double(state.iterations());
    state.counters["page_faults"] = double(faults) / double(state.iterations());
}
BENCHMARK(BM_BuildIndexNothingKept)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// A full build after a product changed while the till holds the previous index, as after a
// pull: the previous index goes once the new one is there, and its memory is kept for the next
// build.
void BM_BuildIndexAfterAProductChange(benchmark::State &state)
{
    Catalogue &c = catalogue();
    CatalogStore store(*c.db);
    std::shared_ptr<const CatalogIndex> held = QCoro::waitFor(store.index());
    qint64 cpu = 0;
    qint64 faults = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        json::object row = *c.db->get(LocalDb::products, 12000);
        row["name"] = "Renamed " + std::to_string(round++);
        c.db->putRow(LocalDb::products, row);
        state.ResumeTiming();
        const qint64 cpuBefore = processCpuNs();
        const qint64 faultsBefore = pageFaults();
        std::shared_ptr<const CatalogIndex> next = QCoro::waitFor(store.index());
        cpu += processCpuNs() - cpuBefore;
        faults += pageFaults() - faultsBefore;
        state.PauseTiming();
        held = std::move(next);
        CatalogWorkers::builds().waitForDone();
        state.ResumeTiming();
    }
    state.counters["all_threads_cpu_ms"] = double(cpu) / 1e6 / double(state.iterations());
    state.counters["page_faults"] = double(faults) / double(state.iterations());
}
BENCHMARK(BM_BuildIndexAfterAProductChange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// The two halves of a full build: reading both stores as stored, then building from them.
void BM_ReadStores(benchmark::State &state)
{
    Catalogue &c = catalogue();
    for (auto _ : state) {
        const LocalDbSnapshot snapshot(c.db->filePath());
        auto products = snapshot.findText(LocalDb::products);
        auto stock = snapshot.findText(LocalDb::stock);
        benchmark::DoNotOptimize(products);
        benchmark::DoNotOptimize(stock);
    }
}
BENCHMARK(BM_ReadStores)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_BuildFromStoredTexts(benchmark::State &state)
{
    Catalogue &c = catalogue();
    const auto products = c.db->findText(LocalDb::products);
    const auto stock = c.db->findText(LocalDb::stock);
    for (auto _ : state) {
        auto index = std::make_unique<CatalogIndex>(CatalogIndex::build(products, stock));
        benchmark::DoNotOptimize(index);
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildFromStoredTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The five lines of one sale, spread over the catalogue: a plain product, a variant (its group
// sums again), a weighed product, a pack-barcoded product and another plain one.
const qint64 kSaleLines[] = {12000, 7, 99500, 30000, 64000};

// Moves the stock of one sale the way the sale submitter does, the next sale putting it back.
void sell(CatalogStore &store, int round)
{
    const double delta = round % 2 == 0 ? -1 : 1;
    for (const qint64 product : kSaleLines)
        QCoro::waitFor(store.adjustStock(product, 1, delta));
}

// From the stock of one sale written to the index the next scan reads.
void BM_IndexAfterASale(benchmark::State &state)
{
    CatalogStore store(*catalogue().db);
    QCoro::waitFor(store.index());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sell(store, round++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(store.index()).get());
    }
}
BENCHMARK(BM_IndexAfterASale)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// From a pulled page of stock rows (one transaction, as the sync engine applies it) to the
// index the next scan reads: 100 rows, the demo service's page, and 5,000; the time over
// "rows" is what one row of a page costs.
void BM_IndexAfterAStockPull(benchmark::State &state)
{
    Catalogue &c = catalogue();
    CatalogStore store(*c.db);
    QCoro::waitFor(store.index());
    const auto rows = qint64(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            LocalDb::Transaction tx(*c.db);
            for (qint64 id = 20001; id < 20001 + rows; ++id)
                c.db->put(LocalDb::stock, LocalDb::stockKey(id, 1), LocalDb::stockRecord(double((id + round) % 50)));
            tx.commit();
        }
        ++round;
        state.ResumeTiming();
        benchmark::DoNotOptimize(QCoro::waitFor(store.index()).get());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_IndexAfterAStockPull)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The till's catalogue pane reloading after a sale (the index already taken in the sale): the
// whole list asked of the store, the categories read, the state made from the previous one.
void BM_TillCatalogueAfterASale(benchmark::State &state)
{
    CatalogStore store(*catalogue().db);
    const std::unique_ptr<Clock> clock = Clock::makeSystem();
    PosCatalogCubit pane(store, *clock);
    QCoro::waitFor(pane.load());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sell(store, round++);
        QCoro::waitFor(store.index());
        state.ResumeTiming();
        QCoro::waitFor(pane.load());
        benchmark::DoNotOptimize(pane.state().tiles().size());
    }
    state.counters["products"] = double(pane.state().products().size());
}
BENCHMARK(BM_TillCatalogueAfterASale)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// A completed offline sale of five lines, then the next code scanned: from the sale's stock
// written to the scanned product's line in the cart holder.
QCoro::Task<> scanIntoCart(CatalogStore &store, CartCubit &cart, QString code)
{
    const std::optional<CodeMatch> match = co_await store.findByCode(code);
    if (match)
        cart.add(match->product, match->quantity, match->price);
}

void BM_SaleToScannedLine(benchmark::State &state)
{
    Catalogue &c = catalogue();
    CatalogStore store(*c.db);
    QCoro::waitFor(store.index());
    // No warehouse: every scan adds its line, whatever the generated stock.
    const std::unique_ptr<Clock> clock = Clock::makeSystem();
    CartCubit cart([](const CartState &) {}, false, *clock);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cart.clear();
        sell(store, round);
        const QString code = c.barcodes[std::size_t(round++) % c.barcodes.size()];
        state.ResumeTiming();
        QCoro::waitFor(scanIntoCart(store, cart, code));
        benchmark::DoNotOptimize(cart.state().lines().size());
    }
}
// A set count of rounds: grown to a minimum time, the count follows the short timed scan while
// every round's untimed sale commits to disk, and the run would last for hours. The median of
// three runs is the figure.
BENCHMARK(BM_SaleToScannedLine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Turns the event loop with a zero-time timer until `done` is told: the longest gap between two
// turns is the longest the window could not paint, and the most CPU time the loop's own thread
// spent within one gap tells its own work from time it waited for a core.
struct LoopGaps
{
    qint64 longestNs = 0;
    qint64 busiestNs = 0;

    template<typename Start>
    void measure(const Start &start)
    {
        QEventLoop loop;
        QElapsedTimer sinceTurn;
        qint64 cpuAtTurn = threadCpuNs();
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
            const qint64 cpu = threadCpuNs();
            busiestNs = std::max(busiestNs, cpu - cpuAtTurn);
            cpuAtTurn = cpu;
        });
        bool finished = false;
        const auto done = [&] {
            finished = true;
            loop.quit();
        };
        sinceTurn.start();
        turn.start();
        auto task = start(done);
        if (!finished)
            loop.exec();
        turn.stop();
    }

    void report(benchmark::State &state) const
    {
        state.counters["max_gap_ms"] = double(longestNs) / 1e6;
        state.counters["max_busy_ms"] = double(busiestNs) / 1e6;
    }
};

// A full build started from the event loop (a product changed) while the loop turns. Reported
// over all iterations.
void BM_LoopGapDuringFullBuild(benchmark::State &state)
{
    Catalogue &c = catalogue();
    CatalogStore store(*c.db);
    QCoro::waitFor(store.index());
    LoopGaps gaps;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        json::object row = *c.db->get(LocalDb::products, 12000);
        row["name"] = "Renamed " + std::to_string(round++);
        c.db->putRow(LocalDb::products, row);
        state.ResumeTiming();
        gaps.measure([&](const auto &done) -> QCoro::Task<> {
            co_await store.index();
            done();
        });
    }
    gaps.report(state);
}
BENCHMARK(BM_LoopGapDuringFullBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// Resident memory of the till's catalogue at 100,000 products, in MB: "held_mb" with one index
// held, "rebuilt_mb" once a product change has built a second one and the first is let go (what
// a shop PC carries between pulls), "peak_mb" the most resident at once during that second build,
// "released_mb" once the memory kept for the next build has gone back.
// Run it alone (--benchmark_filter=BM_IndexMemory): the other benchmarks' memory would count.
double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Lets the old index's freeing on the workers finish; what it leaves is what the process keeps.
void settle()
{
    for (int i = 0; i < 15; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void BM_IndexMemory(benchmark::State &state)
{
    Catalogue &c = catalogue();
    for (auto _ : state) {
        settle();
        const double before = statusMb("VmRSS:");
        CatalogStore store(*c.db);
        std::shared_ptr<const CatalogIndex> held = QCoro::waitFor(store.index());
        settle();
        state.counters["held_mb"] = statusMb("VmRSS:") - before;
        // Of which the blocks the products and the code tables are kept in.
        state.counters["blocks_mb"] = double(HeldBlocks::mappedBytes()) / double(1 << 20);
        // The high-water mark starts again from what is resident now.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        json::object row = *c.db->get(LocalDb::products, 12000);
        c.db->putRow(LocalDb::products, row);
        std::shared_ptr<const CatalogIndex> next = QCoro::waitFor(store.index());
        state.counters["peak_mb"] = statusMb("VmHWM:") - before;
        held = std::move(next);
        settle();
        state.counters["rebuilt_mb"] = statusMb("VmRSS:") - before;
        // What is left once no build is expected and the kept memory goes back.
        settle();
        state.counters["released_mb"] = statusMb("VmRSS:") - before;
    }
}
BENCHMARK(BM_IndexMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same loop turning for as long with nothing built: what the machine itself adds to the gaps.
QCoro::Task<> sleepFor(std::chrono::milliseconds wait)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await qCoro(timer).waitForTimeout();
}

void BM_LoopGapIdle(benchmark::State &state)
{
    LoopGaps gaps;
    for (auto _ : state) {
        gaps.measure([&](const auto &done) -> QCoro::Task<> {
            co_await sleepFor(std::chrono::milliseconds(500));
            done();
        });
    }
    gaps.report(state);
}
BENCHMARK(BM_LoopGapIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void findCodes(benchmark::State &state, const std::vector<QString> &codes, ScaleMode mode)
{
    CatalogStore store(*catalogue().db);
    const std::shared_ptr<const CatalogIndex> index = QCoro::waitFor(store.index());
    std::size_t i = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const std::optional<CodeMatch> match = index->findByCode(codes[i++ % codes.size()], mode);
        found += match.has_value();
        benchmark::DoNotOptimize(match);
    }
    if (found != std::size_t(state.iterations()))
        state.SkipWithError("a generated code was not found");
}

void BM_FindByCodeBarcode(benchmark::State &state)
{
    findCodes(state, catalogue().barcodes, ScaleMode::weight);
}
BENCHMARK(BM_FindByCodeBarcode);

void BM_FindByCodeSku(benchmark::State &state)
{
    findCodes(state, catalogue().skus, ScaleMode::weight);
}
BENCHMARK(BM_FindByCodeSku);

void BM_FindByCodeScaleLabel(benchmark::State &state)
{
    findCodes(state, catalogue().scaleCodes, ScaleMode::price);
}
BENCHMARK(BM_FindByCodeScaleLabel);

// The way the till asks: awaiting the store's task, not reading the index directly. (No
// DoNotOptimize in a coroutine: GCC 12 loses the awaited value around its inline assembly.
// Counting the matches keeps the work observable.)
QCoro::Task<> awaitCodes(benchmark::State &state, CatalogStore &store, const std::vector<QString> &codes,
                         std::size_t &found)
{
    std::size_t i = 0;
    for (auto _ : state) {
        const std::optional<CodeMatch> match = co_await store.findByCode(codes[i++ % codes.size()]);
        found += match.has_value();
    }
}

void BM_FindByCodeAwaited(benchmark::State &state)
{
    CatalogStore store(*catalogue().db);
    QCoro::waitFor(store.index());
    std::size_t found = 0;
    QCoro::waitFor(awaitCodes(state, store, catalogue().barcodes, found));
    if (found != std::size_t(state.iterations()))
        state.SkipWithError("a generated code was not found");
}
BENCHMARK(BM_FindByCodeAwaited);

// Three letters typed into the catalogue pane, 60 tiles at most, asked of the store as the
// till asks (so a rebuild per key press would show here); the tiles found are counted, as above. A common stem fills the limit early;
// a stem nothing holds walks every name, which is the worst a key press costs.
QCoro::Task<> searchAsTyped(benchmark::State &state, CatalogStore &store, QString stem, qsizetype &found)
{
    for (auto _ : state) {
        const QList<Product> tiles = co_await store.products(60, std::nullopt, stem);
        found = tiles.size();
    }
}

void BM_SearchThreeLetters(benchmark::State &state)
{
    static const QString stems[] = {QStringLiteral("mil"), QStringLiteral("\u0639\u0635\u064a"), QStringLiteral("xqz")};
    CatalogStore store(*catalogue().db);
    QCoro::waitFor(store.index());
    qsizetype found = 0;
    QCoro::waitFor(searchAsTyped(state, store, stems[state.range(0)], found));
    state.counters["found"] = double(found);
}
BENCHMARK(BM_SearchThreeLetters)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
