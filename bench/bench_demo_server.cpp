/*
 * Times a running shop server as a client sees it: a full first sync, single page reads, sign-ins,
 * and writes of sales, products and imports. The benchmarks share the one server that demo() hands
 * out, so what one writes stays for those that run later, and the bookmark pull registered last
 * needs those writes done. The full sync reports the server's CPU seconds as its time, while the
 * others go through measure(), which reports the client's wait and keeps the CPU per answer as a
 * counter.
 */
#include "bench_main.h"
#include "demo_shop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>

// The demo server holding a real shop's catalogue (DemoShop), measured from outside: the
// server's own CPU time from the system, and the time a client waits for an answer.
namespace {

using DemoShop::ean;
using DemoShop::ean13;
using DemoShop::kProducts;
using DemoShop::Reply;
using Demo = DemoShop::Server;
namespace json = boost::json;

constexpr std::array<const char *, 10> kPullOrder{"categories", "brands",   "units",    "branches",  "warehouses",
                                                  "accounts",   "products", "contacts", "employees", "stock"};

Demo &demo()
{
    // Made on the first call and kept until exit. Callers fetch it before their timing loop, so
    // starting the server is not counted.
    static Demo made;
    return made;
}

// A till's first sync: every entity of the pull order, every page, nothing pulled before.
void BM_FirstFullSyncPull(benchmark::State &state)
{
    Demo &d = demo();
    for (auto _ : state) {
        const double cpuBefore = d.cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        qint64 pages = 0;
        qint64 rows = 0;
        for (const char *entity : kPullOrder) {
            // The page count is known only from an answer, so even an entity with no rows costs
            // one request. With last_page 3, pages 1, 2 and 3 are asked for and the check then
            // ends the loop.
            for (qint64 page = 1;; ++page) {
                const Reply reply = d.get(QStringLiteral("/sync/pull"),
                                          {{QStringLiteral("entity"), QLatin1String(entity)}, {QStringLiteral("page"), QString::number(page)}});
                const json::object &data = reply.body.at("data").as_object();
                rows += qint64(data.at("rows").as_array().size());
                ++pages;
                if (page >= data.at("last_page").to_number<qint64>())
                    break;
            }
        }
        const double cpu = d.cpuSeconds() - cpuBefore;
        // With manual time this is the figure reported: the CPU the server spent. The wait goes
        // into wall_s.
        state.SetIterationTime(cpu);
        state.counters["pages"] = double(pages);
        state.counters["rows"] = double(rows);
        state.counters["wall_s"] = double(wall.nsecsElapsed()) / 1e9;
    }
}
BENCHMARK(BM_FirstFullSyncPull)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

// Asks one thing of the server per iteration: the time the client waits for the answer, and
// the server's CPU per answer.
template<typename Ask>
void measure(benchmark::State &state, Ask ask)
{
    Demo &d = demo();
    const double cpuBefore = d.cpuSeconds();
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        QElapsedTimer wall;
        wall.start();
        ask(d, n);
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
    }
    // The CPU is read once around the whole loop and shared out: 0.5 s over 200 answers gives 2.5
    // ms each.
    state.counters["server_cpu_ms"] = (d.cpuSeconds() - cpuBefore) * 1000 / double(state.iterations());
}

