#pragma once

#include "core/printing/label_settings.h"
#include "core/printing/pdf_kit.h"
#include "core/printing/print_templates.h"
#include "core/printing/templates/label_pdf.h"

#include <vector>

namespace LabelPdf {

// Blank paper round a sticker's lines; the left side adds the left margin to it.
inline constexpr double kInsetMm = 1.5;
// Bar widths in printer dots: the wide module where the box has the room, else the narrow one.
inline constexpr int kWideModuleDots = 3;
inline constexpr int kNarrowModuleDots = 2;
// Quiet zones in modules on each side: the full one, and the tight one for a box short of room.
inline constexpr int kQuietModules = 10;
inline constexpr int kTightQuietModules = 6;

// The room across a sticker for the bars and their quiet zones, in millimetres.
inline double barRoomMm(int widthMm, double leftMm) { return widthMm - 2 * kInsetMm - leftMm; }

// The lines of one sticker, top to bottom, apart from the pages they are set on.

std::vector<Pdf::NodePtr> lines(const PdfBrand &brand, const LabelItem &item, const QString &currency,
                                const LabelSettings &settings, double leftMm);

} // namespace LabelPdf
