/*
 * Turns a PDF into one print job for a label printer. Each page is rendered to an image, packed to
 * one bit per dot, and placed between a text header and a print command. The header is built once
 * from the label settings and repeated for each page, so every label carries its own setup. The
 * row width it announces and the rows that pack produces come from the same dot counts and must
 * stay in step.
 */
#include "core/printing/tspl_encoder.h"

#include "core/printing/pdf_raster.h"
#include "core/printing/raster_pixels.h"

#include <algorithm>

namespace TsplEncoder {

namespace {

QByteArray sizeLine(const LabelSettings &settings)
{
    return "SIZE " + QByteArray::number(settings.widthMm) + " mm," + QByteArray::number(settings.heightMm) + " mm\r\n";
}

} // namespace

QByteArray pack(const QImage &image, int widthDots, int heightDots, bool flip)
{
    // Rounds up to whole bytes, as the BITMAP header in fromPdf does: 320 dots give 40 bytes, 321
    // give 41.
    const int rowBytes = (std::max(widthDots, 0) + 7) / 8;
    const int rows = std::max(heightDots, 0);
    QByteArray bitmap(qsizetype(rowBytes) * rows, flip ? '\x00' : '\xFF');
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int height = std::min(rows, rgb.height());
    const int width = std::min(widthDots, rgb.width());
    char *out = bitmap.data();
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        char *row = out + qsizetype(y) * rowBytes;
        // Each dot is visited once, so the XOR turns its background bit over exactly once,
        // whichever polarity filled the bitmap. The leftmost dot is the highest bit: x = 10 lands
        // in byte 1 with mask 0x20.
        for (int x = 0; x < width; ++x)
            if (RasterPixels::isDark(line[x]))
                row[x >> 3] = char(row[x >> 3] ^ (0x80 >> (x & 7)));
    }
    return bitmap;
}

QByteArray fromPdf(const QByteArray &pdf, const LabelSettings &settings)
{
    const PdfRaster raster(pdf);
    const int widthDots = settings.widthMm * 8;
    const int heightDots = settings.heightMm * 8;
    const QByteArray header = sizeLine(settings)
                              + "GAP 2 mm,0 mm\r\nREFERENCE 0,0\r\nOFFSET 0 mm\r\nSET PEEL OFF\r\nSET TEAR ON\r\nCLS\r\n"
                              + "BITMAP 0,0," + QByteArray::number((widthDots + 7) / 8) + ","
                              + QByteArray::number(heightDots) + ",0,";
    QByteArray job;
    for (int page = 0; page < raster.pageCount(); ++page) {
        job.append(header);
        job.append(pack(raster.renderAveraged(page, kDpi, PdfRaster::kBarFineness), widthDots, heightDots, settings.flip));
        job.append("\r\nPRINT 1,1\r\n");
    }
    return job;
}

QByteArray calibrate(const LabelSettings &settings)
{
    return sizeLine(settings) + "GAPDETECT\r\n";
}

} // namespace TsplEncoder
