#pragma once

#include "core/printing/print_settings.h"

#include <QByteArray>
#include <QImage>

// Receipt printers driven past their Windows driver: every PDF page goes as one ESC/POS raster
// image, so Arabic text, logos and codes print as dots whatever fonts the printer has.
namespace EscPosEncoder {

inline constexpr double kDpi = 203;
// The widest raster the 80 mm printers take (72 mm at 8 dots per millimetre).
inline constexpr int kMaxWidthDots = 576;
// The height of a raster image is two bytes.
inline constexpr int kMaxHeightDots = 0xFFFF;

// The print width in dots: 8 per millimetre, at least 8 and at most 576.
int widthDots(int printWidthMm);

// The whole job for a PDF: initialise, one centred raster image per page, feed and cut. The
// paper has no effect on the bytes. Throws PageTooLongError, before anything is built, for a
// page whose raster would be taller than 65,535 dots; the PDF's own failures (DataFormatError)
// reach the caller unchanged.
QByteArray fromPdf(const QByteArray &pdf, PaperSize paper, int printWidthMm);

// A job built page by page, for pages that are already pictures.
class Job
{
public:
    explicit Job(int widthDots);

    // Scales the page to the job's width (nearest pixel) and appends it. `number` (from 1) names
    // the page in a PageTooLongError.
    void addPage(const QImage &page, int number);
    // The same for a page as the rasteriser drew it, ARGB32 on transparency: each pixel is
    // read as it shows once laid on white.
    void addDrawnPage(const QImage &drawn, int number);
    // Feeds the last page clear of the cutter and cuts; the job is complete.
    QByteArray finish();

    // The height a page of that size has once scaled to `widthDots`.
    static qint64 scaledHeight(QSize page, int widthDots);

private:
    template<typename IsDark>
    void append(const QImage &page, int number, IsDark isDark);

    int m_width;
    bool m_centred = false;
    QByteArray m_bytes;
};

} // namespace EscPosEncoder
