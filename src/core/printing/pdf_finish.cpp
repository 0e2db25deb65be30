// The one place that edits a written PDF's structure; kept apart so the PDF library's headers
// reach no other file.
#define POINTERHOLDER_TRANSITION 4

#include "core/printing/pdf_document.h"

#include "core/errors/platform_errors.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace Pdf {

namespace {

// Page boxes are written to a hundred-thousandth of a point, never above the exact size: a
// rasteriser that rounds a 50 mm page up would otherwise give the label a dot column too many.
constexpr int kDecimals = 5;

double down(double value) { return std::floor(value * 1e5) / 1e5; }

QPDFObjectHandle number(double value) { return QPDFObjectHandle::newReal(value, kDecimals); }

// Subset fonts carry a six-letter tag before their name ("QSAAAA+IBMPlexSansArabic"). The
// writer puts it on the font descriptor only; readers look for it on the font itself.
void tagSubsetFont(QPDFObjectHandle font)
{
    if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type0"))
        return;
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() < 1)
        return;
    QPDFObjectHandle cidFont = descendants.getArrayItem(0);
    QPDFObjectHandle descriptor = cidFont.getKey("/FontDescriptor");
    if (!descriptor.isDictionary() || !descriptor.getKey("/FontName").isName())
        return;
    const std::string tagged = descriptor.getKey("/FontName").getName();
    if (tagged.size() < 8 || tagged[7] != '+')
        return;
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName(tagged));
    cidFont.replaceKey("/BaseFont", QPDFObjectHandle::newName(tagged));
}

bool finishOperatorAt(const std::string &content, std::size_t at, std::size_t length)
{
    const auto delimits = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    return (at == 0 || delimits(content[at - 1])) && (at + length == content.size() || delimits(content[at + length]));
}

std::size_t finishFindOperator(const std::string &content, const char *op, std::size_t from)
{
    const std::size_t length = std::char_traits<char>::length(op);
    for (std::size_t at = content.find(op, from); at != std::string::npos; at = content.find(op, at + 1))
        if (finishOperatorAt(content, at, length))
            return at;
    return std::string::npos;
}

// Where each text object ("BT" to "ET") of a page's content starts and ends. The writer puts
// no strings but hexadecimal ones in its text, so the two operators cannot hide in one.
std::vector<std::pair<std::size_t, std::size_t>> textObjects(const std::string &content)
{
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::size_t at = 0;
    for (;;) {
        const std::size_t begin = finishFindOperator(content, "BT", at);
        if (begin == std::string::npos)
            break;
        const std::size_t end = finishFindOperator(content, "ET", begin + 2);
        if (end == std::string::npos)
            break;
        found.emplace_back(begin, end + 2);
        at = end + 2;
    }
    return found;
}

std::string actualText(const QString &text)
{
    std::string out = "/Span<</ActualText<FEFF";
    static const char digits[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(unit >> shift) & 0xF];
    }
    return out + ">>>BDC\n";
}

// Each embedded font's glyphs, by the code the page draws them with, and the letters they
// stand for as the text nodes recorded them.
using FontLetters = std::map<QPDFObjGen, std::map<unsigned, QString>>;

// The glyph codes a text object draws and the resource name of its font. The writer draws
// with two-byte codes in hexadecimal strings, one font a text object.
struct FinishDrawn
{
    std::string font;
    double size = 0;
    std::vector<unsigned> codes;
};

FinishDrawn finishDrawnGlyphs(const std::string &content, std::size_t from, std::size_t to)
{
    FinishDrawn drawn;
    const std::size_t tf = finishFindOperator(content, "Tf", from);
    if (tf != std::string::npos && tf < to) {
        const std::size_t name = content.rfind('/', tf);
        if (name != std::string::npos && name > from) {
            const std::size_t nameEnd = content.find_first_of(" \n\r\t", name);
            drawn.font = content.substr(name, nameEnd - name);
            // The number after the name is the size (read without the machine's locale).
            const std::size_t size = content.find_first_not_of(" \n\r\t", nameEnd);
            if (size < tf)
                drawn.size = QByteArray::fromStdString(content.substr(size, content.find_first_of(" \n\r\t", size) - size)).toDouble();
        }
    }
    for (std::size_t open = content.find('<', from); open < to; open = content.find('<', open + 1)) {
        const std::size_t close = content.find('>', open);
        if (close == std::string::npos || close > to)
            break;
        std::string digits;
        for (std::size_t i = open + 1; i < close; ++i)
            if (std::isxdigit(static_cast<unsigned char>(content[i])))
                digits += content[i];
        for (std::size_t i = 0; i + 4 <= digits.size(); i += 4)
            drawn.codes.push_back(unsigned(std::stoul(digits.substr(i, 4), nullptr, 16)));
        open = close;
    }
    return drawn;
}

