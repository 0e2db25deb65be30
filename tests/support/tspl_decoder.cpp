/*
 * Walks a TSPL job from front to back with one byte offset and rebuilds the labels it prints. Each
 * pass takes either a BITMAP with its binary rows or one text line, and applies it to a label
 * under construction; PRINT appends a copy of that label to the result. SIZE has to come before
 * the first BITMAP, because it creates the image that the dots go into. Anything unreadable ends
 * the decoding with an exception, so no partial list comes back.
 */
#include "support/tspl_decoder.h"

#include <QRegularExpression>

#include <stdexcept>

namespace TsplDecoder {

namespace {

[[noreturn]] void fail(const QString &what, qsizetype at)
{
    throw std::runtime_error(QStringLiteral("%1 at byte %2").arg(what).arg(at).toStdString());
}

QImage blankLabel(int widthMm, int heightMm)
{
    // Eight dots per millimetre: 40 x 30 mm gives 320 x 240 pixels. The minimum of 1 keeps a zero
    // size from giving a null image, which `decode` takes to mean that no SIZE has come yet.
    QImage image(std::max(widthMm * 8, 1), std::max(heightMm * 8, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

QList<Label> decode(const QByteArray &job, bool inverted)
{
    static const QRegularExpression size(QStringLiteral(R"(^SIZE (\d+) mm,(\d+) mm$)"));
    // No end anchor here, unlike the other patterns, since binary data follows the last comma.
    static const QRegularExpression bitmapHead(QStringLiteral(R"(^BITMAP (\d+),(\d+),(\d+),(\d+),(\d+),)"));
    // These lines are accepted and recorded among the label's commands but change nothing in its
    // image.
    static const QStringList settings{QStringLiteral("^GAP \\d+ mm,\\d+ mm$"), QStringLiteral("^REFERENCE \\d+,\\d+$"),
                                      QStringLiteral("^OFFSET \\d+ mm$"), QStringLiteral("^SET PEEL (ON|OFF)$"),
                                      QStringLiteral("^SET TEAR (ON|OFF)$"), QStringLiteral("^GAPDETECT$")};

    QList<Label> labels;
    // Outlives PRINT: only the command list is emptied there, so the size and the drawn dots carry
    // over to the next label until CLS or SIZE makes a blank image.
    Label current;
    qsizetype at = 0;
    while (at < job.size()) {
        // BITMAP's data follows its comma directly, so it is read before looking for CR LF.
        const QString ahead = QString::fromLatin1(job.mid(at, 64));
        const QRegularExpressionMatch bitmap = bitmapHead.match(ahead);
        if (bitmap.hasMatch()) {
            const int x = bitmap.captured(1).toInt(), y = bitmap.captured(2).toInt();
            const int rowBytes = bitmap.captured(3).toInt(), rows = bitmap.captured(4).toInt();
            if (bitmap.captured(5) != QLatin1String("0"))
                fail(QStringLiteral("a bitmap mode other than overwrite"), at);
            // Latin-1 makes one character of each byte, so the matched length is also the number
            // of bytes to skip.
            at += bitmap.capturedLength(0);
            const qsizetype length = qsizetype(rowBytes) * rows;
            // Checked before the loops below, which index the job without a check of their own.
            if (at + length > job.size())
                fail(QStringLiteral("bitmap data shorter than its header"), at);
            if (current.image.isNull())
                fail(QStringLiteral("BITMAP before SIZE"), at);
            for (int row = 0; row < rows; ++row)
                for (int bit = 0; bit < rowBytes * 8; ++bit) {
                    // Bits run from the highest down: bit 10 of a row is in byte 1 under the mask
                    // 0x80 >> 2 = 0x20.
                    const bool one = quint8(job.at(at + qsizetype(row) * rowBytes + bit / 8)) & (0x80 >> (bit % 8));
                    const int px = x + bit, py = y + row;
                    // With `inverted` false a 0 bit prints, with true a 1 bit. Dots past the right
                    // or bottom edge are dropped.
                    if (one == inverted && px < current.image.width() && py < current.image.height())
                        current.image.setPixel(px, py, qRgb(0, 0, 0));
                }
            at += length;
            // Drops the comma before the data, so the record reads like a text command.
            current.commands << bitmap.captured(0).chopped(1);
            if (job.mid(at, 2) != "\r\n")
                fail(QStringLiteral("bitmap data not followed by CR LF"), at);
            at += 2;
            continue;
        }
        const qsizetype end = job.indexOf("\r\n", at);
        if (end < 0)
            fail(QStringLiteral("a command without CR LF"), at);
        const QString line = QString::fromLatin1(job.mid(at, end - at));
        at = end + 2;
        if (line.isEmpty())
            continue;
        current.commands << line;
        if (const QRegularExpressionMatch m = size.match(line); m.hasMatch()) {
            current.widthMm = m.captured(1).toInt();
            current.heightMm = m.captured(2).toInt();
            current.image = blankLabel(current.widthMm, current.heightMm);
        } else if (line == QLatin1String("CLS")) {
            current.image = blankLabel(current.widthMm, current.heightMm);
        } else if (line == QLatin1String("PRINT 1,1") || line == QLatin1String("PRINT 1")) {
            labels << current;
            current.commands.clear();
        } else if (std::none_of(settings.begin(), settings.end(),
                                [&line](const QString &pattern) { return QRegularExpression(pattern).match(line).hasMatch(); })) {
            fail(QStringLiteral("unknown command \"%1\"").arg(line), at);
        }
    }
    // A job that ends without PRINT (the gap calibration) still reports what it set up.
    if (!current.commands.isEmpty())
        labels << current;
    return labels;
}

} // namespace TsplDecoder
