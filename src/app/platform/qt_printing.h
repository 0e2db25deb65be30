#pragma once

#include "core/platform/printing.h"

// The printing plug-in over Qt Print Support: the system's print queues, its print dialog, and
// direct printing of a PDF drawn page by page at the page's own size. It needs Qt Widgets for
// the dialog, so it belongs with the interface, not with the printing service.
class QtPrinting final : public Printing
{
public:
    // The resolution pages are drawn at for the printer, at most: a receipt printer has 203 dots
    // per inch and an office printer rarely shows more than 300 for documents of text and codes.
    static constexpr double kMaxDrawDpi = 300;

    QCoro::Task<QList<SystemPrinter>> printers() override;
    QCoro::Task<void> showPrintDialog(QByteArray pdf, QString jobName) override;
    // Throws PlatformChannelError ("PrinterNotFound", "PrintFailed") when the printer is not
    // known or the job cannot be started or finished.
    QCoro::Task<void> printPdf(QString printerName, QByteArray pdf, QString jobName) override;
};
