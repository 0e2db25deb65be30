#include "bench_main.h"
#include "demo_shop.h"
#include "x_screen.h"

#include "app/app_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The till at 100,000 products as its user sees it: the real program on an X server of the
// benchmark's own, signed in to the demo server's generated shop, driven from outside through
// XTest and watched through X Damage, with nothing in the program to help. Run it pinned, as a
// shop PC of two cores would run it, with the X server and the reference on the same cores:
//   taskset -c 0,1 scripts/bench bench_till_screen
// Nothing here runs above the ordinary priority: not the X server, whose drawing then waits
// behind the program on the same cores as a shop's does, nor the benchmark itself.
//
// A scan is 13 digits typed 4 ms apart and Enter; its time runs from the Enter until the X
// server is first asked to draw where the cart's new line goes, into carts of 0, 100 and 300
// lines, and as the first scan after a sale. Beside it, in the same run and on the same screen,
// the least a Qt program does for a scan (scan_window: a line edit over a list). The till draws
// the new line with the bill's total and the rest of the bill after them: each scan is also
// timed to the first drawing on the bill, its total, which is what the cashier reads (see
// reportScans for the figures).
//
// BM_TillSessionMemory follows the program's resident memory through a whole session: the first
// sync of the shop, the till opened, 300 lines scanned, sold, and a sync that brings one renamed
// product. "till_open_mb" is the till open with an empty cart, "line_kb" what a cart line
// costs, "late_line_kb" the same over the last 150 lines alone (the first scans also set up
// what any scan needs), "after_first_kb" the same from the first line on, "peak_mb" the most the process ever held (the kernel's high-water mark).
namespace {

using XScreen::nowNs;

constexpr int kScanGapMs = 4;
constexpr int kScans = 15;
// A scan's budgets: its line drawn within a frame, the bill's total within two, and the median
// of each within three times the minimal window's.
constexpr double kLineBudgetMs = 16;
constexpr double kTotalBudgetMs = 33;
constexpr double kMinimalTimes = 3;
constexpr int kStepMs = 60000;
// Syncing a new till with the whole shop takes a while on two loaded cores.
constexpr int kSyncMs = 900000;
// Room above the cart's first row, and how much of that row's top is watched.
constexpr int kListPadding = 4;
constexpr int kBandHeight = 16;
constexpr const char *kOwner = "owner@tavlino.test";
constexpr const char *kOwnerPassword = "owner1234";
constexpr const char *kOwnBusVariable = "TAVLINO_BENCH_OWN_BUS";
// A shop of colour-and-size groups and several barcodes a product: what the catalogue of a
// clothes and grocery shop holds, and the most it asks of the till's memory.
constexpr DemoShop::Catalogue kShop = DemoShop::Catalogue::grouped;

// The cores this run may use, as taskset gives them ("0,1"): the figures hold for those alone.
std::string allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return "unknown";
    std::string cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        if (!cores.empty())
            cores += ',';
        cores.append(std::to_string(cpu));
    }
    return cores;
}

void pause(int ms)
{
    const std::int64_t until = nowNs() + std::int64_t(ms) * 1000000;
    while (nowNs() < until)
        usleep(1000);
}

// Scans typed again. A loop kept from turning for longer than the scanner listener's 90 ms
// (a machine loaded by others) ends a code in the middle: the till then reports a product it
// does not know, and the field keeps the keys. The field is emptied and the next code typed.
int g_retyped = 0;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figures of a run of scans, as counters: each scan's time to its new line drawn ("line_")
// and, where `total` is given, to the bill's total drawn ("total_"), their medians and the
// longest; how many took longer than the budget (a frame for the line, two for the total); and
// each median against the minimal window's, which has no bill and shows its line at once.
// "budgets_met" is 1 when every one of them holds.
void reportScans(benchmark::State &state, const std::vector<double> &line, double minimalMedian,
                 const std::vector<double> &total = {})
{
    state.counters["retyped"] = double(std::exchange(g_retyped, 0));
    if (line.empty())
        return;
    const auto longest = [](const std::vector<double> &ms) { return *std::max_element(ms.begin(), ms.end()); };
    const auto over = [](const std::vector<double> &ms, double budget) {
        return double(std::count_if(ms.begin(), ms.end(), [budget](double v) { return v >= budget; }));
    };
    bool met = longest(line) < kLineBudgetMs;
    state.counters["line_ms"] = median(line);
    state.counters["line_max_ms"] = longest(line);
    state.counters["lines_over_budget"] = over(line, kLineBudgetMs);
    if (!total.empty()) {
        state.counters["total_ms"] = median(total);
        state.counters["total_max_ms"] = longest(total);
        state.counters["totals_over_budget"] = over(total, kTotalBudgetMs);
        met = met && longest(total) < kTotalBudgetMs;
    }
    if (minimalMedian > 0) {
        state.counters["line_x_minimal"] = median(line) / minimalMedian;
        met = met && median(line) < kMinimalTimes * minimalMedian;
        if (!total.empty()) {
            state.counters["total_x_minimal"] = median(total) / minimalMedian;
            met = met && median(total) < kMinimalTimes * minimalMedian;
        }
        state.counters["budgets_met"] = met ? 1 : 0;
    }
}

