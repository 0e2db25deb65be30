#pragma once

#include "core/printing/pdf_kit.h"
#include "core/printing/print_templates.h"
#include "core/printing/templates/label_pdf.h"

#include <vector>

// What the sticker pages are drawn from, apart from where the settings come from.
namespace LabelPdf {

struct Layout
{
    LabelTemplate labelTemplate = LabelTemplate::standard;
    int widthMm = 50;
    int heightMm = 30;
    bool showStore = true;
    bool showName = true;
    bool showPrice = true;
    bool showSku = false;
};

QByteArray build(const PdfBrand &brand, const std::vector<LabelItem> &items, const QString &currency, const Layout &layout,
                 double leftMm);
// The lines of one sticker, top to bottom.
std::vector<Pdf::NodePtr> lines(const PdfBrand &brand, const LabelItem &item, const QString &currency, const Layout &layout,
                                double leftMm);

} // namespace LabelPdf
