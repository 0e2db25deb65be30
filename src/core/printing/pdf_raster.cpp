/*
 * Opens a PDF through the documents module and turns its pages into images. The constructor throws
 * unless it gets a document, so the other methods use it unchecked. Every rendering takes its size
 * from pixelSize and passes through drawnAt, which throws rather than return a null image. Plain
 * rendering is the averaged one with a factor of 1.
 */
#include "core/printing/pdf_raster.h"

#include "core/errors/platform_errors.h"
#include "core/modules/documents_module.h"
#include "core/modules/modules.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

PdfRaster::PdfRaster(const QByteArray &pdf)
{
    int error = 0;
    m_document = Modules::documents().readPdf(pdf, error);
    if (!m_document)
        throw DataFormatError(QStringLiteral("not a readable PDF (%1)").arg(error));
}

// Defined here because the header only declares PdfPages, and unique_ptr needs the complete type
// to delete it.
PdfRaster::~PdfRaster() = default;

int PdfRaster::pageCount() const
{
    return m_document->pageCount();
}

QSizeF PdfRaster::pageSizePoints(int page) const
{
    return m_document->pagePointSize(page);
}

QSize PdfRaster::pixelSize(int page, double dpi) const
{
    const QSizeF points = pageSizePoints(page);
    return QSize(int(std::lround(points.width() * dpi / 72.0)), int(std::lround(points.height() * dpi / 72.0)));
}

namespace {

QImage averaged(const QImage &image, int factor)
{
    const int width = image.width() / factor;
    const int height = image.height() / factor;
    QImage out(width, height, QImage::Format_RGB32);
    const int area = factor * factor;
    std::vector<int> sums(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        // The sums are reused for each output row, so the last row's must be cleared first.
        std::fill(sums.begin(), sums.end(), 0);
        for (int dy = 0; dy < factor; ++dy) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y * factor + dy));
            for (int x = 0; x < width; ++x)
                for (int dx = 0; dx < factor; ++dx) {
                    const QRgb pixel = line[x * factor + dx];
                    sums[std::size_t(x) * 3] += qRed(pixel);
                    sums[std::size_t(x) * 3 + 1] += qGreen(pixel);
                    sums[std::size_t(x) * 3 + 2] += qBlue(pixel);
                }
        }
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Division drops the fraction: at factor 4, twelve white and four black pixels give 3060 /
        // 16 = 191.
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(sums[std::size_t(x) * 3] / area, sums[std::size_t(x) * 3 + 1] / area,
                          sums[std::size_t(x) * 3 + 2] / area);
    }
    return out;
}

} // namespace

QImage PdfRaster::render(int page, double dpi) const
{
    return renderAveraged(page, dpi, 1);
}

QImage PdfRaster::renderOnTransparency(int page, double dpi) const
{
    QImage drawn = drawnAt(page, pixelSize(page, dpi));
    if (drawn.format() != QImage::Format_ARGB32)
        drawn.convertTo(QImage::Format_ARGB32);
    return drawn;
}

QImage PdfRaster::drawnAt(int page, QSize size) const
{
    // Also catches a page so small that a side rounds to 0 pixels.
    if (size.isEmpty())
        throw DataFormatError(QStringLiteral("PDF page %1 has no area").arg(page + 1));
    QImage drawn = m_document->render(page, size);
    if (drawn.isNull())
        throw DataFormatError(QStringLiteral("PDF page %1 could not be drawn").arg(page + 1));
    return drawn;
}

QImage PdfRaster::renderAveraged(int page, double dpi, int factor) const
{
    // A factor below 1 would leave nothing to draw or divide by zero.
    factor = std::max(factor, 1);
    // Rounded before multiplying, so averaging lands exactly on pixelSize: 595 points at 203 dpi
    // make 1678 pixels, drawn as 6712 at factor 4.
    const QImage drawn = drawnAt(page, pixelSize(page, dpi) * factor);
    QImage onWhite(drawn.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, drawn);
    // Painting must end before the image is read or returned.
    painter.end();
    return factor == 1 ? onWhite : averaged(onWhite, factor);
}
