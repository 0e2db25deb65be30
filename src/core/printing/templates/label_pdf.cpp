/*
 * Turns products into sticker pages and a staff member's details into a card-sized badge, both as
 * PDF bytes. For stickers, buildLabelsPdf asks LabelPdf::lines for a fresh column per copy; that
 * packs the settings into a Sticker and hands it to one of three templates. The templates differ
 * in order and type size but share the text and barcode helpers, which read the scale and bar room
 * from the Sticker. Text follows the sticker's height, while the bars follow its width in whole
 * printer dots. The badge uses fixed sizes and none of the label settings.
 */
#include "core/printing/templates/label_pdf.h"

#include "core/printing/barcodes.h"
#include "core/printing/label_settings.h"
#include "core/printing/templates/label_pdf_p.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/pdf_document.h"
#include "core/printing/templates/template_text.h"
#include "core/utils/fmt.h"

#include <QPainter>

#include <cmath>

using namespace Pdf;

namespace {

using TemplateText::hasArabic;
using LabelPdf::kInsetMm;
using LabelPdf::kNarrowModuleDots;
using LabelPdf::kQuietModules;
using LabelPdf::kTightQuietModules;
using LabelPdf::kWideModuleDots;

// Sticker sizes are written for a 30 mm high sticker and scale with the height.
constexpr double kDesignHeightMm = 30;

constexpr double kBadgeWidthMm = 85.6;
constexpr double kBadgeHeightMm = 54;
constexpr double kBadgeMarginMm = 3;
// In points, unlike the millimetre sizes above. It has to stay below the card's inner height: 54
// mm less two 3 mm margins is about 136 points, and two 8 point paddings leave 120.
constexpr double kBadgeQrSide = 70;


// What one sticker is drawn from.
struct Sticker
{
    // Borrowed, not copied: a Sticker must not outlive the brand, settings and currency it was
    // made from.
    const PdfBrand &brand;
    const LabelSettings &settings;
    const QString &currency;
    double scale;
    // Room for the bars across the sticker, in millimetres.
    double barRoomMm;
};

// A line cut to one line, written in the direction its own letters run.
NodePtr textLine(const Sticker &sticker, const QString &raw, double size, bool bold, Align align = Align::centre)
{
    return Pdf::text(pdfText(raw), {.size = size * sticker.scale, .bold = bold},
                     {.align = align, .oneLine = true, .direction = hasArabic(raw) ? Direction::rtl : Direction::ltr});
}

// The trim drops the joining space when the currency is empty, which would otherwise push a
// right-aligned price off the edge.
QString priceText(const Sticker &sticker, const LabelItem &item)
{
    return (Fmt::plainMoney(item.price) + QLatin1Char(' ') + sticker.currency).trimmed();
}

// An SKU that is hidden, absent or empty gives an empty string, and the templates test for that to
// leave its line out. "A7" becomes "#A7".
QString skuText(const Sticker &sticker, const LabelItem &item)
{
    if (!sticker.settings.showSku || !item.sku || item.sku->isEmpty())
        return {};
    return QLatin1Char('#') + *item.sku;
}

// Snaps a length in points to the printer's dot grid.
double onDots(double points) { return std::round(points / dots(1)) * dots(1); }

// The bars of `barcode`, each a whole number of printer dots wide and starting on a dot, and
// the code written under them.
NodePtr barcodeBlock(const Sticker &sticker, const LabelItem &item, double baseHeight)
{
    const double height = baseHeight * sticker.scale;
    const std::optional<Barcodes::Pattern> pattern = Barcodes::linear(item.barcode);
    // A code that gives no pattern keeps blank space of the same height, so the rest of the
    // sticker stays in place and the code can still be read as text.
    NodePtr bars = space(height);
    if (pattern) {
        const int n = pattern->modules;
        // Wide modules need an extra kInsetMm to spare beyond the room for bars. A 95-module
        // pattern takes (95 + 20) * 3 = 345 dots wide, or 230 with narrow modules.
        const int moduleDots = (n + 2 * kQuietModules) * kWideModuleDots / kDotsPerMm <= sticker.barRoomMm - kInsetMm
                                   ? kWideModuleDots
                                   : kNarrowModuleDots;
        // Only narrow modules can end up with the tight zone, as wide ones have already passed a
        // stricter test with the full one. The 95 modules above then need (95 + 12) * 2 = 214 dots
        // instead of 230.
        const int quiet = (n + 2 * kQuietModules) * moduleDots / kDotsPerMm > sticker.barRoomMm ? kTightQuietModules
                                                                                               : kQuietModules;
        const double module = dots(moduleDots);
        const double boxWidth = (n + 2 * quiet) * module;
        // The callback holds its own copy of the pattern and sizes, because the node outlives this
        // function's locals.
        bars = canvas({boxWidth, height, [pattern = *pattern, module, quiet, boxWidth](QPainter &painter, const QRectF &area) {
                           // Printers print whole dots: the box starts on one and every bar
                           // edge follows from there in whole modules.
                           const double left = onDots(area.left() + (area.width() - boxWidth) / 2);
                           const double top = onDots(area.top());
                           const double bottom = onDots(area.bottom());
                           // Smoothing would grey the bar edges, so it is off for the bars; save
                           // and restore keep that from reaching whatever is painted next.
                           painter.save();
                           painter.setRenderHint(QPainter::Antialiasing, false);
                           // Offsets and widths count modules from the end of the quiet zone. With
                           // a quiet zone of 10 and 3-dot modules, a bar at offset 4 and 2 wide
                           // starts 42 dots from the left and covers 6.
                           for (const Barcodes::Bar &bar : pattern.bars)
                               painter.fillRect(QRectF(left + (quiet + bar.offset) * module, top, bar.width * module, bottom - top),
                                                Qt::black);
                           painter.restore();
                       }});
    }
    // The code as given: twelve digits stay twelve though the bars carry the check digit.
    const NodePtr code = Pdf::text(item.barcode, {.size = 5.5 * sticker.scale},
                                   {.align = Align::centre, .oneLine = true, .direction = Direction::ltr});
    return column({bars, code});
}

std::vector<NodePtr> standardLines(const Sticker &sticker, const LabelItem &item)
{
    const LabelSettings &settings = sticker.settings;
    std::vector<NodePtr> lines;
    if (settings.showStore)
        lines.push_back(textLine(sticker, sticker.brand.storeName(), 7, false));
    lines.push_back(space(1.5 * sticker.scale));
    lines.push_back(barcodeBlock(sticker, item, 22));
    lines.push_back(space(1.5 * sticker.scale));
    if (settings.showName)
        lines.push_back(textLine(sticker, item.name, 8, true));
    const QString sku = skuText(sticker, item);
    // The SKU cell goes in even when its text is empty: it takes the free width and so keeps the
    // price at the far end.
    if (!sku.isEmpty() || settings.showPrice) {
        std::vector<Cell> cells{share(textLine(sticker, sku, 7, false, Align::start))};
        if (settings.showPrice)
            cells.push_back(content(textLine(sticker, priceText(sticker, item), 10, true, Align::end)));
        lines.push_back(row(std::move(cells)));
    }
    return lines;
}

// The price is the largest text here, at 17 before scaling, and the bars give up height for it: 15
// against 22 in the other two templates.
std::vector<NodePtr> priceLines(const Sticker &sticker, const LabelItem &item)
{
    const LabelSettings &settings = sticker.settings;
    std::vector<NodePtr> lines;
    if (settings.showStore)
        lines.push_back(textLine(sticker, sticker.brand.storeName(), 6.5, false));
    if (settings.showName)
        lines.push_back(textLine(sticker, item.name, 8, true));
    if (settings.showPrice)
        lines.push_back(textLine(sticker, priceText(sticker, item), 17, true));
    lines.push_back(space(sticker.scale));
    lines.push_back(barcodeBlock(sticker, item, 15));
    if (const QString sku = skuText(sticker, item); !sku.isEmpty())
        lines.push_back(textLine(sticker, sku, 6, false));
    return lines;
}

// The bars come first and the store name is not drawn, whatever showStore says.
std::vector<NodePtr> minimalLines(const Sticker &sticker, const LabelItem &item)
{
    const LabelSettings &settings = sticker.settings;
    std::vector<NodePtr> lines{barcodeBlock(sticker, item, 22), space(sticker.scale)};
    QStringList parts;
    if (settings.showName)
        parts.append(item.name);
    if (settings.showPrice)
        parts.append(priceText(sticker, item));
    // Name and price share one line and so one direction, picked from the joined text: Arabic in
    // the currency alone also turns the line right to left.
    if (!parts.isEmpty())
        lines.push_back(textLine(sticker, parts.join(QStringLiteral("  ")), 7.5, true));
    if (const QString sku = skuText(sticker, item); !sku.isEmpty())
        lines.push_back(textLine(sticker, sku, 6, false));
    return lines;
}

} // namespace

