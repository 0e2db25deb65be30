/*
 * Times a whole catalogue export, from the first request to the finished workbook. A fake server
 * is filled and started once; each iteration then runs a coroutine that awaits the product list,
 * turns it into rows and builds the xlsx, while the benchmark blocks until it ends. Server,
 * client, database and store live outside the loop, so their set-up isn't counted.
 */
#include "bench_main.h"

#include "core/files/excel_io.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/products_api.h"
#include "features/products/data/products_list_rules.h"
#include "fake_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoroTask>

#include <memory>
#include <string>

// The products menu's export of a whole catalogue: every page fetched from the service over
// loopback (100 products a request), one row per product, and the workbook's bytes.
namespace {

constexpr int kProducts = 10000;

void fillCatalogue(FakeApi::State &state)
{
    json::array products;
    products.reserve(kProducts);
    json::array stock;
    for (int i = 1; i <= kProducts; ++i) {
        // The remainders vary the values by id. Product 3 sells at 13, costs 9, has a reorder
        // level of 3 and, as 3 % 3 is 0, a null wholesale price; product 4 gets 12 there.
        json::object row{{"id", i},
                         {"name", "منتج رقم " + std::to_string(i)},
                         {"sku", "SKU-" + std::to_string(i)},
                         {"barcodes", json::array{json::object{{"barcode", std::to_string(6220000000000LL + i)},
                                                               {"multiplier", 1}}}},
                         {"sell_price", 10 + i % 90},
                         {"cost_price", 6 + i % 50},
                         {"wholesale_price", i % 3 ? json::value(8 + i % 40) : json::value(nullptr)},
                         {"reorder_level", i % 7},
                         {"specs", json::object{}}};
        products.push_back(std::move(row));
        stock.push_back(json::object{{"product_id", i}, {"warehouse_id", 1}, {"quantity", i % 40}});
        // Odd ids get a second, fractional stock row, so 10,000 products make 15,000 stock rows.
        if (i % 2)
            stock.push_back(json::object{{"product_id", i}, {"warehouse_id", 2}, {"quantity", 2.5}});
    }
    state.table("products") = std::move(products);
    state.table("stock") = std::move(stock);
}

// The api is taken by value: the coroutine's frame keeps its own copy across the co_await.
QCoro::Task<QByteArray> exportCatalogue(ProductsApi api)
{
    const QList<Product> all = co_await api.all();
    std::vector<ExcelRow> rows;
    rows.reserve(std::size_t(all.size()));
    for (const Product &product : all)
        rows.push_back(ProductsListRules::exportRow(product));
    // Headers and cells are built apart: a change to the column order in exportRow needs the same
    // change here.
    ExcelSheet sheet{.headers = {"Name", "Barcode", "SKU", "Category", "Unit", "Cost price", "Selling price",
                                 "Wholesale price", "Reorder level", "Quantity"},
                     .rows = std::move(rows),
                     .storeName = "Bench store",
                     .subtitle = "Main branch",
                     .title = "Products"};
    co_return ExcelIO::build(sheet);
}

void BM_ExportTenThousandProductsToXlsx(benchmark::State &bench)
{
    FakeApi::Server server;
    // Filled before the server starts, so no request can meet a half-built table.
    fillCatalogue(server.state());
    server.setRecordsRequests(false);
    server.start();
    ApiClient client(server.origin());
    client.setToken(server.state().issueToken(1));
    QTemporaryDir dir;
    // Locals go in reverse order: the store before the database it refers to, and the database
    // before its folder.
    std::unique_ptr<LocalDb> db = LocalDb::open(dir.path());
    CatalogStore catalog(*db);
    const ProductsApi api(client, catalog);
    qint64 bytes = 0;
    for (auto _ : bench) {
        const QByteArray xlsx = QCoro::waitFor(exportCatalogue(api));
        bytes = xlsx.size();
        benchmark::DoNotOptimize(bytes);
    }
    bench.counters["xlsx_kb"] = double(bytes) / 1024;
}
BENCHMARK(BM_ExportTenThousandProductsToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // waitFor spins an event loop, which needs the application object.
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
