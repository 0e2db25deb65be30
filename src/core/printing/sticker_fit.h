#pragma once

#include "core/printing/label_settings.h"
#include "core/printing/templates/label_pdf.h"

#include <QString>

#include <optional>
#include <vector>

struct PrintSettings;

// A sticker's width and height in whole millimetres.
struct StickerSize
{
    int widthMm = 0;
    int heightMm = 0;

    bool operator==(const StickerSize &) const = default;
};

// Whether the codes of a sticker job will scan on the stickers they are printed on. The bars
// are laid out with a module of 3 or 2 printer dots and a quiet zone of 10 or 6 modules, each
// the wider one while the sticker has the room; a code whose bars and quiet zones are wider
// than the sticker's room even at 2 dots and 6 modules is cut at its edges, and no reader
// takes it. Such a job is refused, never printed.
namespace StickerFit {

// The sticker sizes offered, in the order the label settings show them.
inline constexpr StickerSize kOfferedSizes[] = {{50, 30}, {40, 25}, {60, 40}, {38, 25}, {58, 40}};

// How a sticker job goes out: the label settings with the path resolved for the printer it
// goes to (the sticker printer, else the receipt printer), whether it goes straight to the
// printer, and the blank room at the sticker's left: none on a label printer, whose head starts
// at the sticker's edge; the receipt's left margin through a driver.
struct Path
{
    LabelSettings settings;
    bool direct = false;
    double leftMm = 0;
};
Path pathOf(const LabelSettings &labels, const PrintSettings &receipt);

// Whether the bars of `barcode`, quiet zones included, fit a sticker `widthMm` wide with
// `leftMm` of blank room at its left. A code no symbology carries has no bars, and so fits.
// Throws ModuleMissingError when the barcode encoder cannot be loaded.
bool fits(const QString &barcode, int widthMm, double leftMm);

// A sticker whose code will not scan: its name and code as printed.
struct Misfit
{
    QString name;
    QString barcode;

    bool operator==(const Misfit &) const = default;
};

struct Report
{
    // The sticker asked for.
    StickerSize size;
    // In job order, each name and code once.
    std::vector<Misfit> misfits;
    // The smallest offered size every code fits, when one does.
    std::optional<StickerSize> larger;

    bool allFit() const { return misfits.empty(); }
};

// The stickers of `items` (those with copies) whose codes will not scan on stickers of
// `settings`' size with `leftMm` at their left. Throws as `fits` does.
Report check(const std::vector<LabelItem> &items, const LabelSettings &settings, double leftMm);

} // namespace StickerFit
