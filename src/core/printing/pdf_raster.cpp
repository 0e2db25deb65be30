#include "core/printing/pdf_raster.h"

#include "core/errors/platform_errors.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>

PdfRaster::PdfRaster(const QByteArray &pdf)
    : m_buffer(std::make_unique<QBuffer>()), m_document(std::make_unique<QPdfDocument>())
{
    m_buffer->setData(pdf);
    m_buffer->open(QIODevice::ReadOnly);
    // A buffer is read at once: the document is ready, or failed, when load returns.
    m_document->load(m_buffer.get());
    if (m_document->status() != QPdfDocument::Status::Ready || m_document->pageCount() < 1)
        throw DataFormatError(QStringLiteral("not a readable PDF (%1)").arg(int(m_document->error())));
}

PdfRaster::~PdfRaster()
{
    m_document->close();
}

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

QImage PdfRaster::render(int page, double dpi) const
{
    const QSize size = pixelSize(page, dpi);
    if (size.isEmpty())
        throw DataFormatError(QStringLiteral("PDF page %1 has no area").arg(page + 1));
    const QImage drawn = m_document->render(page, size);
    if (drawn.isNull())
        throw DataFormatError(QStringLiteral("PDF page %1 could not be drawn").arg(page + 1));
    QImage onWhite(drawn.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, drawn);
    painter.end();
    return onWhite;
}
