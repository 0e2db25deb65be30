/*
 * Settles how a label job reaches its printer and measures its barcodes against the sticker's
 * width. The left margin pathOf derives is the leftMm that fits and check work with, so both must
 * come from the same path. check runs fits over the job first, then over the offered sizes with
 * that same margin.
 */
#include "core/printing/sticker_fit.h"

#include "core/printing/barcodes.h"
#include "core/printing/pdf_kit.h"
#include "core/printing/print_settings.h"
#include "core/printing/templates/label_pdf_p.h"

#include <algorithm>
#include <array>

namespace StickerFit {

Path pathOf(const LabelSettings &labels, const PrintSettings &receipt)
{
    const std::optional<QString> printerName = labels.printerName ? labels.printerName : receipt.printerName;
    Path path;
    // The copy carries the resolved value, so the comparison with driver below judges the choice
    // for this printer, not the stored one.
    path.settings = labels.copyWith({.direct = labels.direct.resolve(printerName)});
    path.direct = path.settings.direct != LabelDirect::driver;
    path.leftMm = path.direct ? 0 : receipt.leftMm;
    return path;
}

bool fits(const QString &barcode, int widthMm, double leftMm)
{
    const std::optional<Barcodes::Pattern> pattern = Barcodes::linear(barcode);
    if (!pattern)
        return true;
    // The narrowest box the layout draws: the bars at the narrow module, the tight quiet zones.
    const double boxMm = (pattern->modules + 2 * LabelPdf::kTightQuietModules) * LabelPdf::kNarrowModuleDots / Pdf::kDotsPerMm;
    // A pattern of 95 modules needs (95 + 2 × 6) × 2 = 214 dots; a box exactly as wide as the room
    // still fits.
    return boxMm <= LabelPdf::barRoomMm(widthMm, leftMm);
}

Report check(const std::vector<LabelItem> &items, const LabelSettings &settings, double leftMm)
{
    Report report;
    report.size = {settings.widthMm, settings.heightMm};
    for (const LabelItem &item : items) {
        if (item.copies <= 0 || fits(item.barcode, settings.widthMm, leftMm))
            continue;
        const Misfit misfit{item.name, item.barcode};
        // Name and code are compared together, so one code under two names is listed twice.
        if (std::find(report.misfits.begin(), report.misfits.end(), misfit) == report.misfits.end())
            report.misfits.push_back(misfit);
    }
    if (report.allFit())
        return report;
    // Narrowest first: only the width decides the fit, the height follows it.
    std::array<StickerSize, std::size(kOfferedSizes)> sizes;
    // The sort needs a copy because the constant keeps the display order; unsorted, 50 × 30 would
    // be tried before 40 × 25.
    std::copy(std::begin(kOfferedSizes), std::end(kOfferedSizes), sizes.begin());
    std::sort(sizes.begin(), sizes.end(), [](const StickerSize &a, const StickerSize &b) {
        return a.widthMm != b.widthMm ? a.widthMm < b.widthMm : a.heightMm < b.heightMm;
    });
    for (const StickerSize &size : sizes) {
        // One size has to take every misfit; when none does, larger stays empty.
        const bool takesAll = std::all_of(report.misfits.begin(), report.misfits.end(),
                                          [&](const Misfit &misfit) { return fits(misfit.barcode, size.widthMm, leftMm); });
        if (takesAll) {
            report.larger = size;
            break;
        }
    }
    return report;
}

} // namespace StickerFit
