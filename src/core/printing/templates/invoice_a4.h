#pragma once

#include "core/printing/templates/a4_report.h"

#include <QByteArray>
#include <QDateTime>

class AppLocalizations;
class InvoicePrintData;
class PdfBrand;

// An invoice (sale, purchase or a return) on A4 paper: the generic A4 document with the
// invoice's facts, its items as the table and its money in the totals box.
QByteArray buildInvoiceA4(const PdfBrand &brand, const InvoicePrintData &data, const AppLocalizations &texts,
                          const QDateTime &printedAt = QDateTime::currentDateTime());

namespace InvoiceA4 {
// What the document is made of, for a caller that lays it out itself and for tests.
A4Section section(const PdfBrand &brand, const InvoicePrintData &data, const AppLocalizations &texts);
QString title(const InvoicePrintData &data, const AppLocalizations &texts);
} // namespace InvoiceA4