// Product `id`'s barcode, for products the shop holds enough of in every warehouse to sell a
// few times over.
bool sellable(qint64 id)
{
    return DemoShop::isActive(id) && !DemoShop::isGroup(kShop, id) && DemoShop::stockOf(id, 1, kShop) >= 4
        && DemoShop::stockOf(id, 2, kShop) >= 4;
}

// Codes of products from `from` up, each once.
class Codes
{
public:
    explicit Codes(qint64 from) : m_next(from) {}
    QString next()
    {
        while (!sellable(m_next))
            ++m_next;
        return QString::fromStdString(DemoShop::ean(m_next++));
    }

private:
    qint64 m_next;
};

// The real program on the benchmark's screen, reading what it reports of its screens
// (TAVLINO_REPORT_ROUTES).
class Program
{
public:
    // `home` is the user's folder: a program started again on it finds its database and its
    // sign-in as it left them.
    Program(const QString &program, const QString &display, const QString &api, bool routes,
            std::shared_ptr<QTemporaryDir> home = std::make_shared<QTemporaryDir>())
        : m_home(std::move(home))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys())
            if (key.startsWith(QLatin1String("QT_")))
                env.remove(key);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("TAVLINO_API_URL"), api);
        if (routes)
            env.insert(QString::fromLatin1(AppMain::kReportRoutesVariable), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_home->path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, {});
        if (!m_process.waitForStarted(kStepMs))
            throw std::runtime_error("cannot start " + program.toStdString());
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 pid() const { return m_process.processId(); }
    const std::shared_ptr<QTemporaryDir> &home() const { return m_home; }

    // Reads what the program said within `ms`; each line goes to `line`.
    void read(int ms, const std::function<void(const QString &)> &line = {})
    {
        m_process.waitForReadyRead(ms);
        m_pending += m_process.readAll();
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString text = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            take(text);
            if (line)
                line(text);
        }
        if (m_process.state() == QProcess::NotRunning)
            throw std::runtime_error("the program ended: " + m_said.join(QLatin1Char('\n')).toStdString());
    }

    // Waits for a report of a location `wanted` accepts that names `widget`; the report's
    // location.
    QString reportAt(const std::function<bool(const QString &)> &wanted, const QString &widget = {})
    {
        const std::int64_t deadline = nowNs() + std::int64_t(kStepMs) * 1000000;
        while (nowNs() < deadline) {
            read(200);
            if (m_told && wanted(m_location) && (widget.isEmpty() || m_centres.contains(widget))) {
                m_told = false;
                return m_location;
            }
            m_told = false;
        }
        throw std::runtime_error("never reached the screen; the program said:\n"
                                 + m_said.mid(std::max<qsizetype>(0, m_said.size() - 20)).join(QLatin1Char('\n')).toStdString());
    }
    // Reads until the program has told nothing new for `quietMs`.
    void settle(int quietMs)
    {
        std::int64_t last = nowNs();
        while (nowNs() - last < std::int64_t(quietMs) * 1000000) {
            m_told = false;
            read(50);
            if (m_told)
                last = nowNs();
        }
    }

    QPoint centre(const QString &name) const
    {
        if (!m_centres.contains(name))
            throw std::runtime_error("no " + name.toStdString() + " on the screen");
        return m_centres.value(name);
    }
    QRect area(const QString &name) const
    {
        if (!m_areas.contains(name))
            throw std::runtime_error("no area " + name.toStdString() + " on the screen");
        return m_areas.value(name);
    }

    // Starts the kernel's high-water mark of the resident set again from what is resident now,
    // so that the next reading of "VmHWM:" is the most held since; false where the kernel does
    // not allow it (the mark then runs from the start).
    bool restartPeak() const
    {
        QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
    }

    // Resident memory now and at most so far, in KiB.
    qint64 statusKb(const char *field) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

