#include "core/utils/json.h"

#include <benchmark/benchmark.h>

// Every stored record and request body goes through the writer; keep it cheap.
static void BM_JsonWriteProductRow(benchmark::State &state)
{
    json::object row{{"id", 1234}, {"name", "Cola 330 ml"}, {"sell_price", 12.5},
                     {"barcodes", json::array{"6221234567890", "6221234567891"}}};
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::write(row));
}
BENCHMARK(BM_JsonWriteProductRow);

BENCHMARK_MAIN();