namespace LabelPdf {

namespace {

// Only the height sets the scale: a 20 mm high sticker gives 2/3, so text of size 8 comes out at
// about 5.3. Width and left margin only set the bar room: 50 mm wide with 5 mm at the left leaves
// 50 - 3 - 5 = 42 mm.
Sticker stickerOf(const PdfBrand &brand, const QString &currency, const LabelSettings &settings, double leftMm)
{
    return Sticker{brand, settings, currency, settings.heightMm / kDesignHeightMm,
                   LabelPdf::barRoomMm(settings.widthMm, leftMm)};
}

} // namespace

std::vector<NodePtr> lines(const PdfBrand &brand, const LabelItem &item, const QString &currency, const LabelSettings &settings,
                           double leftMm)
{
    const Sticker sticker = stickerOf(brand, currency, settings, leftMm);
    // The standard template doubles as the fallback for a value that matches no case.
    switch (settings.template_) {
    case LabelTemplate::price: return priceLines(sticker, item);
    case LabelTemplate::minimal: return minimalLines(sticker, item);
    case LabelTemplate::standard: break;
    }
    return standardLines(sticker, item);
}

} // namespace LabelPdf

QByteArray buildLabelsPdf(const PdfBrand &brand, const std::vector<LabelItem> &items, const QString &currency,
                          const LabelSettings &settings, double leftMm)
{
    std::vector<NodePtr> pages;
    // An item with zero or negative copies adds no page. Pages keep the order of the items, with
    // the copies of one item together.
    for (const LabelItem &item : items)
        for (int copy = 0; copy < item.copies; ++copy)
            pages.push_back(column(LabelPdf::lines(brand, item, currency, settings, leftMm)));
    // The left margin is added here and taken off in barRoomMm; the two must agree, or the bars
    // are sized for a different width than they get.
    const QMarginsF inset(mm(leftMm + kInsetMm), mm(kInsetMm), mm(kInsetMm), mm(kInsetMm));
    return fixedPages(brand.theme(), Direction::ltr, QSizeF(mm(settings.widthMm), mm(settings.heightMm)), inset, pages,
                      VAlign::centre, QStringLiteral("labels"));
}