void BM_ProductPullPage(benchmark::State &state)
{
    measure(state, [](Demo &d, qint64 n) {
        // Stays within 1 to 997: n = 1 asks for page 2, n = 997 for page 1. The 500 iterations
        // take pages 2 to 501, none of them twice.
        const qint64 page = n % 997 + 1;
        d.get(QStringLiteral("/sync/pull"), {{QStringLiteral("entity"), QStringLiteral("products")}, {QStringLiteral("page"), QString::number(page)}});
    });
}
BENCHMARK(BM_ProductPullPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// The products screen: 15 rows, each with its stock.
void BM_ProductListPage(benchmark::State &state)
{
    measure(state, [](Demo &d, qint64 n) {
        const qint64 page = n % 997 + 1;
        d.get(QStringLiteral("/products"), {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("per_page"), QStringLiteral("15")}});
    });
}
BENCHMARK(BM_ProductListPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// Writes with --data: each is on the disk before it is answered.
void BM_SignIn(benchmark::State &state)
{
    measure(state, [](Demo &d, qint64) {
        d.post(QStringLiteral("/auth/login"), json::object{{"email", "cashier@tavlino.test"}, {"password", "cashier1234"}});
    });
}
BENCHMARK(BM_SignIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_SaleWrite(benchmark::State &state)
{
    // Static so that the numbers go on if the function runs again in the same process; starting
    // over would send uuids already used.
    static qint64 serial = 0;
    measure(state, [](Demo &d, qint64) {
        ++serial;
        // The remainder is taken before the 1 is added, so ids stay within 1 to kProducts: serial
        // 1 gives products 38 and 92 when there are more than 91. The cash matches the lines: 2 x
        // 15 + 1 x 40 = 70.
        d.post(QStringLiteral("/invoices"),
               json::object{{"uuid", "bench-sale-" + std::to_string(serial)},
                            {"type", "sale"},
                            {"warehouse_id", 1},
                            {"items", json::array{json::object{{"product_id", 1 + serial * 37 % kProducts}, {"quantity", 2}, {"unit_price", 15}},
                                                  json::object{{"product_id", 1 + serial * 91 % kProducts}, {"quantity", 1}, {"unit_price", 40}}}},
                            {"payments", json::array{json::object{{"method", "cash"}, {"amount", 70}}}}});
    });
}
BENCHMARK(BM_SaleWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ProductSaveWrite(benchmark::State &state)
{
    static qint64 serial = 0;
    measure(state, [](Demo &d, qint64) {
        ++serial;
        // Name and barcode both follow the serial, so each save is a new product: serial 1 passes
        // 629000000001 to ean13.
        d.postForm(QStringLiteral("/products"), {{QStringLiteral("name"), QStringLiteral("New product %1").arg(serial)},
                                                 {QStringLiteral("sell_price"), QStringLiteral("25")},
                                                 {QStringLiteral("opening_stock"), QStringLiteral("12")},
                                                 {QStringLiteral("barcodes[0][barcode]"), ean13(629000000000 + serial)}});
    });
}
BENCHMARK(BM_ProductSaveWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The import wizard sending a thousand rows, half of them products the store already has.
void BM_ImportThousandRows(benchmark::State &state)
{
    static qint64 serial = 0;
    measure(state, [](Demo &d, qint64) {
        json::array rows;
        for (int i = 0; i < 1000; ++i) {
            ++serial;
            // Even positions take a catalogue product's barcode, odd ones a new number: the second
            // row, serial 2, passes 628000000002. The serial runs on across iterations, so the new
            // half does not repeat numbers sent before.
            const bool known = i % 2 == 0;
            rows.push_back(json::object{{"name", "Imported " + std::to_string(serial)},
                                        {"sell_price", 12.5},
                                        {"barcode", known ? ean(1 + serial * 13 % kProducts) : ean13(628000000000 + serial).toStdString()},
                                        {"category", "Imported"},
                                        {"quantity", 4}});
        }
        d.post(QStringLiteral("/products/import"), json::object{{"rows", std::move(rows)}});
    });
}
BENCHMARK(BM_ImportThousandRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A pull since a bookmark, with the few hundred stock rows the writes above changed: what
// every later sync asks for.
void BM_StockPullSinceABookmark(benchmark::State &state)
{
    // No page is given, so one answer is timed, not a walk through the pages.
    measure(state, [](Demo &d, qint64) {
        d.get(QStringLiteral("/sync/pull"), {{QStringLiteral("entity"), QStringLiteral("stock")},
                                             {QStringLiteral("since"), QStringLiteral("2000-01-01T00:00:00.000Z")}});
    });
}
BENCHMARK(BM_StockPullSinceABookmark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
