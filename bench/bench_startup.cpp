#include "bench_main.h"
#include "app/app_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Start-up to the first frame of the built program: the time from launching `tavlino` (which
// loads data/app.so through the engine interface) until it reports that the root object's
// first frame was painted. Every launch gets an empty data
// folder, so the database file is created as on a new till; the program runs offscreen and
// needs no server before its first frame.
//
// Beside it, in the same run and on the same machine, the least a Qt program takes: bare_window,
// built beside this benchmark, shows one window, paints it once and says so the same way.
namespace {

constexpr int kDeadlineMs = 20000;

QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../tavlino"));
}

void launchUntilFirstFrame(benchmark::State &state, const QString &program)
{
    for (auto _ : state) {
        QTemporaryDir data;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("TAVLINO_API_URL"), QStringLiteral("http://127.0.0.1:9"));
        env.insert(QString::fromLatin1(AppMain::kReportFirstFrameVariable), QStringLiteral("1"));

        QProcess process;
        process.setProcessEnvironment(env);
        // Started from a folder of its own, as from a shortcut: the program finds its data
        // folder beside itself.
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
        if (!framed) {
            state.SkipWithError("the program showed no first frame");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_StartupToFirstFrame(benchmark::State &state)
{
    launchUntilFirstFrame(state, programPath());
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareWindowToFirstFrame(benchmark::State &state)
{
    launchUntilFirstFrame(state, QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("bare_window")));
}
BENCHMARK(BM_BareWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