private:
    void take(const QString &text)
    {
        m_said << text;
        if (m_said.size() > 200)
            m_said.removeFirst();
        static const QString at = QStringLiteral("tavlino: at ");
        static const QString widget = QStringLiteral("tavlino: widget ");
        static const QString area = QStringLiteral("tavlino: area ");
        if (text.startsWith(at)) {
            m_location = text.mid(at.size()).section(QLatin1Char('?'), 0, 0);
            m_centres.clear();
            m_areas.clear();
            m_told = true;
        } else if (text.startsWith(widget)) {
            const QStringList parts = text.mid(widget.size()).split(QLatin1Char(' '));
            if (parts.size() >= 3)
                m_centres.insert(parts.mid(0, parts.size() - 2).join(QLatin1Char(' ')),
                                 QPoint(parts[parts.size() - 2].toInt(), parts.last().toInt()));
        } else if (text.startsWith(area)) {
            const QStringList parts = text.mid(area.size()).split(QLatin1Char(' '));
            if (parts.size() >= 5) {
                const qsizetype n = parts.size();
                m_areas.insert(parts.mid(0, n - 4).join(QLatin1Char(' ')),
                               QRect(parts[n - 4].toInt(), parts[n - 3].toInt(), parts[n - 2].toInt(), parts[n - 1].toInt()));
            }
        }
    }

    std::shared_ptr<QTemporaryDir> m_home;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_said;
    QString m_location;
    QHash<QString, QPoint> m_centres;
    QHash<QString, QRect> m_areas;
    bool m_told = false;
};

QString beside(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(name));
}

// The screen and the shop every benchmark here shares; `failure` says why there is none.
struct Stage
{
    std::unique_ptr<XScreen::Screen> screen;
    std::unique_ptr<DemoShop::Server> shop;
    std::string failure;
};

std::unique_ptr<Stage> g_stage;

Stage &stage()
{
    if (!g_stage) {
        g_stage = std::make_unique<Stage>();
        try {
            g_stage->screen = std::make_unique<XScreen::Screen>();
        } catch (const std::exception &e) {
            g_stage->failure = std::string("no X server could be started here: ") + e.what();
            std::fprintf(stderr, "%s\n", g_stage->failure.c_str());
            return *g_stage;
        }
        g_stage->shop = std::make_unique<DemoShop::Server>(kShop);
    }
    return *g_stage;
}

// The shared stage when it has a screen; otherwise the benchmark is skipped, saying why.
Stage *screenStage(benchmark::State &state)
{
    Stage &s = stage();
    if (!s.screen) {
        state.SkipWithError(s.failure.c_str());
        return nullptr;
    }
    return &s;
}

// Waits until neither the program nor the server has worked for two seconds running.
void waitIdle(const Program &program, const DemoShop::Server &shop, int timeoutMs)
{
    const std::int64_t deadline = nowNs() + std::int64_t(timeoutMs) * 1000000;
    int quietSeconds = 0;
    while (quietSeconds < 2) {
        if (nowNs() > deadline)
            throw std::runtime_error("the program never went idle");
        const double before = DemoShop::processCpuSeconds(program.pid()) + shop.cpuSeconds();
        pause(1000);
        const double used = DemoShop::processCpuSeconds(program.pid()) + shop.cpuSeconds() - before;
        quietSeconds = used < 0.05 ? quietSeconds + 1 : 0;
    }
}

// A new till signed in as the owner, its first sync over, on the till with an empty cart and
// its search field focused. `program` keeps it.
struct Till
{
    std::unique_ptr<Program> program;
    unsigned long window = 0;
    // Where the cart's newest line is drawn.
    QRect band;
    // The bill's total, drawn again on every scan.
    QRect bill;
};

