#include "core/printing/templates/a4_report.h"
#include "core/printing/templates/a4_report_p.h"
#include "core/printing/texts.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/arabic_check.h"
#include "core/printing/pdf_brand.h"
#include "core/printing/pdf_document.h"
#include "core/utils/fmt.h"

#include <algorithm>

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

// What a word of an Arabic line is to the order it is drawn in: Arabic; another script, or
// digits joined by other marks ("123-456-789", "-50", "#12"); a plain number (digits with
// separators, which reads the same either way and keeps its place among Arabic words: a day
// and year around an Arabic month); or only marks.
enum class A4Word { arabic, latin, number, marks };

A4Word a4WordOf(QStringView word)
{
    bool digits = false;
    bool other = false;
    for (const QChar c : word) {
        if (c.isLetter())
            return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF ? A4Word::arabic : A4Word::latin;
        if (c.isDigit())
            digits = true;
        else if (!QStringView(u".,:/%\u066B\u066C\u066A").contains(c))
            other = true;
    }
    if (!digits)
        return A4Word::marks;
    return other ? A4Word::latin : A4Word::number;
}

struct A4Run
{
    QString text;
    Direction direction;
};

// An Arabic line cut where it changes direction: Latin words and digit groups joined by marks,
// with what lies between them and the plain numbers touching them, make a left-to-right run
// ("123-456-789", "#S-1024", "12 Tahrir St"); the rest runs right to left. The document fonts
// draw no bidirectional marks that would isolate such a run, and laid out inside an Arabic
// paragraph digit groups joined by "-" come out from the right ("789-456-123"). An Arabic
// word or a "|" between facts ends a run. A left-to-right document is one run.
std::vector<A4Run> a4Runs(const QString &text, Direction document)
{
    if (document == Direction::ltr)
        return {{text, document}};
    struct Word
    {
        qsizetype start;
        qsizetype end;
        A4Word kind;
        bool stop;
    };
    std::vector<Word> words;
    for (qsizetype at = 0; at < text.size();) {
        if (text.at(at) == QLatin1Char(' ')) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && text.at(end) != QLatin1Char(' '))
            ++end;
        const QStringView word = QStringView(text).mid(at, end - at);
        const A4Word kind = a4WordOf(word);
        words.push_back({at, end, kind, kind == A4Word::arabic || word == u"|"});
        at = end;
    }
    std::vector<A4Run> runs;
    qsizetype plainFrom = 0;
    const auto keep = [&runs, &text](qsizetype from, qsizetype to, Direction direction) {
        QString piece = text.mid(from, to - from);
        while (piece.startsWith(QLatin1Char(' ')))
            piece.remove(0, 1);
        while (piece.endsWith(QLatin1Char(' ')))
            piece.chop(1);
        if (!piece.isEmpty())
            runs.push_back({std::move(piece), direction});
    };
    for (std::size_t i = 0; i < words.size();) {
        if (words[i].stop) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < words.size() && !words[end].stop)
            ++end;
        // Between two stops: the run spans its first to its last Latin word, with the plain
        // numbers right beside them.
        std::size_t first = end;
        std::size_t last = end;
        for (std::size_t j = i; j < end; ++j)
            if (words[j].kind == A4Word::latin) {
                first = first == end ? j : first;
                last = j;
            }
        if (first != end) {
            while (first > i && words[first - 1].kind == A4Word::number)
                --first;
            while (last + 1 < end && words[last + 1].kind == A4Word::number)
                ++last;
            keep(plainFrom, words[first].start, document);
            keep(words[first].start, words[last].end, Direction::ltr);
            plainFrom = words[last].end;
        }
        i = end;
    }
    keep(plainFrom, text.size(), document);
    return runs;
}

// Whether some run of `runs` goes against the document's direction.
bool a4Mixed(const std::vector<A4Run> &runs, Direction document)
{
    return std::any_of(runs.begin(), runs.end(), [document](const A4Run &run) { return run.direction != document; });
}

// `text` as one line of the document, its runs of the other direction drawn apart in their own
// (a4Runs); side by side at their natural widths, or flowing onto lines when `flows`.
NodePtr a4Line(const A4Report::Script &script, const QString &text, const TextStyle &style, bool flows = false)
{
    const std::vector<A4Run> runs = a4Runs(text, script.direction);
    if (!a4Mixed(runs, script.direction))
        return line(text, style);
    if (runs.size() == 1)
        return line(text, style, {.direction = runs.front().direction});
    std::vector<NodePtr> nodes;
    for (const A4Run &run : runs) {
        TextOptions options;
        if (run.direction != script.direction)
            options.direction = run.direction;
        nodes.push_back(line(run.text, style, options));
    }
    // A blank of the document fonts (0.236 of the size) and the theme's word spacing.
    const double blank = 0.236 * style.size + script.wordSpacing;
    if (flows)
        return wrap(std::move(nodes), blank, 0);
    std::vector<Cell> cells;
    for (NodePtr &node : nodes) {
        if (!cells.empty())
            cells.push_back(fixed(space(0), blank));
        cells.push_back(content(std::move(node)));
    }
    return row(std::move(cells));
}

// A value of the tenant map that is there at all (an empty text counts), as text.
std::optional<QString> present(const json::object &tenant, std::string_view key)
{
    const json::value *value = Json::find(tenant, key);
    if (!value || value->is_null())
        return std::nullopt;
    return Json::text(*value);
}

