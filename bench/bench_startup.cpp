#include "bench_main.h"
#include "app/app_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

// Start-up to the first frame of the built program: the time from launching `tavlino` (which
// loads data/app.so through the engine interface) until it reports that the root object's
// first frame was painted. Every launch gets an empty data folder, so the database file is
// created as on a new till; the program needs no server before its first frame.
//
// Beside it the least a Qt program takes: bare_window, built beside this benchmark, shows one
// window, paints it once and says so the same way. The two are launched in turns, 20 pairs, so
// that a change in the machine's load falls on both alike; the counters give each one's median
// and the ratio of the medians. Offscreen, and on an X server (Xvfb) the benchmark starts for
// itself where it can. For figures that stand for a till, pin the run to two cores:
//   taskset -c 0,1 build-release/bench/bench_startup
namespace {

constexpr int kDeadlineMs = 20000;
constexpr int kPairs = 20;

QString besideThis(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(name));
}

// Seconds from launch to the first-frame marker; none when no frame came.
std::optional<double> untilFirstFrame(const QString &program, const QProcessEnvironment &base)
{
    QTemporaryDir data;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("TAVLINO_API_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QString::fromLatin1(AppMain::kReportFirstFrameVariable), QStringLiteral("1"));

    QProcess process;
    process.setProcessEnvironment(env);
    // Started from a folder of its own, as from a shortcut: the program finds its data folder
    // beside itself.
    process.setWorkingDirectory(data.path());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray out;
    bool framed = false;
    while (!framed && timer.elapsed() < kDeadlineMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
        framed = out.contains(AppMain::kFirstFrameMarker);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    process.kill();
    process.waitForFinished();
    if (!framed)
        return std::nullopt;
    return seconds;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void alternatedPairs(benchmark::State &state, const QProcessEnvironment &env)
{
    std::vector<double> program;
    std::vector<double> bare;
    for (auto _ : state) {
        const std::optional<double> ours = untilFirstFrame(besideThis("../tavlino"), env);
        const std::optional<double> least = untilFirstFrame(besideThis("bare_window"), env);
        if (!ours || !least) {
            state.SkipWithError(ours ? "the bare window showed no first frame" : "the program showed no first frame");
            break;
        }
        program.push_back(*ours);
        bare.push_back(*least);
        state.SetIterationTime(*ours);
    }
    if (program.empty())
        return;
    state.counters["program_ms"] = median(program) * 1000;
    state.counters["bare_window_ms"] = median(bare) * 1000;
    state.counters["ratio"] = median(bare) > 0 ? median(program) / median(bare) : 0;
}

void BM_StartupToFirstFrame(benchmark::State &state)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    alternatedPairs(state, env);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPairs);

// An X server of the benchmark's own (Xvfb, which tells its display number on a pipe); stopped
// when it goes.
class XServer
{
public:
    XServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            m_why = "no Xvfb on this machine";
            return;
        }
        int ends[2];
        if (pipe(ends) != 0) {
            m_why = "no pipe for Xvfb";
            return;
        }
        const int writeEnd = ends[1];
        m_server.setChildProcessModifier([writeEnd] { dup2(writeEnd, 3); });
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        close(ends[1]);
        QByteArray number;
        char c = 0;
        pollfd told{ends[0], POLLIN, 0};
        while (m_server.waitForStarted(5000) && poll(&told, 1, 10000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (number.isEmpty()) {
            m_why = "Xvfb did not start";
            return;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~XServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    // Empty when there is no server; `why` then says why.
    const QString &display() const { return m_display; }
    const char *why() const { return m_why; }

private:
    QProcess m_server;
    QString m_display;
    const char *m_why = "";
};

void BM_StartupToFirstFrameOnX(benchmark::State &state)
{
    const XServer server;
    if (server.display().isEmpty()) {
        state.SkipWithError((std::string("not measured on X: ") + server.why()).c_str());
        for (auto _ : state) {
        }
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    alternatedPairs(state, env);
}
BENCHMARK(BM_StartupToFirstFrameOnX)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPairs);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
