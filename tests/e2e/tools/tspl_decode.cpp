// Turns a TSPL job, as a label printer would receive it, into one PNG picture a label, so an
// end-to-end script can hand the stickers to an independent barcode reader.
//   tavlino-tspl-decode <job file> <output folder> [--inverted]
// Prints the written paths, one a line; exits 1 on a job the decoder refuses.

#include "support/tspl_decoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: tavlino-tspl-decode <job file> <output folder> [--inverted]\n", stderr);
        return 2;
    }
    QFile job(QString::fromLocal8Bit(argv[1]));
    if (!job.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const bool inverted = argc > 3 && QByteArray(argv[3]) == "--inverted";
    try {
        const QList<TsplDecoder::Label> labels = TsplDecoder::decode(job.readAll(), inverted);
        QTextStream print(stdout);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            // A quiet margin round the label, as the paper round a sticker gives a scanner.
            QImage framed(labels[i].image.width() + 80, labels[i].image.height() + 80, QImage::Format_RGB32);
            framed.fill(Qt::white);
            for (int y = 0; y < labels[i].image.height(); ++y)
                for (int x = 0; x < labels[i].image.width(); ++x)
                    framed.setPixel(x + 40, y + 40, labels[i].image.pixel(x, y));
            const QString path = out.filePath(QStringLiteral("label_%1.png").arg(i, 3, 10, QLatin1Char('0')));
            if (!framed.save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            print << path << '\n';
        }
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "not a TSPL job: %s\n", error.what());
        return 1;
    }
    return 0;
}
