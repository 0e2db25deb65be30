#include "core/printing/templates/a4_report.h"
#include "core/printing/templates/a4_report_p.h"
#include "core/printing/texts.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/arabic_check.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/pdf_document.h"
#include "core/utils/fmt.h"

using namespace Pdf;

namespace {

const QColor kNavy(0x12, 0x38, 0x4A);
const QColor kCoral(0xEF, 0x4B, 0x45);
const QColor kLabelGrey(0x61, 0x61, 0x61);
const QColor kFooterGrey(0x75, 0x75, 0x75);
const QColor kSand(0xF1, 0xED, 0xE3);
const QColor kBand(0xF8, 0xF6, 0xF1);

constexpr double kMargin = 28;
constexpr double kLogoHeight = 48;
constexpr double kIndent = 16;

constexpr const char *kTaxNumberKey = "tax_number";
constexpr const char *kCommercialRegisterKey = "commercial_register";

NodePtr line(const QString &text, const TextStyle &style, const TextOptions &options = {})
{
    return Pdf::text(pdfText(text), style, options);
}

// A value of the tenant map that is there at all (an empty text counts), as text.
std::optional<QString> present(const json::object &tenant, std::string_view key)
{
    const json::value *value = Json::find(tenant, key);
    if (!value || value->is_null())
        return std::nullopt;
    return Json::text(*value);
}

NodePtr pageHeader(const PdfBrand &brand, const AppLocalizations &texts, const QString &title)
{
    std::vector<NodePtr> facts{line(brand.storeName(), {.size = 18, .bold = true, .color = kNavy})};
    QStringList where;
    for (const std::optional<QString> &part : {std::optional<QString>(brand.branchName()), brand.address(), brand.branchPhone()})
        if (part && !part->isEmpty())
            where.append(*part);
    if (!where.isEmpty())
        facts.push_back(line(where.join(QStringLiteral(" | ")), {.size = 9}));
    const json::object tenant = brand.tenant();
    if (const std::optional<QString> taxNumber = present(tenant, kTaxNumberKey)) {
        QString tax = PrintingTexts(texts).taxNumber() + QStringLiteral(": ") + *taxNumber + QStringLiteral("  ");
        if (const std::optional<QString> reg = present(tenant, kCommercialRegisterKey))
            tax += QStringLiteral("| ") + PrintingTexts(texts).commercialRegister() + QStringLiteral(": ") + *reg;
        facts.push_back(line(tax, {.size = 9}));
    }

    std::vector<Cell> cells;
    if (brand.showLogo())
        cells.push_back(content(row({fixed(space(0), 8), content(image(*brand.logo(), kLogoHeight)), fixed(space(0), 8)})));
    cells.push_back(share(column(std::move(facts))));
    cells.push_back(content(line(title, {.size = 16, .bold = true, .color = PdfBrand::kTeal})));
    return column({row(std::move(cells)), space(10), rule({.thickness = 2.5, .color = PdfBrand::kTeal}), space(2)});
}

NodePtr pageFooter(const PdfBrand &brand, const QString &printedAt, int page, int count)
{
    const TextStyle grey{.size = 8, .color = kFooterGrey};
    // Page numbers read left to right in every language, as the digits do.
    const NodePtr pages = Pdf::text(QStringLiteral("%1 / %2").arg(page).arg(count), grey,
                                    {.oneLine = true, .direction = Direction::ltr});
    return column({rule({.thickness = 0.8, .color = kCoral}),
                   space(6),
                   row({content(brand.signature(8)), fixed(space(0), 6), content(Pdf::text(printedAt, grey, {.oneLine = true})),
                        fill(), content(pages)})});
}

NodePtr facts(const A4Facts &meta)
{
    std::vector<NodePtr> entries;
    for (const auto &[label, value] : meta)
        entries.push_back(Pdf::text({{pdfText(label) + QStringLiteral(": "), {.size = 10, .color = kLabelGrey}},
                                     {pdfText(value), {.size = 10, .bold = true}}}));
    return wrap(std::move(entries), 24, 4);
}

NodePtr table(const A4Section &section)
{
    QStringList head;
    for (const QString &title : section.headers)
        head.append(pdfText(title));
    std::vector<QStringList> rows;
    rows.reserve(section.rows.size());
    for (const QStringList &cells : section.rows) {
        QStringList cleaned;
        for (const QString &cell : cells)
            cleaned.append(pdfText(cell));
        rows.push_back(std::move(cleaned));
    }
    return Pdf::table(std::move(head), std::move(rows),
                      {.head = {.size = 9.5, .bold = true, .color = Qt::white},
                       .headBackground = kNavy,
                       .body = {.size = 9},
                       .band = kBand,
                       .padding = 5});
}

NodePtr framed(std::vector<NodePtr> lines)
{
    return box(column(std::move(lines)),
               {.border = 1.2, .borderColor = PdfBrand::kTeal, .radius = 6, .background = kSand, .padding = QMarginsF(14, 10, 14, 10)});
}

NodePtr lineOfTotals(const A4Row &row)
{
    const bool detail = row.level != 0;
    TextStyle label;
    TextStyle value;
    if (!detail) {
        label = {.size = row.strong ? 12.0 : 10.5, .bold = true};
        value = {.size = row.strong ? 12.5 : 10.5, .bold = true};
    } else {
        label = {.size = row.strong ? 12.0 : 9.0, .color = kLabelGrey};
        value = {.size = row.strong ? 12.5 : 9.0};
    }
    std::vector<Cell> cells;
    if (row.level > 0)
        cells.push_back(fixed(space(0), kIndent));
    cells.push_back(share(line(row.label, label)));
    cells.push_back(content(line(row.value, value)));
    return column({space(detail ? 1.5 : 5), Pdf::row(std::move(cells)), space(row.strong ? 2 : 0)});
}

NodePtr totalsBox(const std::vector<A4Row> &totals)
{
    std::vector<NodePtr> lines;
    for (const A4Row &row : totals)
        lines.push_back(lineOfTotals(row));
    return framed(std::move(lines));
}

NodePtr extraBox(const A4Facts &extra)
{
    std::vector<NodePtr> lines;
    for (const auto &[label, value] : extra)
        lines.push_back(column({space(4), row({share(line(label, {.size = 10})), content(line(value, {.size = 10.5, .bold = true}))})}));
    return framed(std::move(lines));
}

} // namespace

