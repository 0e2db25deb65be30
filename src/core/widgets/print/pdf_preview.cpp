/*
 * Renders the pages of a PDF to pictures that fit the view's width and shows them in a scrolling
 * column. setDocument() keeps the bytes and reads the page sizes, render() turns them into
 * m_pages, and the canvas paints straight from that list. A resize goes through render() again,
 * which redraws only when the page width has changed or pages are lacking.
 */
#include "core/widgets/print/pdf_preview.h"

#include "core/printing/pdf_raster.h"
#include "core/theme/app_colors.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Paints the rendered pages centred in a column; the preview owns the pictures.
class PdfPreviewCanvas final : public QWidget
{
public:
    // Keeps a pointer to the preview's list, not a copy, so a repaint shows whatever render() last
    // left there.
    explicit PdfPreviewCanvas(const QList<QImage> *pages) : m_pages(pages) {}

    QSize sizeHint() const override
    {
        // One margin above the first page and one below each: two pages of 300 by 424 need 8 + 432
        // + 432 = 872 in height and 316 in width. paintEvent() steps down by the same amounts, so
        // the two must change together.
        int height = PdfPreview::kMargin;
        int width = 0;
        for (const QImage &page : *m_pages) {
            const QSizeF shown = page.deviceIndependentSize();
            height += int(std::ceil(shown.height())) + PdfPreview::kMargin;
            width = std::max(width, int(std::ceil(shown.width())));
        }
        return {width + 2 * PdfPreview::kMargin, height};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppColors::page);
        int y = PdfPreview::kMargin;
        for (const QImage &page : *m_pages) {
            const QSizeF shown = page.deviceIndependentSize();
            const QRectF target((width() - shown.width()) / 2.0, y, shown.width(), shown.height());
            painter.fillRect(target, Qt::white);
            painter.drawImage(target, page);
            y += int(std::ceil(shown.height())) + PdfPreview::kMargin;
        }
    }

private:
    const QList<QImage> *m_pages;
};

} // namespace

PdfPreview::PdfPreview(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("pdfPreview"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new PdfPreviewCanvas(&m_pages);
    m_canvas->setObjectName(QStringLiteral("pdfPreviewPages"));
    setWidget(m_canvas);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, AppColors::page);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

void PdfPreview::setDocument(const QByteArray &pdf)
{
    m_pdf = pdf;
    m_pageSizes.clear();
    try {
        const PdfRaster raster(pdf);
        for (int page = 0; page < raster.pageCount(); ++page)
            m_pageSizes << raster.pageSizePoints(page);
    } catch (const std::exception &) {
        // Drops sizes gathered before the failure, so pageCount() is zero and not a partial count.
        m_pageSizes.clear();
    }
    ++m_shown;
    // pageWidth() is at least 40, so zero never matches it. Without this, a new document with as
    // many pages as the old one would keep the old pictures.
    m_renderedWidth = 0;
    render();
}

QSize PdfPreview::pageSize(int page) const
{
    if (page < 0 || page >= m_pages.size())
        return {};
    return m_pages[page].deviceIndependentSize().toSize();
}

int PdfPreview::pageWidth() const
{
    // A viewport 200 wide gives 184, one 500 wide is held to 300, and one 30 wide is raised to 40.
    const int room = viewport()->width() - 2 * kMargin;
    return std::clamp(room, 40, kMaxPageWidth);
}

void PdfPreview::render()
{
    const int width = pageWidth();
    // The count matters too: after a failed rendering m_pages is empty, so the next resize tries
    // again even at the same width.
    if (width == m_renderedWidth && m_pages.size() == m_pageSizes.size())
        return;
    m_renderedWidth = width;
    m_pages.clear();
    if (!m_pageSizes.isEmpty()) {
        try {
            const PdfRaster raster(m_pdf);
            const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
            for (int page = 0; page < m_pageSizes.size(); ++page) {
                const QSizeF points = m_pageSizes[page];
                if (points.width() <= 0)
                    continue;
                // Pages narrower than the room are drawn to fill it: a 50 mm sticker would be
                // too small to judge at its own size.
                const double dpi = width * 72.0 / points.width() * ratio;
                QImage image = raster.render(page, dpi);
                // Makes the extra pixels count as sharpness, not size. At width 300 and ratio 2, a
                // page 144 points wide is rendered at 300 dpi into 600 pixels and still shows 300
                // wide.
                image.setDevicePixelRatio(ratio);
                m_pages << image;
            }
        } catch (const std::exception &) {
            m_pages.clear();
        }
    }
    // The scroll area resizes the canvas to the viewport but not below its minimum, so this height
    // is what makes long documents scroll.
    m_canvas->setMinimumHeight(m_canvas->sizeHint().height());
    m_canvas->updateGeometry();
    m_canvas->adjustSize();
    m_canvas->update();
}

void PdfPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    render();
}
