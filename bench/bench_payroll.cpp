#include "bench_main.h"

#include "core/network/api_client.h"
#include "features/hr/data/payroll_rules.h"
#include "fake_server.h"
#include "payroll_routes.h"

#include <QCoreApplication>

#include <QCoroTask>

// The pay-all dialog's summary of a large staff: the month worked out again, then every page
// of drafts read (100 a request) so the total confirmed is the total paid.
namespace {

constexpr int kStaff = 2000;

void BM_PayAllSummaryOfTwoThousandDrafts(benchmark::State &bench)
{
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    FakeApi::Server server;
    FakeApi::PayrollControl::seedStaff(server.state(), kStaff, month);
    server.setRecordsRequests(false);
    server.start();
    ApiClient client(server.origin());
    client.setToken(server.state().issueToken(1));
    PayrollSummary summary;
    for (auto _ : bench) {
        summary = QCoro::waitFor(PayrollCalls::draftSummary(client, month));
        benchmark::DoNotOptimize(summary.total);
    }
    if (summary.count != kStaff)
        bench.SkipWithError("the summary did not count every draft");
    bench.counters["drafts"] = double(summary.count);
}
BENCHMARK(BM_PayAllSummaryOfTwoThousandDrafts)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