QByteArray buildBadgePdf(const PdfBrand &brand, const QString &code, const std::optional<QString> &jobTitle,
                         const QString &name)
{
    std::vector<NodePtr> lines;
    // The logo is dereferenced on the word of showLogo() alone, so that must be true only when
    // there is one.
    if (brand.showLogo())
        lines.push_back(aligned(image(*brand.logo(), 22), Align::start));
    lines.push_back(Pdf::text(pdfText(brand.storeName()), {.size = 9, .bold = true, .color = PdfBrand::kTeal}));
    lines.push_back(space(6));
    lines.push_back(Pdf::text(pdfText(name), {.size = 13, .bold = true}));
    if (jobTitle)
        lines.push_back(Pdf::text(pdfText(*jobTitle), {.size = 9}));

    const QSizeF page(mm(kBadgeWidthMm), mm(kBadgeHeightMm));
    const QMarginsF margins(mm(kBadgeMarginMm), mm(kBadgeMarginMm), mm(kBadgeMarginMm), mm(kBadgeMarginMm));
    // Padding in points on all four sides of the card, hence taken off twice in the height below.
    constexpr double kInner = 8;
    // The card fills the page: a cell of no width holds the row at the card's inner height.
    const double innerHeight = page.height() - margins.top() - margins.bottom() - 2 * kInner;
    const NodePtr card = box(row({share(column(std::move(lines))), content(qr(code, kBadgeQrSide)), fixed(space(innerHeight), 0)}),
                             {.border = 1.5, .borderColor = PdfBrand::kTeal, .radius = 8, .padding = QMarginsF(kInner, kInner, kInner, kInner)});
    return fixedPages(brand.theme(), Direction::rtl, page, margins, {card}, VAlign::top, QStringLiteral("badge"));
}
