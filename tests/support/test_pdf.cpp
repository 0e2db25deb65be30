/*
 * Builds small PDFs in memory, with one painter unit to the point. `plain` turns its arguments
 * into a list of pages whose closures fill them, and `make` runs each page's closure on one shared
 * painter. `drawQr` takes any painter, so a page's closure can call it.
 */
#include "support/test_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace TestPdf {

namespace {

QPageSize pageSize(QSizeF points)
{
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

QByteArray make(const QList<Page> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter first and then the writer, so the end of the PDF is in
        // `bytes` before it is returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        // The first page opens with the painter, so its size is set before that. `value(0)` gives
        // a default page for an empty list, where `at(0)` would be out of range.
        writer.setPageLayout(QPageLayout(pageSize(pages.value(0).points), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // A new layout takes effect on the next page, so it has to come before `newPage`.
                writer.setPageLayout(QPageLayout(pageSize(pages.at(i).points), QPageLayout::Portrait, QMarginsF()));
                writer.newPage();
            }
            if (pages.at(i).paint)
                pages.at(i).paint(painter, QRectF(QPointF(0, 0), pages.at(i).points));
        }
    }
    return bytes;
}

QByteArray plain(QSizeF points, QColor fill, int count)
{
    QList<Page> pages;
    for (int i = 0; i < count; ++i)
        pages << Page{points, [fill](QPainter &p, const QRectF &page) {
                          if (fill.alpha() > 0)
                              p.fillRect(page, fill);
                      }};
    return make(pages);
}

void drawQr(QPainter &painter, const QString &text, const QRectF &where)
{
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).encode(text.toStdString(), 0, 0);
    painter.fillRect(where, Qt::white);
    // The smaller ratio keeps modules square: 21 modules in a 42 x 63 area get min(2, 3) = 2
    // units, leaving the lower 21 units white.
    const double module = std::min(where.width() / matrix.width(), where.height() / matrix.height());
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y))
                painter.fillRect(QRectF(where.left() + x * module, where.top() + y * module, module, module), Qt::black);
}

} // namespace TestPdf
