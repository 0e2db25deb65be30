#pragma once

#include "core/printing/label_settings.h"
#include "core/printing/pdf_kit.h"
#include "core/printing/print_templates.h"
#include "core/printing/templates/label_pdf.h"

#include <vector>

// The lines of one sticker, top to bottom, apart from the pages they are set on.
namespace LabelPdf {

std::vector<Pdf::NodePtr> lines(const PdfBrand &brand, const LabelItem &item, const QString &currency,
                                const LabelSettings &settings, double leftMm);

} // namespace LabelPdf
