// The scanner listener against a real X server: an Arabic keyboard layout, keys typed
// through XTEST the way a keyboard-mode scanner types them. The test starts its own Xvfb
// on a free display and runs the listening half in a child process on the xcb platform.
#include "core/widgets/hardware_keyboard.h"
#include "core/widgets/hardware_scanner_listener.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char *const kProbeEnv = "TAVLINO_X11_PROBE";
const QString kProbeTitle = QStringLiteral("TavlinoScanProbe");

// The child half: a window with a focused field and a listener; reports what it heard.
TEST(ScannerX11Probe, Listen)
{
    if (qEnvironmentVariableIsEmpty(kProbeEnv))
        GTEST_SKIP() << "runs only as the child of ScannerX11";
    QWidget window;
    window.setWindowTitle(kProbeTitle);
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    layout->addWidget(field);
    window.resize(400, 200);
    window.show();
    window.activateWindow();
    field->setFocus();

    QString raw;
    const int id = HardwareKeyboard::instance().addHandler([&](const KeyEventInfo &e) {
        if (e.isDown())
            raw += e.text;
        return false;
    });
    QEventLoop loop;
    QStringList codes;
    const int expected = qEnvironmentVariableIntValue(kProbeEnv);
    new HardwareScannerListener(&window, [&](const QString &scanned) {
        codes << scanned;
        // Let the consumed Enter settle before reporting the field.
        if (codes.size() >= expected)
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    QTimer::singleShot(300, [] {
        std::printf("READY\n");
        std::fflush(stdout);
    });
    loop.exec();
    HardwareKeyboard::instance().removeHandler(id);
    for (const QString &code : codes)
        std::printf("SCAN:%s\n", qPrintable(code));
    std::printf("FIELD:%s\nRAW:%s\n", field->text().toUtf8().constData(), raw.toUtf8().constData());
    std::fflush(stdout);
}

class XServer
{
public:
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(3000);
        }
    }

    // Starts Xvfb on the first free display from :91; empty when none would start.
    QString start(const QString &xvfb)
    {
        for (int n = 91; n < 140; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_process.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                   // Without it the server resets, keymap included, whenever its last
                                   // client leaves (setxkbmap does, before the probe connects).
                                   QStringLiteral("-noreset")});
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 5000 && m_process.state() != QProcess::NotRunning) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                    return QStringLiteral(":%1").arg(n);
                m_process.waitForFinished(50);
            }
            m_process.kill();
            m_process.waitForFinished(1000);
        }
        return {};
    }

private:
    QProcess m_process;
};

bool run(const QString &program, const QStringList &args, const QString &display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(ScannerX11, ArabicLayoutScansArriveInLatin)
{
    if (!qEnvironmentVariableIsEmpty(kProbeEnv))
        GTEST_SKIP() << "the child runs the probe only";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString setxkbmap = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
    if (xvfb.isEmpty() || xdotool.isEmpty() || setxkbmap.isEmpty())
        GTEST_SKIP() << "needs Xvfb, xdotool and setxkbmap";

    XServer server;
    const QString display = server.start(xvfb);
    ASSERT_FALSE(display.isEmpty()) << "no display would start";
    ASSERT_TRUE(run(setxkbmap, {QStringLiteral("ara")}, display)) << "the Arabic layout could not be set";

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kProbeEnv), QStringLiteral("2"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScannerX11Probe.Listen")});
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains("READY") && waited.elapsed() < 15000 && probe.state() != QProcess::NotRunning) {
        probe.waitForReadyRead(100);
        out += probe.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("READY")) << out.constData() << probe.readAllStandardError().constData();

    // Focus the probe's window (no window manager runs), then type as a scanner: 13 digits
    // and Enter, 4 ms apart: far inside the 60 ms gap even on a loaded machine, yet on distinct
    // X timestamps (a release and press of one key on the same millisecond read as a repeat).
    ASSERT_TRUE(run(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), kProbeTitle,
                              QStringLiteral("windowfocus"), QStringLiteral("--sync")},
                    display));
    // The Enter comes in the same burst: a second xdotool would start too late on a loaded
    // machine, past the 60 ms gap that ends a code.
    QStringList burst{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("4")};
    for (const QChar digit : QStringLiteral("5012345678900"))
        burst << QString(digit);
    burst << QStringLiteral("Return");
    ASSERT_TRUE(run(xdotool, burst, display));
    QThread::msleep(300);  // a pause between two scans, so they stay two codes
    // The A, S, D and F keys: under this layout they type Arabic letters.
    ASSERT_TRUE(run(xdotool, {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("4"),
                              QStringLiteral("Arabic_sheen"), QStringLiteral("Arabic_seen"), QStringLiteral("Arabic_yeh"),
                              QStringLiteral("Arabic_beh"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("Return")},
                    display));

    ASSERT_TRUE(probe.waitForFinished(30000));
    out += probe.readAllStandardOutput();
    const QString report = QString::fromUtf8(out);
    std::printf("%s", qPrintable(report));
    EXPECT_TRUE(report.contains(QStringLiteral("SCAN:5012345678900\nSCAN:asdf123\n"))) << qPrintable(report);
    EXPECT_TRUE(report.contains(QStringLiteral("RAW:5012345678900\rشسيب123"))) << "the layout typed Arabic letters";
    EXPECT_TRUE(report.contains(QStringLiteral("FIELD:\n"))) << "what the bursts typed is taken out again";
}

} // namespace
