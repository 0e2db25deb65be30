#include "core/printing/escpos_encoder.h"

#include "core/errors/print_errors.h"
#include "core/printing/pdf_raster.h"
#include "core/printing/raster_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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
    beginPage(rgb.size(), number);
    appendRows(rgb, RasterPixels::isDark, qRgb(255, 255, 255));
}

void Job::addDrawnPage(const QImage &drawn, int number)
{
    const QImage argb = drawn.format() == QImage::Format_ARGB32 ? drawn : drawn.convertToFormat(QImage::Format_ARGB32);
    beginPage(argb.size(), number);
    appendRows(argb, RasterPixels::isDarkOnWhite, qRgba(0, 0, 0, 0));
}

void Job::beginPage(QSize drawnSize, int number)
{
    const qint64 height = scaledHeight(drawnSize, m_width);
    if (height > kMaxHeightDots)
        throw PageTooLongError(number, height);
    if (!m_centred) {
        m_bytes.append(kCentre);
        m_centred = true;
    }
    m_bytes.append(kCancelKanji);
    m_bytes.append(kRasterImage);
    appendWord(m_bytes, m_width / 8);
    appendWord(m_bytes, int(height));
    m_pageHeight = height;
}

template<typename IsDark>
void Job::appendRows(const QImage &rgb, IsDark isDark, QRgb paper)
{
    const int rowBytes = m_width / 8;
    const qint64 height = m_pageHeight;
    const int sourceWidth = rgb.width();
    // Nearest-pixel sampling: each printed dot takes the source pixel it falls on.
    std::vector<int> sourceX(static_cast<size_t>(m_width));
    for (int x = 0; x < m_width; ++x)
        sourceX[size_t(x)] = int(qint64(x) * sourceWidth / m_width);
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + qsizetype(rowBytes) * height, '\0');
    char *out = m_bytes.data() + start;
    int previousY = -1;
    for (qint64 y = 0; y < height; ++y, out += rowBytes) {
        const int sourceY = int(y * rgb.height() / height);
        // A page taller than the printer's width stretches: a row taken twice is the same row.
        if (sourceY == previousY) {
            std::memcpy(out, out - rowBytes, size_t(rowBytes));
            continue;
        }
        previousY = sourceY;
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(sourceY));
        // Most of a receipt is rows of bare paper: one pixel decides the whole row.
        if (std::all_of(line + 1, line + sourceWidth, [first = line[0]](QRgb pixel) { return pixel == first; })) {
            if (isDark(line[0]))
                std::memset(out, 0xFF, size_t(rowBytes));
            continue;
        }
        const int *from = sourceX.data();
        for (int byte = 0; byte < rowBytes; ++byte, from += 8) {
            // The eight dots' pixels lie side by side: bare paper there is one run to compare.
            if (std::all_of(line + from[0], line + from[7] + 1, [paper](QRgb pixel) { return pixel == paper; }))
                continue;
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                bits = (bits << 1) | unsigned(isDark(line[from[bit]]));
            out[byte] = char(bits);
        }
    }
}

QByteArray Job::takeBytes()
{
    return std::exchange(m_bytes, QByteArray());
}

QByteArray Job::finish()
{
    m_bytes.append(kFeedAndCut);
    return std::move(m_bytes);
}

PdfJob::PdfJob(const QByteArray &pdf, int printWidthMm)
    : m_raster(std::make_unique<PdfRaster>(pdf)), m_job(widthDots(printWidthMm))
{
    // Every page's height is known from its size alone: a page too long for the format fails
    // the job before any page is drawn or any piece sent.
    const int width = widthDots(printWidthMm);
    for (int page = 0; page < m_raster->pageCount(); ++page) {
        const qint64 height = Job::scaledHeight(m_raster->pixelSize(page, kDpi), width);
        if (height > kMaxHeightDots)
            throw PageTooLongError(page + 1, height);
    }
}

PdfJob::~PdfJob() = default;

int PdfJob::pageCount() const
{
    return m_raster->pageCount();
}

std::optional<QByteArray> PdfJob::next()
{
    if (m_finished)
        return std::nullopt;
    if (!std::exchange(m_started, true))
        return m_job.takeBytes();
    if (m_drawn == pageCount()) {
        m_finished = true;
        return m_job.finish();
    }
    m_job.addDrawnPage(m_raster->renderOnTransparency(m_drawn, kDpi), m_drawn + 1);
    ++m_drawn;
    return m_job.takeBytes();
}

QByteArray fromPdf(const QByteArray &pdf, PaperSize, int printWidthMm)
{
    PdfJob job(pdf, printWidthMm);
    QByteArray bytes;
    while (std::optional<QByteArray> piece = job.next())
        bytes.append(*piece);
    return bytes;
}

QByteArray fromStickerPdf(const QByteArray &pdf, int widthMm)
{
    const PdfRaster raster(pdf);
    Job job(widthDots(widthMm));
    for (int page = 0; page < raster.pageCount(); ++page)
        job.addPage(raster.renderAveraged(page, kDpi, PdfRaster::kBarFineness), page + 1);
    return job.finish();
}

} // namespace EscPosEncoder
