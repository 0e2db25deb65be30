#pragma once

#include "core/platform/printing.h"
#include "core/modules/printers_module.h"

// The printing plug-in: the system's print queues, its print dialog, and direct printing of a
// PDF drawn page by page at the page's own size. Qt Print Support, which draws the dialog, lies
// in the printers module; the pages are drawn by the documents module's reader.
class QtPrinting final : public Printing
{
public:
    static constexpr double kMaxDrawDpi = PrintersModule::kMaxDrawDpi;

    QCoro::Task<QList<SystemPrinter>> printers() override;
    QCoro::Task<void> showPrintDialog(QByteArray pdf, QString jobName, StillWanted stillWanted) override;
    // Throws PlatformChannelError ("PrinterNotFound", "PrintFailed") when the printer is not
    // known or the job cannot be started or finished.
    QCoro::Task<void> printPdf(QString printerName, QByteArray pdf, QString jobName) override;
};
