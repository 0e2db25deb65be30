/*
 * Turns an ESC/POS print job back into something a test can compare: a list of readable commands
 * and the raster images among them. decode() walks the bytes once through a reader that keeps the
 * position, and each command takes exactly its own operands, so the next byte read starts a new
 * command. Anything unknown or cut short throws with its position instead of being skipped.
 * paper() then stacks the images of a decoded job into one picture.
 */
#include "support/escpos_decoder.h"

#include <QPainter>

#include <stdexcept>

namespace EscPosDecoder {

namespace {

// Keeps a reference to the job and does not copy it, so the job must outlive the reader.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_at >= m_bytes.size(); }
    qsizetype at() const { return m_at; }

    int byte()
    {
        if (atEnd())
            fail("the job ends inside a command");
        return quint8(m_bytes.at(m_at++));
    }

    int word()
    {
        // The low byte comes first in the job and is read in its own statement, because the
        // operands of | have no fixed order. Bytes 40 01 (hex) give 0x0140, which is 320.
        const int low = byte();
        return low | (byte() << 8);
    }

    QByteArray take(qsizetype count)
    {
        if (m_at + count > m_bytes.size())
            fail("the raster data is shorter than its header says");
        const QByteArray data = m_bytes.mid(m_at, count);
        m_at += count;
        return data;
    }

    [[noreturn]] void fail(const char *what) const
    {
        // The position is that of the next unread byte: an unknown first byte is reported "at byte
        // 1".
        throw std::runtime_error(std::string(what) + " at byte " + std::to_string(m_at));
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

// GS v 0: the image's rows, the leftmost dot in the high bit, 1 = print.
QImage rasterImage(const QByteArray &data, int rowBytes, int height)
{
    QImage image(rowBytes * 8, height, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // Copied row by row because QImage pads each line to a multiple of four bytes: 5 bytes of dots
    // take up 8 in the image.
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), data.constData() + qsizetype(y) * rowBytes, size_t(rowBytes));
    return image;
}

} // namespace

Print decode(const QByteArray &job)
{
    Print print;
    Reader in(job);
    while (!in.atEnd()) {
        const int command = in.byte();
        if (command == 0x0A) {
            print.commands << QStringLiteral("LF");
        } else if (command == 0x1B) {
            const int sub = in.byte();
            if (sub == '@')
                print.commands << QStringLiteral("init");
            else if (sub == 'a')
                print.commands << QStringLiteral("align %1").arg(QChar(in.byte()));
            else if (sub == 'd')
                print.commands << QStringLiteral("feed lines %1").arg(in.byte());
            else if (sub == 'p') {
                const int pin = in.byte();
                const int on = in.byte();
                print.commands << QStringLiteral("pulse %1 %2 %3").arg(pin).arg(on).arg(in.byte());
            } else
                in.fail("unknown ESC command");
        } else if (command == 0x1C) {
            if (in.byte() != '.')
                in.fail("unknown FS command");
            print.commands << QStringLiteral("cancel kanji");
        } else if (command == 0x1D) {
            const int sub = in.byte();
            if (sub == 'v') {
                if (in.byte() != '0')
                    in.fail("GS v without 0");
                const int mode = in.byte();
                if (mode != 0)
                    in.fail("a raster mode other than normal");
                const int rowBytes = in.word();
                const int height = in.word();
                print.commands << QStringLiteral("raster %1x%2").arg(rowBytes).arg(height);
                // Widened before multiplying: both numbers can reach 65535, and their product
                // would overflow an int.
                print.rasters << rasterImage(in.take(qsizetype(rowBytes) * height), rowBytes, height);
            } else if (sub == 'V') {
                print.commands << QStringLiteral("cut %1").arg(in.byte());
            } else {
                in.fail("unknown GS command");
            }
        } else {
            in.fail("a byte outside any command");
        }
    }
    return print;
}

QImage Print::paper() const
{
    int width = 0, height = 0;
    for (const QImage &raster : rasters) {
        width = std::max(width, raster.width());
        height += raster.height();
    }
    // At least 1x1, so a job without rasters gives a small white image and not a null one, which
    // cannot be painted on.
    QImage paper(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    int y = 0;
    for (const QImage &raster : rasters) {
        // Narrower images are centred: 384 dots on a paper 576 wide start at 96. Feeds and cuts
        // add no height.
        painter.drawImage((width - raster.width()) / 2, y, raster);
        y += raster.height();
    }
    return paper;
}

} // namespace EscPosDecoder