// With `restarted`, the program is then started again on what it synced, without telling its
// screens, and taken back to the till, as the figures are read from a till that was restarted
// on its shop and tells nothing: what it reports of its screens walks every control it has,
// three times a second.
// `synced` is told once the first sync is over, before the till is opened.
Till openTill(Stage &s, bool restarted, const std::function<void(Program &)> &synced = {})
{
    Till till;
    XScreen::Screen &x = *s.screen;
    // The programs of one run share the session's keyring, where a program keeps its sign-in: a
    // new till would find the one an earlier case left there and go past its first screens
    // (in Arabic: the language was never chosen) instead of starting anew. Only a keyring of the
    // run's own is emptied: on the desktop's own, that would sign the user's real till out.
    if (!qEnvironmentVariableIsEmpty(kOwnBusVariable))
        QProcess::execute(QStringLiteral("secret-tool"), {QStringLiteral("clear"), QStringLiteral("server"), QStringLiteral("Tavlino")});
    till.program = std::make_unique<Program>(beside("../tavlino"), x.name(), s.shop->origin(), true);
    Program *p = till.program.get();
    p->reportAt([](const QString &at) { return at == QLatin1String("/language"); }, QStringLiteral("languageTile_en"));
    till.window = x.windowOf(p->pid(), kStepMs);
    if (!till.window)
        throw std::runtime_error("the program showed no window");
    x.focus(till.window);
    p->settle(1500);
    x.click(p->centre(QStringLiteral("languageTile_en")));
    p->settle(1500);
    x.click(p->centre(QStringLiteral("languageContinue")));
    p->reportAt([](const QString &at) { return at == QLatin1String("/login"); }, QStringLiteral("loginEmail"));
    p->settle(1500);
    x.click(p->centre(QStringLiteral("loginEmail")));
    x.type(QString::fromLatin1(kOwner), 20);
    x.click(p->centre(QStringLiteral("loginPassword")));
    x.type(QString::fromLatin1(kOwnerPassword), 20);
    x.key("Return");
    p->reportAt([](const QString &at) { return !at.startsWith(QLatin1String("/login")); }, QStringLiteral("nav:POS"));
    // The first sync brings the whole shop down before the till is opened.
    waitIdle(*p, *s.shop, kSyncMs);
    p->settle(500);
    if (synced)
        synced(*p);
    const QPoint posButton = p->centre(QStringLiteral("nav:POS"));
    x.click(posButton);
    p->reportAt([](const QString &at) { return at == QLatin1String("/pos"); }, QStringLiteral("cartLines"));
    waitIdle(*p, *s.shop, kStepMs);
    p->settle(1000);
    const QRect list = p->area(QStringLiteral("cartLines"));
    till.band = QRect(list.x(), list.y() + kListPadding, list.width(), kBandHeight);
    till.bill = p->area(QStringLiteral("billTotal"));
    if (restarted) {
        const std::shared_ptr<QTemporaryDir> home = p->home();
        till.program.reset();
        till.program = std::make_unique<Program>(beside("../tavlino"), x.name(), s.shop->origin(), false, home);
        p = till.program.get();
        till.window = x.windowOf(p->pid(), kStepMs);
        if (!till.window)
            throw std::runtime_error("the program showed no window when started again");
        x.focus(till.window);
        waitIdle(*p, *s.shop, kSyncMs);
        x.click(posButton);
        waitIdle(*p, *s.shop, kStepMs);
    }
    x.parkPointer();
    x.focus(till.window);
    x.watch(till.window);
    x.quiet(300, 5000);
    return till;
}

// What a timed scan reads beside the time to its line.
struct ScanWatch
{
    // With the program's pid, `loopMs` takes what its event loop ran from the Enter until the
    // line was drawn and the window had been still for a moment.
    qint64 pid = 0;
    double loopMs = 0;
    // With the bill's total, `totalMs` takes the time from the Enter to its first drawing: the
    // till draws it with the new line, and the rest of the bill in a frame of its own after them.
    QRect bill;
    double totalMs = 0;
};

// A scan from its Enter to the first drawing of the new line; none when nothing was drawn there.
std::optional<double> scanOnce(XScreen::Screen &x, const QRect &band, const QString &code, ScanWatch *watch = nullptr)
{
    x.drain();
    double cpuBefore = 0;
    const qint64 pid = watch ? watch->pid : 0;
    const std::int64_t sent = x.burst(code, kScanGapMs, "Return", [&] {
        if (pid)
            cpuBefore = DemoShop::threadCpuMs(pid);
    });
    const std::int64_t deadline = sent + std::int64_t(3000) * 1000000;
    std::optional<std::int64_t> billAt;
    const QRect bill = watch ? watch->bill : QRect();
    const std::optional<std::int64_t> drawn = x.drawnIn(band, deadline, bill, billAt);
    if (!drawn)
        return std::nullopt;
    if (!bill.isNull()) {
        if (!billAt)
            billAt = x.drawnIn(bill, deadline);
        if (!billAt)
            throw std::runtime_error("a scan drew its line but never the bill");
        watch->totalMs = double(*billAt - sent) / 1e6;
    }
    if (pid) {
        x.quiet(120, 5000);
        watch->loopMs = DemoShop::threadCpuMs(pid) - cpuBefore;
    }
    return double(*drawn - sent) / 1e6;
}

