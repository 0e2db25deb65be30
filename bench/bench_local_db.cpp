/*
 * Times the local store with 10,000 made-up products: writing them all in one transaction, reading
 * each back by id, and fetching the lot sorted by name. Each benchmark opens its own store in a
 * temporary folder, so none sees another's rows. The two read benchmarks fill theirs once before
 * the timing loop, while the write one puts the same ids again every iteration, so only its first
 * pass meets an empty store.
 */
#include "bench_main.h"
#include "core/storage/local_db.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A pulled catalogue arrives as pages of product rows applied in one transaction each, and the
// till reads products back by id; both must stay cheap for a large catalogue.
namespace {

constexpr int kRows = 10000;

json::object productRow(qint64 id)
{
    // Thirteen digits, different for each id: id 1 gives 6221000000001.
    const std::string code = std::to_string(6221000000000 + id);
    return json::object{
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
    };
}

std::vector<json::object> productRows()
{
    std::vector<json::object> rows;
    rows.reserve(kRows);
    for (qint64 id = 1; id <= kRows; ++id)
        rows.push_back(productRow(id));
    return rows;
}

void BM_PutProductsInOneTransaction(benchmark::State &state)
{
    // The library may call this function several times while it settles the iteration count; each
    // call starts with a new folder. Declared before db, it is removed only after the store is
    // gone.
    QTemporaryDir dir;
    auto db = LocalDb::open(dir.path());
    const std::vector<json::object> rows = productRows();
    for (auto _ : state) {
        // One transaction per iteration, so the commit is part of the time measured.
        LocalDb::Transaction tx(*db);
        for (const json::object &row : rows)
            db->putRow(LocalDb::products, row);
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PutProductsInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_GetProductsByKey(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = LocalDb::open(dir.path());
    {
        // The block ends the transaction before the timed reads begin.
        LocalDb::Transaction tx(*db);
        for (const json::object &row : productRows())
            db->putRow(LocalDb::products, row);
        tx.commit();
    }
    for (auto _ : state) {
        for (qint64 id = 1; id <= kRows; ++id)
            benchmark::DoNotOptimize(db->get(LocalDb::products, id));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GetProductsByKey)->Unit(benchmark::kMillisecond);

// What the catalogue index build starts with: every product, sorted by name.
void BM_FindProductsSortedByName(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = LocalDb::open(dir.path());
    {
        LocalDb::Transaction tx(*db);
        for (const json::object &row : productRows())
            db->putRow(LocalDb::products, row);
        tx.commit();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(db->find(LocalDb::products, {.sortBy = "name"}));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FindProductsSortedByName)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The SQL driver is a plug-in, found through the application object.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
