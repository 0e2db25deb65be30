#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class AppLocalizations;
class InvoicePrintData;
class PdfBrand;
class ReceiptOptions;

struct ReceiptPdfOptions
{
    // Blank room added at both sides, for printers whose head starts inside the paper.
    double leftMm = 0;
    // None: the store's own design from the brand's session.
    const ReceiptOptions *options = nullptr;
};

// The customer receipt of one invoice: one page `widthMm` wide and exactly as tall as its
// content, so it is never split. `texts` fix the language and the direction. Throws
// ReceiptWidthError when the width leaves no room between the margins.
QByteArray buildReceiptPdf(const PdfBrand &brand, const InvoicePrintData &data, const AppLocalizations &texts,
                           int widthMm, const ReceiptPdfOptions &extra = {});

namespace ReceiptPdf {
// The document title of an invoice type.
QString title(const QString &type, const AppLocalizations &texts);
} // namespace ReceiptPdf