// A scan that draws its line, typed again when it does not (see g_retyped).
std::optional<double> scan(XScreen::Screen &x, const QRect &band, Codes &codes, ScanWatch *watch = nullptr)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const std::optional<double> took = scanOnce(x, band, codes.next(), watch))
            return took;
        ++g_retyped;
        x.key("Escape");
        x.quiet(300, 5000);
    }
    return std::nullopt;
}

// A picture of the screen for a step that went wrong, where the run says.
std::string shotOf(XScreen::Screen &x, const char *name)
{
    const QString path = QDir::temp().filePath(QStringLiteral("bench_till_screen_%1.png").arg(QLatin1String(name)));
    x.shot(path);
    return " (the screen: " + path.toStdString() + ")";
}

// A scan left to finish: its line drawn and the screen still again.
void scanAndSettle(XScreen::Screen &x, const QRect &band, Codes &codes)
{
    if (!scan(x, band, codes))
        throw std::runtime_error("three scans in a row drew no line" + shotOf(x, "no_line"));
    x.quiet(120, 5000);
}

// "-" in the empty search field takes the newest line off again.
void dropNewestLine(XScreen::Screen &x)
{
    x.key("minus");
    x.quiet(150, 5000);
}

double g_minimalMedian = 0;

void BM_MinimalWindowScan(benchmark::State &state)
{
    Stage *staged = screenStage(state);
    if (!staged)
        return;
    Stage &s = *staged;
    XScreen::Screen &x = *s.screen;
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    window.setProcessEnvironment(env);
    window.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    window.start(beside("scan_window"), {});
    QRect list;
    QByteArray said;
    const std::int64_t deadline = nowNs() + std::int64_t(kStepMs) * 1000000;
    while (list.isNull() && nowNs() < deadline && window.state() != QProcess::NotRunning) {
        window.waitForReadyRead(100);
        said += window.readAllStandardOutput();
        const QList<QByteArray> parts = said.trimmed().split(' ');
        if (said.contains('\n') && parts.size() == 7)
            list = QRect(parts[3].toInt(), parts[4].toInt(), parts[5].toInt(), parts[6].toInt());
    }
    const unsigned long id = list.isNull() ? 0 : x.windowOf(window.processId(), kStepMs);
    if (!id) {
        state.SkipWithError("the minimal window did not show");
        return;
    }
    x.parkPointer();
    x.focus(id);
    x.watch(id);
    x.quiet(300, 5000);
    const QRect band(list.x(), list.y(), list.width(), kBandHeight);
    Codes codes(1);
    std::vector<double> ms;
    for (auto _ : state) {
        const std::optional<double> took = scan(x, band, codes);
        if (!took) {
            state.SkipWithError("the minimal window drew no line");
            break;
        }
        state.SetIterationTime(*took / 1000);
        ms.push_back(*took);
        dropNewestLine(x);
    }
    window.kill();
    window.waitForFinished();
    g_minimalMedian = median(ms);
    reportScans(state, ms, 0);
}
BENCHMARK(BM_MinimalWindowScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kScans);

std::unique_ptr<Till> g_till;

// The till the scan benchmarks share, opened at the first of them.
Till &sharedTill()
{
    if (!g_till) {
        g_till = std::make_unique<Till>(openTill(stage(), true));
        // One scan first: the till's first after a start is no customer's.
        Codes first(90000);
        scanAndSettle(*stage().screen, g_till->band, first);
        dropNewestLine(*stage().screen);
    }
    return *g_till;
}

// Lines the cart holds for the scans into a full cart, each of a product the timed scans never
// bring (those come from below 50,000).
struct Held
{
    Codes codes{60000};
    int lines = 0;
};

Held &held()
{
    static Held h;
    return h;
}

