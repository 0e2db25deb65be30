#include "modules/printers/system_print_queue.h"

#include "core/errors/platform_errors.h"

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A page is drawn as one picture of at most this many pixels (96 MB): a receipt of several
// metres is drawn at a lower resolution rather than not at all.
constexpr double kMaxPixels = 24.0 * 1024 * 1024;

QPageLayout layoutOf(QSizeF points)
{
    // Drivers know their paper upright; a wide page is the upright paper turned.
    const bool wide = points.width() > points.height();
    const QSizeF upright = wide ? points.transposed() : points;
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

[[noreturn]] void printFailed(const QString &what)
{
    throw PlatformChannelError(QStringLiteral("PrintFailed"), what);
}

// Prints the pages `first` to `last` (from 0) of the document, each on paper of its own size
// with no margin: the system path must not shrink a receipt onto A4 or cut it to a default size.
void printPages(QPrinter &printer, const PrintablePages &document, int first, int last)
{
    last = std::min(last, document.pageCount() - 1);
    if (first > last)
        return;
    printer.setFullPage(true);
    QPainter painter;
    for (int page = first; page <= last; ++page) {
        if (!printer.setPageLayout(layoutOf(document.pageSizePoints(page))))
            printFailed(QStringLiteral("the printer refused a page of %1 x %2 points")
                            .arg(document.pageSizePoints(page).width())
                            .arg(document.pageSizePoints(page).height()));
        if (page == first) {
            if (!painter.begin(&printer))
                printFailed(QStringLiteral("cannot start the job on %1").arg(printer.printerName()));
        } else if (!printer.newPage()) {
            printFailed(QStringLiteral("cannot start page %1 on %2").arg(page + 1).arg(printer.printerName()));
        }
        const QSizeF points = document.pageSizePoints(page);
        const double fits = 72.0 * std::sqrt(kMaxPixels / std::max(points.width() * points.height(), 1.0));
        const double dpi = std::min({PrintersModule::kMaxDrawDpi, double(printer.resolution()), fits});
        painter.drawImage(printer.pageLayout().fullRectPixels(printer.resolution()), document.render(page, dpi));
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        printFailed(QStringLiteral("the job on %1 did not finish").arg(printer.printerName()));
}

} // namespace

namespace SystemPrintQueue {

QList<SystemPrinter> printers()
{
    QList<SystemPrinter> printers;
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
        const QString name = info.printerName().isEmpty() ? info.location() : info.printerName();
        printers << SystemPrinter{name, !defaultName.isEmpty() && info.printerName() == defaultName};
    }
    return printers;
}

void print(const QString &printerName, const PrintablePages &pages, const QString &jobName)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        throw PlatformChannelError(QStringLiteral("PrinterNotFound"), printerName);
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    printPages(printer, pages, 0, std::numeric_limits<int>::max());
}

void printWithDialog(const PrintablePages &pages, const QString &jobName, const StillWanted &stillWanted)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setMinMax(1, pages.pageCount());
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog ran a loop of its own, and the program went on under it: the document may
    // belong to a session that has ended since. A dialog the system draws itself cannot be
    // closed from here, so its answer is what is dropped.
    if (stillWanted && !stillWanted())
        return;
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    printPages(printer, pages, range ? printer.fromPage() - 1 : 0, range ? printer.toPage() - 1 : pages.pageCount() - 1);
}

} // namespace SystemPrintQueue
