#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <memory>

class PdfPages;

// A PDF's pages as pictures, one page at a time, for the printers that are sent dots and for
// previews. Only the page asked for is held as pixels. The reader is the documents module's.
class PdfRaster
{
public:
    // Throws DataFormatError when the bytes are not a PDF that can be read, ModuleMissingError
    // when the documents module cannot be loaded.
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
    // The page at `dpi` as the rasteriser draws it: ARGB32, straight alpha, on transparency.
    // For readers that lay it on white themselves (RasterPixels::isDarkOnWhite).
    QImage renderOnTransparency(int page, double dpi) const;
    // The page at `dpi`, each pixel the average of `factor` × `factor` pixels drawn at
    // `factor` × `dpi`. The rasteriser snaps the edges of thin shapes outwards to whole pixels,
    // which at the printer's own resolution widens a barcode's bars by a dot; drawn finer and
    // averaged, an edge that lies on a dot boundary stays there once thresholded.
    QImage renderAveraged(int page, double dpi, int factor) const;

    // How much finer than a printer's dots a sticker is drawn before it is averaged down: fine
    // enough that a bar edge snapped outwards covers under half a dot.
    static constexpr int kBarFineness = 4;

private:
    QImage drawnAt(int page, QSize size) const;

    std::unique_ptr<PdfPages> m_document;
};