void BM_ScanToDrawnCartLine(benchmark::State &state)
{
    Stage *staged = screenStage(state);
    if (!staged)
        return;
    Stage &s = *staged;
    XScreen::Screen &x = *s.screen;
    std::vector<double> ms;
    std::vector<double> loopCpu;
    std::vector<double> total;
    try {
        Till &till = sharedTill();
        const auto wanted = int(state.range(0));
        if (held().lines > wanted)
            throw std::runtime_error("the cart already holds more lines than this run wants");
        while (held().lines < wanted) {
            scanAndSettle(x, till.band, held().codes);
            ++held().lines;
        }
        x.quiet(500, 10000);
        Codes codes(1);
        for (auto _ : state) {
            ScanWatch watch{.pid = till.program->pid(), .bill = till.bill};
            const std::optional<double> took = scan(x, till.band, codes, &watch);
            if (!took)
                throw std::runtime_error("a scan drew no line" + shotOf(x, "no_line"));
            state.SetIterationTime(*took / 1000);
            ms.push_back(*took);
            loopCpu.push_back(watch.loopMs);
            total.push_back(watch.totalMs);
            dropNewestLine(x);
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["lines"] = double(state.range(0));
    // What the Enter of a scan costs the program's event loop: less at the mercy of other work on
    // the machine than the time on the clock.
    state.counters["loop_cpu_ms"] = median(loopCpu);
    reportScans(state, ms, g_minimalMedian, total);
}
BENCHMARK(BM_ScanToDrawnCartLine)
    ->Arg(0)
    ->Arg(100)
    ->Arg(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kScans);

// The next customer's first item: the cart of five lines paid in cash with F12, and as soon as
// the emptied cart is drawn, the next scan.
void BM_FirstScanAfterASaleOnScreen(benchmark::State &state)
{
    Stage *staged = screenStage(state);
    if (!staged)
        return;
    Stage &s = *staged;
    XScreen::Screen &x = *s.screen;
    static Codes sold(70000);
    std::vector<double> ms;
    std::vector<double> total;
    try {
        Till &till = sharedTill();
        int lines = held().lines;
        for (auto _ : state) {
            state.PauseTiming();
            for (; lines < 5; ++lines)
                scanAndSettle(x, till.band, sold);
            x.drain();
            x.key("F12");
            if (!x.drawnIn(till.band, nowNs() + std::int64_t(kStepMs) * 1000000))
                throw std::runtime_error("the sale never emptied the cart");
            held().lines = 0;
            state.ResumeTiming();
            ScanWatch watch{.bill = till.bill};
            const std::optional<double> took = scan(x, till.band, sold, &watch);
            if (!took) {
                state.SkipWithError("the scan after the sale drew no line");
                break;
            }
            lines = 1;
            held().lines = 1;
            state.SetIterationTime(*took / 1000);
            ms.push_back(*took);
            total.push_back(watch.totalMs);
            x.quiet(300, 10000);
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    reportScans(state, ms, g_minimalMedian, total);
}
BENCHMARK(BM_FirstScanAfterASaleOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kScans);

// Resident memory through a session of a new till, in MiB: opened and synced, the till with an
// empty cart, 300 lines, sold, and a sync that brings one renamed product. Its own program,
// started and ended here. Each stage's "_peak_mb" is the most the program held during it: the
// kernel's high-water mark, started again at each stage where the kernel allows it.
void BM_TillSessionMemory(benchmark::State &state)
{
    Stage *staged = screenStage(state);
    if (!staged)
        return;
    Stage &s = *staged;
    XScreen::Screen &x = *s.screen;
    // The scan cases' till, when they ran first, is a whole catalogue more on the same cores, and
    // a window at the same place as the session's on a screen with no window manager to keep the
    // newest on top: the session is measured alone.
    g_till.reset();
    static qint64 renamed = 0;
    for (auto _ : state) {
        // Kept outside the steps, so that a picture of a failed step still shows the program.
        std::optional<Till> opened;
        try {
            double peak = 0;
            bool restarted = true;
            const auto mibOf = [](const Program &p, const char *field) { return double(p.statusKb(field)) / 1024; };
            // The most held since the stage before ended, under `name`; the next stage starts here.
            const auto endStage = [&](const Program &p, const char *name) {
                const double most = mibOf(p, "VmHWM:");
                state.counters[name] = most;
                peak = std::max(peak, most);
                restarted = p.restartPeak() && restarted;
            };
            opened = openTill(s, false, [&](Program &p) { endStage(p, "sync_peak_mb"); });
            Till &till = *opened;
            Program &p = *till.program;
            const auto mib = [&](const char *field) { return mibOf(p, field); };
            // As the figure was read: a while after the till opened.
            pause(10000);
            const double open = mib("VmRSS:");
            endStage(p, "open_peak_mb");
            Codes codes(20000);
            double half = 0;
            double first = 0;
            for (int i = 0; i < 300; ++i) {
                scanAndSettle(x, till.band, codes);
                if (i == 0) {
                    waitIdle(p, *s.shop, kStepMs);
                    first = mib("VmRSS:");
                }
                if (i == 149) {
                    waitIdle(p, *s.shop, kStepMs);
                    half = mib("VmRSS:");
                }
            }
            waitIdle(p, *s.shop, kStepMs);
            const double full = mib("VmRSS:");
            endStage(p, "cart_peak_mb");
            x.drain();
            x.key("F12");
            if (!x.drawnIn(till.band, nowNs() + std::int64_t(kStepMs) * 1000000))
                throw std::runtime_error("the sale never emptied the cart");
            waitIdle(p, *s.shop, kStepMs);
            const double sold = mib("VmRSS:");
            endStage(p, "sale_peak_mb");
            ++renamed;
            s.shop->rename(1 + (renamed * 7919) % DemoShop::kProducts, QStringLiteral("Renamed product %1").arg(renamed));
            p.settle(300);
            x.click(p.centre(QStringLiteral("nav:Settings")));
            p.reportAt([](const QString &at) { return at == QLatin1String("/settings"); }, QStringLiteral("/settings/sync"));
            p.settle(500);
            x.click(p.centre(QStringLiteral("/settings/sync")));
            p.reportAt([](const QString &at) { return at == QLatin1String("/settings/sync"); }, QStringLiteral("syncNow"));
            p.settle(500);
            x.click(p.centre(QStringLiteral("syncNow")));
            waitIdle(p, *s.shop, kSyncMs);
            x.click(p.centre(QStringLiteral("nav:POS")));
            p.reportAt([](const QString &at) { return at == QLatin1String("/pos"); });
            waitIdle(p, *s.shop, kStepMs);
            endStage(p, "rename_peak_mb");
            state.counters["till_open_mb"] = open;
            state.counters["cart300_mb"] = full;
            state.counters["line_kb"] = (full - open) * 1024 / 300;
            // The second half of the cart alone: what the first scans set up once stays out.
            state.counters["late_line_kb"] = (full - half) * 1024 / 150;
            // From the first line on: the cart's first quiet moment also hands back what the
            // till's opening left free in the heap, which is no cost or saving of a line.
            state.counters["first_line_mb"] = first;
            state.counters["after_first_kb"] = (full - first) * 1024 / 299;
            state.counters["sold_mb"] = sold;
            state.counters["after_sync_mb"] = mib("VmRSS:");
            state.counters["peak_mb"] = peak;
            // 0 where the kernel kept one mark for the whole session: each stage's figure is
            // then the most held since the start.
            state.counters["stage_peaks"] = restarted ? 1 : 0;
        } catch (const std::exception &e) {
            const std::string why = e.what() + shotOf(x, "session");
            state.SkipWithError(why.c_str());
            return;
        }
    }
}
BENCHMARK(BM_TillSessionMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The program keeps its sign-in in the session's Secret Service: it gets a D-Bus session of
    // its own with a throwaway unlocked keyring, as the end-to-end scripts give theirs.
    if (qEnvironmentVariableIsEmpty(kOwnBusVariable) && !QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        qputenv(kOwnBusVariable, "1");
        std::vector<char *> args{const_cast<char *>("dbus-run-session"), const_cast<char *>("--"),
                                 const_cast<char *>("sh"), const_cast<char *>("-c"),
                                 const_cast<char *>("keys=$(mktemp -d); trap 'rm -rf \"$keys\"' EXIT; "
                                                    "echo -n tavlino-bench | HOME=\"$keys\" XDG_DATA_HOME=\"$keys\" "
                                                    "gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; "
                                                    "\"$@\""),
                                 const_cast<char *>("sh")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        std::fflush(stdout);
        execvp("dbus-run-session", args.data());
    }
    QCoreApplication app(argc, argv);
    // The X server, the program, the demo server and the minimal window inherit these cores.
    benchmark::AddCustomContext("cores", allowedCores());
    const int result = runBenchmarks(argc, argv);
    // The program before the server it talks to and the screen it shows on.
    g_till.reset();
    g_stage.reset();
    return result;
}
