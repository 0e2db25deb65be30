// The real program up to its first frame: which libraries it has loaded by then. The dynamic
// loader names every library it loads on the channel the program writes its first-frame marker
// to, each line written at once, so a library named before the marker was there before the
// frame.
#include "app/app_main.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What the first screen neither shows nor needs: printing, barcodes, PDFs, workbooks,
// Bluetooth and the network information plug-ins all load when first used.
TEST(StartUpLoading, TheFirstFrameLoadsNothingItDoesNotShow)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.insert(QStringLiteral("TAVLINO_API_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QString::fromLatin1(AppMain::kReportFirstFrameVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(data.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TAVLINO_BINARY_DIR "/tavlino"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray out;
    while (!out.contains(AppMain::kFirstFrameMarker) && program.state() == QProcess::Running)
        if (program.waitForReadyRead(60000))
            out += program.readAll();
        else
            break;
    program.kill();
    program.waitForFinished();
    const qsizetype frame = out.indexOf(AppMain::kFirstFrameMarker);
    ASSERT_GE(frame, 0) << "no first frame:\n" << out.right(4000).toStdString();

    // "  12345:	file=/usr/lib/.../libcups.so.2 [0];  needed by ..."
    QSet<QString> loaded;
    for (const QByteArray &line : out.left(frame).split('\n')) {
        const qsizetype at = line.indexOf("file=");
        if (at >= 0)
            loaded << QString::fromUtf8(line.mid(at + 5, line.indexOf(' ', at) - at - 5));
    }
    const auto loads = [&loaded](const char *part) {
        for (const QString &library : loaded)
            if (library.contains(QLatin1String(part)))
                return true;
        return false;
    };
    ASSERT_TRUE(loads("/app.so")) << "the loader named nothing the program loaded";

    struct Unseen
    {
        const char *what;
        const char *part;
    };
    const Unseen unseen[] = {
        {"the print queue (CUPS)", "libcups.so"},
        {"the system's print support", "libQt6PrintSupport.so"},
        {"the PDF finisher", "libqpdf.so"},
        {"the TLS library of the PDF finisher and CUPS", "libgnutls.so"},
        {"the PDF reader", "libQt6Pdf.so"},
        {"the barcode encoder", "libZXing.so"},
        {"the workbook writer", "libxlsxwriter.so"},
        {"the ZIP library", "libminizip.so"},
        {"the workbook writer's cryptography", "libcrypto.so"},
        {"Bluetooth", "libQt6Bluetooth.so"},
        {"the network information plug-ins", "/networkinformation/"},
        {"the program's modules", "/data/tavlino_"},
    };
    for (const Unseen &library : unseen)
        EXPECT_FALSE(loads(library.part)) << library.what << " loaded before the first frame";
}

} // namespace
