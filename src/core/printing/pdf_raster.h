#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <memory>

class QBuffer;
class QPdfDocument;

// A PDF's pages as pictures, one page at a time, for the printers that are sent dots and for
// previews. Only the page asked for is held as pixels.
class PdfRaster
{
public:
    // Throws DataFormatError when the bytes are not a PDF that can be read.
    explicit PdfRaster(const QByteArray &pdf);
    ~PdfRaster();
    PdfRaster(const PdfRaster &) = delete;
    PdfRaster &operator=(const PdfRaster &) = delete;

    int pageCount() const;
    QSizeF pageSizePoints(int page) const;
    // The page's size in pixels at `dpi` dots per inch, each side rounded to the nearest pixel.
    QSize pixelSize(int page, double dpi) const;
    // The page at `dpi` on white, as RGB32: the rasteriser itself paints on transparency, which
    // would read as black once thresholded. Throws DataFormatError when the page cannot be drawn.
    QImage render(int page, double dpi) const;

private:
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfDocument> m_document;
};
