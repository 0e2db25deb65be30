#pragma once

#include "core/modules/printers_module.h"

// The system's printers through Qt Print Support: its print queues, its print dialog and jobs
// of pages drawn at each page's own size (see PrintersModule).
namespace SystemPrintQueue {

QList<SystemPrinter> printers();
void print(const QString &printerName, const PrintablePages &pages, const QString &jobName);
void printWithDialog(const PrintablePages &pages, const QString &jobName, const StillWanted &stillWanted);

} // namespace SystemPrintQueue