// Records which letters each glyph drawn for `pieces` stands for, under its font. A piece
// whose glyphs do not match what was recorded for it adds nothing.
void collectLetters(QPDFObjectHandle page, const std::string &content,
                    const std::vector<std::pair<std::size_t, std::size_t>> &objects,
                    const std::vector<TextLayer::Piece> &pieces, FontLetters &letters)
{
    QPDFObjectHandle fontMap = page.getKey("/Resources").getKey("/Font");
    if (!fontMap.isDictionary())
        return;
    std::size_t next = 0;
    for (const TextLayer::Piece &piece : pieces) {
        std::vector<std::pair<QPDFObjGen, unsigned>> glyphs;
        bool known = true;
        for (int run = 0; run < piece.runs; ++run, ++next) {
            const FinishDrawn drawn = finishDrawnGlyphs(content, objects[next].first, objects[next].second);
            QPDFObjectHandle font = drawn.font.empty() ? QPDFObjectHandle::newNull() : fontMap.getKey(drawn.font);
            if (!font.isIndirect() || !font.getKey("/Subtype").isNameAndEquals("/Type0")) {
                known = false;
                continue;
            }
            for (const unsigned code : drawn.codes)
                glyphs.emplace_back(font.getObjGen(), code);
        }
        if (!known || glyphs.size() != piece.glyphs.size())
            continue;
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            if (!piece.glyphs[i].isEmpty())
                // A glyph read two ways keeps the first: one glyph is one text in the map.
                letters[glyphs[i].first].emplace(glyphs[i].second, piece.glyphs[i]);
    }
}

// The widths of each font's glyphs, in thousandths of its size, as its widths array gives
// them (the array lists runs of codes with a width each, or ranges of one width). Read once a
// font: every right-to-left piece of every page asks for one or two.
class FinishGlyphWidths
{
public:
    double of(QPDFObjectHandle font, unsigned code)
    {
        const Table &table = tableOf(font);
        const auto found = table.widths.find(code);
        return found != table.widths.end() ? found->second : table.fallback;
    }

private:
    struct Table
    {
        std::map<unsigned, double> widths;
        double fallback = 1000;
    };

    const Table &tableOf(QPDFObjectHandle font)
    {
        const auto known = m_tables.find(font.getObjGen());
        if (known != m_tables.end() && font.isIndirect())
            return known->second;
        // A font with no glyph font under it has no widths to give.
        Table table{{}, 0};
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        if (descendants.isArray() && descendants.getArrayNItems() >= 1) {
            QPDFObjectHandle cidFont = descendants.getArrayItem(0);
            QPDFObjectHandle widths = cidFont.getKey("/W");
            const int count = widths.isArray() ? widths.getArrayNItems() : 0;
            for (int i = 0; i + 1 < count;) {
                QPDFObjectHandle first = widths.getArrayItem(i);
                QPDFObjectHandle second = widths.getArrayItem(i + 1);
                if (!first.isNumber())
                    break;
                const auto start = unsigned(first.getNumericValue());
                if (second.isArray()) {
                    const int n = second.getArrayNItems();
                    for (int k = 0; k < n; ++k)
                        table.widths.emplace(start + unsigned(k), second.getArrayItem(k).getNumericValue());
                    i += 2;
                } else if (i + 2 < count && second.isNumber()) {
                    const auto last = unsigned(second.getNumericValue());
                    const double width = widths.getArrayItem(i + 2).getNumericValue();
                    // A range wider than any font's glyph count is not read entry by entry.
                    for (unsigned c = start; c <= last && c - start < 0x10000; ++c)
                        table.widths.emplace(c, width);
                    i += 3;
                } else {
                    break;
                }
            }
            QPDFObjectHandle fallback = cidFont.getKey("/DW");
            table.fallback = fallback.isNumber() ? fallback.getNumericValue() : 1000;
        }
        if (!font.isIndirect()) {
            m_direct = std::move(table);
            return m_direct;
        }
        return m_tables[font.getObjGen()] = std::move(table);
    }

    std::map<QPDFObjGen, Table> m_tables;
    Table m_direct;
};

