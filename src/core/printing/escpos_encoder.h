#pragma once

#include "core/printing/print_settings.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <optional>

class PdfRaster;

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

// The job for a sticker document on a receipt printer: fromPdf's commands, with each page
// drawn finer and averaged down to the dots as the label printer's job is. Drawn at the dots
// themselves, the rasteriser widens every bar by a dot, and a bar of two dots, the module of a
// sticker short of room, prints three wide: no reader takes the code.
QByteArray fromStickerPdf(const QByteArray &pdf, int widthMm);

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
    // What was built since the last call: the job's next piece, to be sent ahead of the rest.
    QByteArray takeBytes();
    // Feeds the last page clear of the cutter and cuts; the job is complete.
    QByteArray finish();

    // The height a page of that size has once scaled to `widthDots`.
    static qint64 scaledHeight(QSize page, int widthDots);

private:
    // The page's raster header, from the size of its picture.
    void beginPage(QSize size, int number);
    // `paper` is the pixel of bare paper in the page's format, which never prints.
    template<typename IsDark>
    void appendRows(const QImage &page, IsDark isDark, QRgb paper);

    int m_width;
    qint64 m_pageHeight = 0;
    bool m_centred = false;
    QByteArray m_bytes;
};

// The job for a PDF in pieces, in order, for a transport that sends each piece as it comes:
// the printer's initialisation needs no drawing and goes first, then each page whole (its
// header with its rows) as soon as it is drawn, before the next page is drawn. A page's header
// never goes ahead of its rows: should drawing fail half-way, the printer must not be left
// waiting for rows and take whatever comes next as the rest of the picture. The pieces put
// together are fromPdf's bytes.
class PdfJob
{
public:
    // Reads the PDF and checks every page's height: throws as fromPdf does, before any piece.
    PdfJob(const QByteArray &pdf, int printWidthMm);
    ~PdfJob();
    PdfJob(const PdfJob &) = delete;
    PdfJob &operator=(const PdfJob &) = delete;

    // The next piece, none after the last. Draws at most one page; a page that cannot be
    // drawn throws DataFormatError.
    std::optional<QByteArray> next();

    int pageCount() const;
    // How many pages have been drawn so far.
    int pagesDrawn() const { return m_drawn; }

private:
    std::unique_ptr<PdfRaster> m_raster;
    Job m_job;
    int m_drawn = 0;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace EscPosEncoder