namespace A4Report {

std::vector<NodePtr> body(const A4Section &section)
{
    std::vector<NodePtr> nodes{space(10)};
    if (!section.meta.empty())
        nodes.push_back(facts(section.meta));
    nodes.push_back(space(12));
    if (!section.headers.isEmpty())
        nodes.push_back(table(section));
    nodes.push_back(space(12));
    if (!section.totals.empty())
        nodes.push_back(totalsBox(section.totals));
    else if (!section.extra.empty())
        nodes.push_back(extraBox(section.extra));
    if (section.notes) {
        nodes.push_back(space(16));
        nodes.push_back(line(*section.notes, {.size = 9}));
    }
    return nodes;
}

NodePtr totalsLine(const A4Row &row) { return lineOfTotals(row); }

} // namespace A4Report

QByteArray buildA4Pdf(const PdfBrand &brand, const AppLocalizations &texts, const A4Section &section,
                      const QString &title, const QDateTime &printedAt, const QString &name)
{
    const Direction direction = ArabicCheck::isArabic(texts) ? Direction::rtl : Direction::ltr;
    const QString printed = Fmt::dateTime(printedAt);
    const NodePtr header = pageHeader(brand, texts, title);
    Flow flow{[header](int, int) { return header; },
              [&brand, printed](int page, int count) { return pageFooter(brand, printed, page, count); },
              A4Report::body(section)};
    const PageFormat a4{mm(210), mm(297), QMarginsF(kMargin, kMargin, kMargin, kMargin)};
    return flowPages(brand.theme(), direction, a4, flow, name.isEmpty() ? title : name);
}