// A right-to-left piece's glyphs go from the right, so where its last glyph ends (what
// poppler takes as the end of a marked piece) falls inside the word, and the word then
// reads as a line of its own. Character spacing that takes back the last glyph's width ends
// the piece at the word's left edge. The glyphs do not move: the writer places every glyph
// from the line's start, not from where the one before it ended.
std::string endAtLeftEdge(const std::string &object, QPDFObjectHandle fontMap, FinishGlyphWidths &widths)
{
    const FinishDrawn drawn = finishDrawnGlyphs(object, 0, object.size());
    const std::size_t show = object.rfind(" Tj");
    const std::size_t string = show == std::string::npos ? std::string::npos : object.rfind('<', show);
    const std::size_t end = finishFindOperator(object, "ET", 0);
    QPDFObjectHandle font = drawn.font.empty() ? QPDFObjectHandle::newNull() : fontMap.getKey(drawn.font);
    if (drawn.codes.empty() || drawn.size <= 0 || string == std::string::npos || end == std::string::npos
        || end < show || !font.isDictionary())
        return object;
    const double width = widths.of(font, drawn.codes.back()) / 1000 * drawn.size;
    std::string spaced = object.substr(0, string);
    spaced += QByteArray::number(-width, 'f', kDecimals).toStdString() + " Tc ";
    spaced.append(object, string, end - string);
    spaced += "0 Tc\n";
    spaced.append(object, end, std::string::npos);
    return spaced;
}

// Poppler takes a marked piece to start where its first glyph starts, which for a piece
// drawn from the right is that glyph's left side, inside the word. A text object drawing the
// piece's first glyph again at the word's right edge, invisible and of no width, starts the
// piece there; mupdf passes over a glyph of no width. Empty when `object` (the piece's first
// text object) does not start with a glyph placed as the writer places it.
std::string startAtRightEdge(const std::string &object, QPDFObjectHandle fontMap, FinishGlyphWidths &widths)
{
    const FinishDrawn drawn = finishDrawnGlyphs(object, 0, object.size());
    const std::size_t string = object.find('<');
    const std::size_t place = string == std::string::npos ? std::string::npos : object.rfind(" Td", string);
    QPDFObjectHandle font = drawn.font.empty() ? QPDFObjectHandle::newNull() : fontMap.getKey(drawn.font);
    if (drawn.codes.empty() || drawn.size <= 0 || place == std::string::npos || !font.isDictionary())
        return {};
    // "x y Td": the glyph's place from the start of the text object.
    const std::size_t y = object.find_last_of(" \n", place - 1);
    const std::size_t x = y == std::string::npos ? std::string::npos : object.find_last_of(" \n", y - 1);
    if (x == std::string::npos || x < 2)
        return {};
    bool read = false;
    const double from = QByteArray::fromStdString(object.substr(x + 1, y - x - 1)).toDouble(&read);
    if (!read)
        return {};
    const double width = widths.of(font, drawn.codes.front()) / 1000 * drawn.size;
    char code[5];
    std::snprintf(code, sizeof code, "%04X", drawn.codes.front() & 0xFFFF);
    return object.substr(0, x + 1) + QByteArray::number(from + width, 'f', kDecimals).toStdString()
           + object.substr(y, place + 3 - y) + " 3 Tr 0 Tz <" + code + "> Tj 0 Tr 100 Tz\nET\n";
}