NodePtr pageHeader(const PdfBrand &brand, const AppLocalizations &texts, const A4Report::Script &script, const QString &title)
{
    std::vector<NodePtr> facts{line(brand.storeName(), {.size = 18, .bold = true, .color = kNavy})};
    QStringList where;
    for (const std::optional<QString> &part : {std::optional<QString>(brand.branchName()), brand.address(), brand.branchPhone()})
        if (part && !part->isEmpty())
            where.append(*part);
    if (!where.isEmpty())
        facts.push_back(a4Line(script, where.join(QStringLiteral(" | ")), {.size = 9}, true));
    const json::object tenant = brand.tenant();
    if (const std::optional<QString> taxNumber = present(tenant, kTaxNumberKey)) {
        QString tax = PrintingTexts(texts).taxNumber() + QStringLiteral(": ") + *taxNumber + QStringLiteral("  ");
        if (const std::optional<QString> reg = present(tenant, kCommercialRegisterKey))
            tax += QStringLiteral("| ") + PrintingTexts(texts).commercialRegister() + QStringLiteral(": ") + *reg;
        facts.push_back(a4Line(script, tax, {.size = 9}, true));
    }

    std::vector<Cell> cells;
    if (brand.showLogo())
        cells.push_back(content(row({fixed(space(0), 8), content(image(*brand.logo(), kLogoHeight)), fixed(space(0), 8)})));
    cells.push_back(share(column(std::move(facts))));
    cells.push_back(content(a4Line(script, title, {.size = 16, .bold = true, .color = PdfBrand::kTeal})));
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

NodePtr facts(const A4Facts &meta, const A4Report::Script &script)
{
    const TextStyle labelStyle{.size = 10, .color = kLabelGrey};
    const TextStyle valueStyle{.size = 10, .bold = true};
    std::vector<NodePtr> entries;
    for (const auto &[label, value] : meta) {
        if (!a4Mixed(a4Runs(value, script.direction), script.direction)) {
            entries.push_back(Pdf::text({{pdfText(label) + QStringLiteral(": "), labelStyle}, {pdfText(value), valueStyle}}));
            continue;
        }
        // A value in runs of both directions stands apart from its label, as its runs do.
        entries.push_back(row({content(line(label + QLatin1Char(':'), labelStyle)),
                               fixed(space(0), 0.236 * labelStyle.size + script.wordSpacing),
                               content(a4Line(script, value, valueStyle))}));
    }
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

NodePtr lineOfTotals(const A4Row &row, const A4Report::Script &script)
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
    cells.push_back(share(a4Line(script, row.label, label, true)));
    cells.push_back(content(a4Line(script, row.value, value)));
    return column({space(detail ? 1.5 : 5), Pdf::row(std::move(cells)), space(row.strong ? 2 : 0)});
}

NodePtr totalsBox(const std::vector<A4Row> &totals, const A4Report::Script &script)
{
    std::vector<NodePtr> lines;
    for (const A4Row &row : totals)
        lines.push_back(lineOfTotals(row, script));
    return framed(std::move(lines));
}

NodePtr extraBox(const A4Facts &extra, const A4Report::Script &script)
{
    std::vector<NodePtr> lines;
    for (const auto &[label, value] : extra)
        lines.push_back(column({space(4), row({share(a4Line(script, label, {.size = 10}, true)),
                                               content(a4Line(script, value, {.size = 10.5, .bold = true}))})}));
    return framed(std::move(lines));
}

// The notes as the store wrote them, line under line; a line that mixes both directions is
// drawn in its runs.
NodePtr a4Notes(const QString &notes, const A4Report::Script &script)
{
    const TextStyle style{.size = 9};
    const QStringList lines = notes.split(QLatin1Char('\n'));
    if (std::none_of(lines.begin(), lines.end(), [&script](const QString &text) { return a4Mixed(a4Runs(text, script.direction), script.direction); }))
        return line(notes, style);
    std::vector<NodePtr> nodes;
    for (const QString &text : lines)
        nodes.push_back(a4Line(script, text, style, true));
    return column(std::move(nodes));
}

} // namespace

namespace A4Report {

std::vector<NodePtr> body(const A4Section &section, const Script &script)
{
    std::vector<NodePtr> nodes{space(10)};
    if (!section.meta.empty())
        nodes.push_back(facts(section.meta, script));
    nodes.push_back(space(12));
    if (!section.headers.isEmpty())
        nodes.push_back(table(section));
    nodes.push_back(space(12));
    if (!section.totals.empty())
        nodes.push_back(totalsBox(section.totals, script));
    else if (!section.extra.empty())
        nodes.push_back(extraBox(section.extra, script));
    if (section.notes) {
        nodes.push_back(space(16));
        nodes.push_back(a4Notes(*section.notes, script));
    }
    return nodes;
}

NodePtr totalsLine(const A4Row &row, const Script &script) { return lineOfTotals(row, script); }

} // namespace A4Report

QByteArray buildA4Pdf(const PdfBrand &brand, const AppLocalizations &texts, const A4Section &section,
                      const QString &title, const QDateTime &printedAt, const QString &name)
{
    const Direction direction = ArabicCheck::isArabic(texts) ? Direction::rtl : Direction::ltr;
    const A4Report::Script script{direction, brand.theme().wordSpacing};
    const QString printed = Fmt::dateTime(printedAt);
    const NodePtr header = pageHeader(brand, texts, script, title);
    Flow flow{[header](int, int) { return header; },
              [&brand, printed](int page, int count) { return pageFooter(brand, printed, page, count); },
              A4Report::body(section, script)};
    const PageFormat a4{mm(210), mm(297), QMarginsF(kMargin, kMargin, kMargin, kMargin)};
    return flowPages(brand.theme(), direction, a4, std::move(flow), name.isEmpty() ? title : name);
}
