#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reads PDFs and pictures back with Poppler's and zbar's command-line tools, independent of
// the writer. A tool that is not installed fails the calling test, naming the tool.
namespace PdfTools {

int pageCount(const QByteArray &pdf);
// The document's Title as the reader shows it; empty when it has none.
QString title(const QByteArray &pdf);
// Page `page` (from 1) in points, as the reader sees its box.
QSizeF pageSize(const QByteArray &pdf, int page = 1);
// Every page's size in points, in page order.
QList<QSizeF> pageSizes(const QByteArray &pdf);
// The text of one page (0: all pages), NFKC-normalised with bidi marks removed, so Arabic
// presentation forms compare equal to the letters they were typed as.
QString text(const QByteArray &pdf, int page = 0);
// The whole text exactly as the reader gives it, for what a search or a copy finds.
QString rawText(const QByteArray &pdf);
// The whole text as a second reader, mupdf's mutool, gives it. That reader goes by the fonts'
// glyph-to-letter maps alone and keeps the order the glyphs were drawn in. Empty when mutool
// is not installed (see `hasMupdf`).
QString mupdfText(const QByteArray &pdf);
bool hasMupdf();

struct Word
{
    QString text; // NFKC, like `text`
    QRectF box;   // points, from the page's top left
    int page = 1;
};
QList<Word> words(const QByteArray &pdf);

// Lines as the reader groups them. Arabic words come out whole, but a line mixing the two
// directions is ordered by the reader's own rules, so lines are best found by a Latin word or
// by where they sit.
struct Line
{
    QStringList words; // NFKC, left to right as drawn
    QRectF box;
    int page = 1;
};
QList<Line> lines(const QByteArray &pdf);

struct Font
{
    QString name;
    bool embedded = false;
    bool subset = false;
    bool unicode = false;
};
QList<Font> fonts(const QByteArray &pdf);

// The page drawn at `dpi` on white; `antialias` off draws every edge on a whole pixel.
QImage render(const QByteArray &pdf, double dpi, int page = 1, bool antialias = true);

// What zbar decodes from an image, as "TYPE:data" lines (a QR code: "QR-Code:data"); empty
// when it finds none.
QStringList zbar(const QImage &image);

// Normalises text as `text` does, for the expected side of a comparison.
QString normalised(const QString &text);

} // namespace PdfTools
