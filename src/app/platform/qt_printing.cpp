#include "app/platform/qt_printing.h"

#include "core/modules/modules.h"
#include "core/modules/printers_module.h"
#include "core/printing/pdf_raster.h"

#include <optional>

namespace {

// The document's pages as the printers module draws them onto a printer. Read when first
// asked for: a printer the system does not know is reported before the document is read.
class RasterPages final : public PrintablePages
{
public:
    explicit RasterPages(QByteArray pdf) : m_pdf(std::move(pdf)) {}

    int pageCount() const override { return raster().pageCount(); }
    QSizeF pageSizePoints(int page) const override { return raster().pageSizePoints(page); }
    QImage render(int page, double dpi) const override { return raster().render(page, dpi); }

private:
    const PdfRaster &raster() const
    {
        if (!m_raster)
            m_raster.emplace(m_pdf);
        return *m_raster;
    }

    QByteArray m_pdf;
    mutable std::optional<PdfRaster> m_raster;
};

} // namespace

QCoro::Task<QList<SystemPrinter>> QtPrinting::printers()
{
    co_return Modules::printers().systemPrinters();
}

QCoro::Task<void> QtPrinting::showPrintDialog(QByteArray pdf, QString jobName, StillWanted stillWanted)
{
    const RasterPages pages(std::move(pdf));
    Modules::printers().printWithDialog(pages, jobName, stillWanted);
    co_return;
}

QCoro::Task<void> QtPrinting::printPdf(QString printerName, QByteArray pdf, QString jobName)
{
    const RasterPages pages(std::move(pdf));
    Modules::printers().print(printerName, pages, jobName);
    co_return;
}
