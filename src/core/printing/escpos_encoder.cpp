#include "core/printing/escpos_encoder.h"

#include "core/errors/print_errors.h"
#include "core/printing/pdf_raster.h"
#include "core/printing/raster_pixels.h"

#include <algorithm>
#include <cmath>

namespace EscPosEncoder {

namespace {

const QByteArray kInitialise("\x1B\x40", 2);
const QByteArray kCentre("\x1B\x61\x31", 3);
// Kanji mode would read the raster header as double-byte characters on Asian firmware.
const QByteArray kCancelKanji("\x1C\x2E", 2);
const QByteArray kRasterImage("\x1D\x76\x30\x00", 4);
// Two lines and five line feeds carry the last line past the cutter before the full cut.
const QByteArray kFeedAndCut("\x1B\x64\x02\x0A\x0A\x0A\x0A\x0A\x1D\x56\x30", 11);

void appendWord(QByteArray &bytes, int value)
{
    bytes.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

} // namespace

int widthDots(int printWidthMm)
{
    return std::clamp(printWidthMm, 1, kMaxWidthDots / 8) * 8;
}

Job::Job(int widthDots) : m_width(widthDots)
{
    m_bytes.append(kInitialise);
}

qint64 Job::scaledHeight(QSize page, int widthDots)
{
    if (page.width() == widthDots)
        return page.height();
    if (page.width() <= 0)
        return 0;
    return std::llround(double(page.height()) * widthDots / page.width());
}

void Job::addPage(const QImage &page, int number)
{
    const QImage rgb = page.format() == QImage::Format_RGB32 || page.format() == QImage::Format_ARGB32
                           ? page
                           : page.convertToFormat(QImage::Format_RGB32);
    append(rgb, number, RasterPixels::isDark);
}

void Job::addDrawnPage(const QImage &drawn, int number)
{
    const QImage argb = drawn.format() == QImage::Format_ARGB32 ? drawn : drawn.convertToFormat(QImage::Format_ARGB32);
    append(argb, number, RasterPixels::isDarkOnWhite);
}

template<typename IsDark>
void Job::append(const QImage &rgb, int number, IsDark isDark)
{
    const qint64 height = scaledHeight(rgb.size(), m_width);
    if (height > kMaxHeightDots)
        throw PageTooLongError(number, height);
    if (!m_centred) {
        m_bytes.append(kCentre);
        m_centred = true;
    }
    m_bytes.append(kCancelKanji);
    m_bytes.append(kRasterImage);
    const int rowBytes = m_width / 8;
    appendWord(m_bytes, rowBytes);
    appendWord(m_bytes, int(height));

    // Nearest-pixel sampling: each printed dot takes the source pixel it falls on.
    std::vector<int> sourceX(static_cast<size_t>(m_width));
    for (int x = 0; x < m_width; ++x)
        sourceX[size_t(x)] = int(qint64(x) * rgb.width() / m_width);
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + qsizetype(rowBytes) * height, '\0');
    char *out = m_bytes.data() + start;
    for (qint64 y = 0; y < height; ++y, out += rowBytes) {
        const int sourceY = int(y * rgb.height() / height);
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(sourceY));
        for (int x = 0; x < m_width; ++x)
            if (isDark(line[sourceX[size_t(x)]]))
                out[x >> 3] = char(out[x >> 3] | (0x80 >> (x & 7)));
    }
}

QByteArray Job::finish()
{
    m_bytes.append(kFeedAndCut);
    return std::move(m_bytes);
}

QByteArray fromPdf(const QByteArray &pdf, PaperSize, int printWidthMm)
{
    const PdfRaster raster(pdf);
    const int width = widthDots(printWidthMm);
    // Every page's height is known from its size alone: a page too long for the format fails
    // the job before any page is drawn.
    for (int page = 0; page < raster.pageCount(); ++page) {
        const qint64 height = Job::scaledHeight(raster.pixelSize(page, kDpi), width);
        if (height > kMaxHeightDots)
            throw PageTooLongError(page + 1, height);
    }
    Job job(width);
    for (int page = 0; page < raster.pageCount(); ++page)
        job.addDrawnPage(raster.renderOnTransparency(page, kDpi), page + 1);
    return job.finish();
}

} // namespace EscPosEncoder
