#include "bench_main.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_service.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A first sync of a large catalogue arrives as pages of product rows, each applied in one
// transaction while the till waits; a later sync applies the same ids again over them.
namespace {

constexpr int kPageRows = 5000;

json::array productPage(qint64 firstId)
{
    json::array rows;
    rows.reserve(kPageRows);
    for (qint64 id = firstId; id < firstId + kPageRows; ++id) {
        const std::string code = std::to_string(6221000000000 + id);
        rows.push_back(json::object{
            {"id", id},
            {"name", "Product " + std::to_string(id)},
            {"sku", "SKU-" + std::to_string(id)},
            {"barcodes", json::array{json::object{{"barcode", code}, {"multiplier", 1}, {"price", nullptr}}}},
            {"parent_id", nullptr},
            {"is_active", true},
            {"category_id", id % 40},
            {"sell_price", 12.5 + double(id % 100)},
            {"cost_price", 9.75},
            {"type", "standard"},
            {"track_stock", true},
            {"specs", json::object{}},
            {"updated_at", "2024-11-01T08:00:00.000Z"},
            {"deleted_at", nullptr},
        });
    }
    return rows;
}

json::array stockPage()
{
    json::array rows;
    rows.reserve(kPageRows);
    for (qint64 id = 1; id <= kPageRows; ++id)
        rows.push_back(json::object{{"product_id", id}, {"warehouse_id", 1 + id % 3}, {"quantity", double(id % 50)}});
    return rows;
}

struct Device
{
    QTemporaryDir dir;
    std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    ApiClient client{QStringLiteral("http://127.0.0.1:9")}; // the page is applied, not fetched
    std::unique_ptr<Clock> clock = Clock::makeSystem();
    SyncService service{client, *db, *clock};
};

// New rows: every iteration writes ids the store has not seen.
void BM_ApplyNewProductPage(benchmark::State &state)
{
    Device device;
    qint64 firstId = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const json::array page = productPage(firstId);
        firstId += kPageRows;
        state.ResumeTiming();
        benchmark::DoNotOptimize(device.service.applyPage("products", page));
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_ApplyNewProductPage)->Unit(benchmark::kMillisecond);

// The usual later sync: the same ids replaced.
void BM_ApplyProductPageOverExistingRows(benchmark::State &state)
{
    Device device;
    const json::array page = productPage(1);
    device.service.applyPage("products", page);
    for (auto _ : state)
        benchmark::DoNotOptimize(device.service.applyPage("products", page));
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_ApplyProductPageOverExistingRows)->Unit(benchmark::kMillisecond);

void BM_ApplyStockPage(benchmark::State &state)
{
    Device device;
    const json::array page = stockPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(device.service.applyPage("stock", page));
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_ApplyStockPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The SQL driver is a plug-in, found through the application object.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