// The page's text objects marked with the letters each piece stands for, and the letters of
// each piece's glyphs gathered into `letters`. Unchanged when the page does not hold exactly
// the text objects the pieces drew: a mark on the wrong glyphs would read worse than none.
void markText(QPDFObjectHandle page, const std::vector<TextLayer::Piece> &pieces, FontLetters &letters,
              FinishGlyphWidths &widths)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray() && contents.getArrayNItems() == 1)
        contents = contents.getArrayItem(0);
    if (!contents.isStream() || pieces.empty())
        return;
    const std::shared_ptr<Buffer> data = contents.getStreamData(qpdf_dl_generalized);
    const std::string content(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    const std::vector<std::pair<std::size_t, std::size_t>> objects = textObjects(content);
    std::size_t drawn = 0;
    for (const TextLayer::Piece &piece : pieces)
        drawn += std::size_t(piece.runs);
    if (drawn != objects.size())
        return;
    collectLetters(page, content, objects, pieces, letters);
    QPDFObjectHandle fontMap = page.getKey("/Resources").getKey("/Font");
    std::string marked;
    marked.reserve(content.size() + content.size() / 2);
    std::size_t copied = 0;
    std::size_t next = 0;
    // The first text object of the blanks just before, when the piece before was blanks.
    std::optional<std::size_t> blanks;
    for (const TextLayer::Piece &piece : pieces) {
        const std::size_t first = next;
        next += std::size_t(piece.runs);
        if (piece.text.isEmpty()) {
            blanks = first;
            continue;
        }
        // Poppler takes a piece to start where its first glyph starts, which for a piece drawn
        // from the right is inside the word; the blank before the word (on its right) starts
        // at the word's right edge, and inside the span it reads as nothing.
        const bool fromBlanks = piece.blanksOnRight && blanks;
        const std::size_t from = objects[fromBlanks ? *blanks : first].first;
        blanks.reset();
        const std::size_t to = objects[next - 1].second;
        marked.append(content, copied, from - copied);
        marked += actualText(piece.text);
        const std::string lead = piece.rightToLeft && !fromBlanks
                                     ? startAtRightEdge(content.substr(from, objects[first].second - from),
                                                        fontMap, widths)
                                     : std::string();
        marked += lead;
        if (piece.rightToLeft && (piece.glyphs.size() > 1 || fromBlanks || !lead.empty())) {
            const std::size_t last = objects[next - 1].first;
            marked.append(content, from, last - from);
            marked += endAtLeftEdge(content.substr(last, to - last), fontMap, widths);
        } else {
            marked.append(content, from, to - from);
        }
        marked += "\nEMC";
        copied = to;
    }
    marked.append(content, copied, std::string::npos);
    // Compressed as the writer's own streams are (the bytes after qCompress's length are a
    // zlib stream, which is what the Flate filter reads).
    const QByteArray packed = qCompress(QByteArray::fromRawData(marked.data(), qsizetype(marked.size()))).mid(4);
    contents.replaceStreamData(std::string(packed.constData(), std::size_t(packed.size())),
                               QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
}

QString cmapText(const std::string &hex)
{
    QString text;
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(char16_t(std::stoul(hex.substr(i, 4), nullptr, 16)));
    return text;
}

// The glyph-to-letters entries of a ToUnicode map as the writer writes them (ranges, with a
// first letter or a list of letters, and single entries).
std::map<unsigned, QString> readToUnicode(const std::string &cmap)
{
    // Tokens: hexadecimal strings (their digits), brackets and keywords.
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < cmap.size();) {
        const char c = cmap[i];
        if (c == '<') {
            const std::size_t close = cmap.find('>', i);
            if (close == std::string::npos)
                break;
            std::string digits = "<";
            for (std::size_t j = i + 1; j < close; ++j)
                if (std::isxdigit(static_cast<unsigned char>(cmap[j])))
                    digits += cmap[j];
            tokens.push_back(std::move(digits));
            i = close + 1;
        } else if (c == '[' || c == ']') {
            tokens.emplace_back(1, c);
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            const std::size_t end = cmap.find_first_of(" \t\r\n<[]", i);
            tokens.push_back(cmap.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? cmap.size() : end;
        }
    }
    const auto hex = [](const std::string &token) { return token.size() > 1 && token[0] == '<'; };
    const auto code = [](const std::string &token) { return unsigned(std::stoul(token.substr(1), nullptr, 16)); };
    std::map<unsigned, QString> entries;
    enum class Section { none, chars, ranges } section = Section::none;
    for (std::size_t i = 0; i < tokens.size();) {
        const std::string &token = tokens[i];
        if (token == "beginbfchar" || token == "beginbfrange" || token == "endbfchar" || token == "endbfrange") {
            section = token == "beginbfchar" ? Section::chars : token == "beginbfrange" ? Section::ranges : Section::none;
            ++i;
        } else if (section == Section::chars && i + 1 < tokens.size() && hex(token) && hex(tokens[i + 1])) {
            entries[code(token)] = cmapText(tokens[i + 1].substr(1));
            i += 2;
        } else if (section == Section::ranges && i + 2 < tokens.size() && hex(token) && hex(tokens[i + 1])) {
            const unsigned low = code(token);
            const unsigned high = std::min(code(tokens[i + 1]), low + 0xFFFF);
            if (tokens[i + 2] == "[") {
                std::size_t j = i + 3;
                for (unsigned c = low; j < tokens.size() && hex(tokens[j]); ++j, ++c)
                    if (c <= high)
                        entries[c] = cmapText(tokens[j].substr(1));
                i = j + 1;
            } else if (hex(tokens[i + 2])) {
                QString first = cmapText(tokens[i + 2].substr(1));
                for (unsigned c = low; c <= high && !first.isEmpty(); ++c) {
                    entries[c] = first;
                    first.back() = QChar(char16_t(first.back().unicode() + 1));
                }
                i += 3;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return entries;
}

std::string writeToUnicode(const std::map<unsigned, QString> &entries)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto hex = [](std::string &out, char16_t unit) {
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(unit >> shift) & 0xF];
    };
    std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A section holds at most a hundred entries.
    auto entry = entries.begin();
    while (entry != entries.end()) {
        const std::size_t count = std::min<std::size_t>(100, std::size_t(std::distance(entry, entries.end())));
        out += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = 0; i < count; ++i, ++entry) {
            out += '<';
            hex(out, char16_t(entry->first));
            out += "> <";
            for (const QChar c : entry->second)
                hex(out, c.unicode());
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// A presentation form or a ligature character in the writer's own map, read as the letters
// it is a form of (the map names these where the font's character table lists the glyph).
QString plainLetters(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xFB00 && u <= 0xFB06) || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFE))
            return text.normalized(QString::NormalizationForm_KC);
    }
    return text;
}

