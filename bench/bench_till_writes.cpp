#include "bench_main.h"
#include "bench_till.h"
#include "demo_shop.h"

#include "core/auth/session.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/data/invoice_submitter.h"
#include "features/pos/ui/pos_page.h"
#include "features/pos/ui/products_pane.h"
#include "features/products/data/catalog_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

// What the cashier waits for when the disk is slow: the longest the till's window thread goes
// without a turn of its event loop (it neither draws nor reads the scanner's keys meanwhile),
// with every sync of the disk taking 30 ms as on a shop PC's eMMC or hard disk (slow_sync.so,
// loaded by the program starting itself again). Two runs of the same till and the same work:
// with the database's writes made by its writer off the window's thread (off_thread:1), and
// made on the window's thread as before the writer (off_thread:0), today's figure beside it.
//
//   BM_ScanAndSellStall   three sales of five scanned lines, then 300 lines scanned and sold,
//                         over 100,000 cached products: the time shown is the longest stall
//                         (budget 16 ms)
//   BM_FirstSyncStall     a first sync of the demo shop (100,000 products, about a quarter of a
//                         million stock rows) with the till open: the longest stall during the
//                         pull (budget 50 ms); sync_s is how long the pull took
//
// Each runs three times; the median is the figure.
namespace {

constexpr int kProducts = BenchTill::kProducts;
constexpr qint64 kWarehouse = BenchTill::kWarehouse;
// A cashier's pace: a scan every 100 ms, and after every tenth a pause long enough for the
// cart's draft to be written (300 ms after the last change).
constexpr int kScanGapMs = 100;
constexpr int kPauseEvery = 10;
constexpr int kPauseMs = 350;
constexpr auto kShimVariable = "TAVLINO_SLOW_SYNC_LOADED";

// Every turn of the window thread's event loop runs this 1 ms timer once it is due; the longest
// gap between two of its ticks is the longest the loop was held. Gaps past a frame are noted
// with what the till was doing, and printed, so that a missed budget says where.
class StallMeter
{
public:
    // What the till is doing now, for the notes.
    QString doing;

    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_lastQueued = queuedNs();
        m_longest = 0;
        m_noted.clear();
        m_timer.start();
    }
    // The longest gap in ms.
    double stop()
    {
        tick();
        m_timer.stop();
        std::sort(m_noted.begin(), m_noted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (qsizetype i = 0; i < std::min<qsizetype>(m_noted.size(), 5); ++i)
            std::fprintf(stderr, "  stall %6.1f ms during %s\n", m_noted[i].first, qPrintable(m_noted[i].second));
        return double(m_longest) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_last;
        const qint64 cpu = threadCpuNs();
        const qint64 queued = queuedNs();
        m_longest = std::max(m_longest, gap);
        // How much of the gap the thread ran tells work on it from waiting for a core or a lock.
        if (gap > kFrameNs)
            m_noted.append({double(gap) / 1e6, doing + QStringLiteral(" (%1 ms of it running, %2 ms waiting for a core)")
                                                           .arg(double(cpu - m_lastCpu) / 1e6, 0, 'f', 1)
                                                           .arg(double(queued - m_lastQueued) / 1e6, 0, 'f', 1)});
        m_last = now;
        m_lastCpu = cpu;
        m_lastQueued = queued;
    }

    static constexpr qint64 kFrameNs = 16'000'000;

    // How long this thread has waited runnable for a core, as the scheduler counts it.
    static qint64 queuedNs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        return stat.readAll().split(' ').value(1).toLongLong();
    }

    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_lastQueued = 0;
    QList<std::pair<double, QString>> m_noted;
};

// The till's loop runs on for `ms`, as between a cashier's scans.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

long syncsSoFar()
{
    using Count = long (*)();
    static const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "tavlino_slow_syncs"));
    return count ? count() : -1;
}

using BenchTill::Till;
using BenchTill::typeScannerKey;

LocalDb::Writes writesOf(const benchmark::State &state)
{
    return state.range(0) ? LocalDb::Writes::offThread : LocalDb::Writes::onCallingThread;
}