// Rewrites the font's ToUnicode map so each glyph the text nodes drew reads as the letters it
// stands for; glyphs they did not draw keep the writer's entry, a presentation form read as
// its letters.
void mapGlyphsToLetters(QPDFObjectHandle font, const std::map<unsigned, QString> &letters)
{
    QPDFObjectHandle map = font.getKey("/ToUnicode");
    if (!map.isStream())
        return;
    const std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
    std::map<unsigned, QString> entries = readToUnicode(std::string(reinterpret_cast<const char *>(data->getBuffer()), data->getSize()));
    for (auto &[code, text] : entries)
        text = plainLetters(text);
    for (const auto &[code, text] : letters)
        entries[code] = text;
    const std::string written = writeToUnicode(entries);
    const QByteArray packed = qCompress(QByteArray::fromRawData(written.data(), qsizetype(written.size()))).mid(4);
    map.replaceStreamData(std::string(packed.constData(), std::size_t(packed.size())),
                          QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
}

} // namespace

QByteArray finishDocument(const QByteArray &written, const std::vector<QSizeF> &sizes, const TextLayer &text)
{
    try {
        QPDF pdf;
        if (sizes.empty()) {
            // Nothing was drawn, so the writer wrote nothing: an empty document is still one.
            pdf.emptyPDF();
        } else {
            pdf.processMemoryFile("document", written.constData(), std::size_t(written.size()));
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
            std::set<QPDFObjGen> fonts;
            FontLetters letters;
            FinishGlyphWidths widths;
            for (std::size_t i = 0; i < pages.size() && i < sizes.size(); ++i) {
                QPDFObjectHandle page = pages[i].getObjectHandle();
                // The writer draws from the top of its rounded page; the exact box keeps that top.
                QPDFObjectHandle box = page.getKey("/MediaBox");
                const double top = box.isArray() && box.getArrayNItems() == 4 ? box.getArrayItem(3).getNumericValue()
                                                                              : std::ceil(sizes[i].height());
                const double width = down(sizes[i].width());
                const double height = down(sizes[i].height());
                page.replaceKey("/MediaBox",
                                QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                    number(0), number(top - height), number(width), number(top)}));
                if (i < text.pages().size())
                    markText(page, text.pages()[i], letters, widths);
                QPDFObjectHandle fontMap = page.getKey("/Resources").getKey("/Font");
                if (!fontMap.isDictionary())
                    continue;
                for (const auto &[name, font] : fontMap.ditems())
                    if (font.isIndirect() ? fonts.insert(font.getObjGen()).second : true)
                        tagSubsetFont(font);
            }
            for (const auto &[font, glyphs] : letters)
                mapGlyphsToLetters(pdf.getObjectByObjGen(font), glyphs);
        }
        QPDFWriter out(pdf);
        out.setOutputMemory();
        // Streams go out as the writer made them; only the dictionaries above change.
        out.setStreamDataMode(qpdf_s_preserve);
        out.setDecodeLevel(qpdf_dl_none);
        out.setCompressStreams(false);
        out.write();
        const std::shared_ptr<Buffer> bytes = out.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(bytes->getBuffer()), qsizetype(bytes->getSize()));
    } catch (const std::exception &error) {
        throw DataFormatError(QStringLiteral("The PDF document could not be finished: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace Pdf