// A scanner typing `code` and Enter into the pane's field, 4 ms a key by their stamps; returns
// once its line is in the cart.
bool scan(PosView *view, const QString &code, ulong &stamp)
{
    QWidget *field = view->pane()->field();
    const qsizetype before = view->cart().state().lines().size();
    stamp += 1000;
    for (const QChar c : code)
        typeScannerKey(field, c, stamp += 4);
    typeScannerKey(field, QChar(u'\r'), stamp += 4);
    QElapsedTimer waited;
    waited.start();
    while (view->cart().state().lines().size() == before && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return view->cart().state().lines().size() != before;
}

// The till's checkout of the cart as it stands, paid in cash, with the server out of reach: the
// sale is kept offline (outbox, stock moves, offline invoice), as at a till whose line is down.
void sell(Till &till)
{
    CartCubit &cart = till.page->view()->cart();
    SubmitOptions options;
    QElapsedTimer t;
    t.start();
    options.uuid = cart.beginCheckout();
    const qint64 a = t.nsecsElapsed();
    const QList<json::object> cash{json::object{{"method", "cash"}, {"amount", cart.state().totals().total()}}};
    const Session cashier(json::object{{"user", json::object{{"name", "Bench"}}}});
    QCoro::Task<json::object> submitting = till.services.submitter->submit(
        cart.state(), cash, cashier, QString::fromLatin1(InvoiceSubmitter::kSaleType), kWarehouse, options);
    const qint64 b = t.nsecsElapsed();
    json::object invoice = QCoro::waitFor(std::move(submitting));
    const qint64 c = t.nsecsElapsed();
    cart.completed(std::move(invoice));
    const qint64 d = t.nsecsElapsed();
    if (qEnvironmentVariableIsSet("TAVLINO_BENCH_PHASES"))
        std::fprintf(stderr, "  sale: checkout %.1f, submit start %.1f, submit rest %.1f, completed %.1f ms\n", a / 1e6,
                     (b - a) / 1e6, (c - b) / 1e6, (d - c) / 1e6);
}

void BM_ScanAndSellStall(benchmark::State &state)
{
    // Nothing listens on the till's server: every post fails at once, and the sales are kept
    // offline.
    const std::unique_ptr<Till> till = BenchTill::make({.writes = writesOf(state)});
    PosView *view = till->page->view();
    till->window->activateWindow();
    view->pane()->field()->setFocus();
    static qint64 next = 1;
    ulong stamp = 1000000;
    for (auto _ : state) {
        const long syncsBefore = syncsSoFar();
        StallMeter meter;
        meter.start();
        int scans = 0;
        for (const int lines : {5, 5, 5, 300}) {
            for (int i = 0; i < lines; ++i) {
                const qint64 id = (next++ * 7919) % kProducts + 1;
                meter.doing = QStringLiteral("scan %1 into a cart of %2").arg(scans + 1).arg(i);
                if (!scan(view, QString::number(6220000000000LL + id), stamp)) {
                    state.SkipWithError("a scanned line did not come");
                    return;
                }
                ++scans;
                meter.doing = QStringLiteral("the pause after scan %1").arg(scans);
                idle(scans % kPauseEvery == 0 ? kPauseMs : kScanGapMs);
            }
            meter.doing = QStringLiteral("the sale of %1 lines").arg(lines);
            sell(*till);
            meter.doing = QStringLiteral("the pause after the sale of %1 lines").arg(lines);
            idle(kPauseMs);
        }
        const double longest = meter.stop();
        state.SetIterationTime(longest / 1000);
        state.counters["scans"] = scans;
        state.counters["disk_syncs"] = double(syncsSoFar() - syncsBefore);
    }
}
// Both ways of writing, side by side: each run's time is its longest stall, and the median of
// three is the figure.
void bothWaysThreeTimes(benchmark::internal::Benchmark *b)
{
    b->ArgName("off_thread")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
}
BENCHMARK(BM_ScanAndSellStall)->Apply(bothWaysThreeTimes);

DemoShop::Server &demoShop()
{
    static DemoShop::Server made;
    return made;
}

void BM_FirstSyncStall(benchmark::State &state)
{
    DemoShop::Server &demo = demoShop();
    for (auto _ : state) {
        const std::unique_ptr<Till> till = BenchTill::make(
            {.writes = writesOf(state), .stocked = false, .origin = demo.origin(), .token = demo.token()});
        const long syncsBefore = syncsSoFar();
        StallMeter meter;
        QElapsedTimer wall;
        meter.start();
        meter.doing = QStringLiteral("the pull");
        wall.start();
        QCoro::waitFor(till->services.sync->pull());
        const double longest = meter.stop();
        state.SetIterationTime(longest / 1000);
        state.counters["sync_s"] = double(wall.elapsed()) / 1000;
        state.counters["products"] = double(till->services.db->count(LocalDb::products));
        state.counters["disk_syncs"] = double(syncsSoFar() - syncsBefore);
    }
}
BENCHMARK(BM_FirstSyncStall)->Apply(bothWaysThreeTimes);

// Starts the program again with the slow disk loaded, unless it is.
void loadSlowDisk(char **argv)
{
    if (std::getenv(kShimVariable))
        return;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QByteArray shim = (QFileInfo(self).absolutePath() + QStringLiteral("/slow_sync.so")).toLocal8Bit();
    setenv("LD_PRELOAD", shim.constData(), 1);
    setenv(kShimVariable, "1", 1);
    execv(self.toLocal8Bit().constData(), argv);
    std::perror("bench_till_writes: cannot start again with the slow disk");
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    loadSlowDisk(argv);
    QApplication app(argc, argv);
    AppTheme::apply(true);
    return runBenchmarks(argc, argv);
}
