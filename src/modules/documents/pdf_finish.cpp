// The one place that edits a written PDF's structure; kept apart so the PDF library's headers
// reach no other file.
#define POINTERHOLDER_TRANSITION 4

#include "core/printing/pdf_document.h"

#include "core/errors/platform_errors.h"
#include "core/printing/pdf_direct_text.h"

#include <libdeflate.h>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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

bool finishOperatorAt(std::string_view content, std::size_t at, std::size_t length)
{
    const auto delimits = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    return (at == 0 || delimits(content[at - 1])) && (at + length == content.size() || delimits(content[at + length]));
}

std::size_t finishFindOperator(std::string_view content, std::string_view op, std::size_t from)
{
    for (std::size_t at = content.find(op, from); at != std::string_view::npos; at = content.find(op, at + 1))
        if (finishOperatorAt(content, at, op.size()))
            return at;
    return std::string_view::npos;
}

// Where each text object ("BT" to "ET") of a page's content starts and ends. The writer puts
// no strings but hexadecimal ones in its text, so the two operators cannot hide in one.
std::vector<std::pair<std::size_t, std::size_t>> textObjects(std::string_view content)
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

// A rewritten stream compressed for the Flate filter. Every page's content is rewritten: a long
// statement's some thirteen megabytes. This compressor's fastest level takes two thirds of the
// time of zlib's level 3 (which took two fifths of the writer's own level 6) for a file about a
// tenth larger than that level's, the same size as zlib's fastest.
constexpr int kFinishLevel = 1;

std::shared_ptr<Buffer> finishPack(std::string_view data)
{
    // One a thread: the parts of a long document are finished at once.
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
        libdeflate_alloc_compressor(kFinishLevel), libdeflate_free_compressor);
    thread_local std::vector<char> packed;
    if (!compressor)
        throw std::bad_alloc();
    packed.resize(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), packed.data(), packed.size());
    if (size == 0)
        throw std::runtime_error("a stream could not be compressed");
    auto buffer = std::make_shared<Buffer>(size);
    std::memcpy(buffer->getBuffer(), packed.data(), size);
    return buffer;
}

// Written straight into the page's new content: a long page marks some hundreds of pieces,
// and a string made for each mark first cost as much as writing it.
void appendActualText(std::string &out, const QString &text)
{
    constexpr std::string_view kOpen = "/Span<</ActualText<FEFF";
    constexpr std::string_view kClose = ">>>BDC\n";
    static const char digits[] = "0123456789ABCDEF";
    const std::size_t at = out.size();
    out.resize(at + kOpen.size() + 4 * std::size_t(text.size()) + kClose.size());
    char *into = out.data() + at;
    into = std::copy(kOpen.begin(), kOpen.end(), into);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        *into++ = digits[(unit >> 12) & 0xF];
        *into++ = digits[(unit >> 8) & 0xF];
        *into++ = digits[(unit >> 4) & 0xF];
        *into++ = digits[unit & 0xF];
    }
    std::copy(kClose.begin(), kClose.end(), into);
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

FinishDrawn finishDrawnGlyphs(std::string_view content, std::size_t from, std::size_t to)
{
    FinishDrawn drawn;
    const std::size_t tf = finishFindOperator(content, "Tf", from);
    if (tf != std::string::npos && tf < to) {
        const std::size_t name = content.rfind('/', tf);
        if (name != std::string::npos && name > from) {
            const std::size_t nameEnd = content.find_first_of(" \n\r\t", name);
            drawn.font = std::string(content.substr(name, nameEnd - name));
            // The number after the name is the size (read without the machine's locale).
            const std::size_t size = content.find_first_not_of(" \n\r\t", nameEnd);
            if (size < tf) {
                const std::string_view number = content.substr(size, content.find_first_of(" \n\r\t", size) - size);
                drawn.size = QByteArray(number.data(), qsizetype(number.size())).toDouble();
            }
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

// One glyph as the writer draws it inside a text object: "x y Td <code> Tj", the place
// relative to the glyph before (to the text object's start for its first glyph).
struct FinishGlyph
{
    std::size_t object = 0; // the text object it is drawn in
    std::size_t place = 0;  // where its "x y Td" starts
    std::size_t string = 0; // where its "<code>" starts
    std::size_t end = 0;    // just after its "Tj"
    unsigned code = 0;
    double x = 0;
    double y = 0;
    // Its place from the text object's start: the steps up to it added in drawing order.
    double fromStartX = 0;
    double fromStartY = 0;
};

// A text object's font (its resource name and size) and where its glyphs lie in the page's
// list of glyphs.
struct FinishObject
{
    FinishDrawn font;
    std::size_t first = 0;
    std::size_t count = 0;
    // Drawn with the writer's own text matrix, so its glyphs' places add up to where they are.
    bool plainMatrix = false;
};

// A number as the writer writes one ("-12.5312500"), read exactly: the writer's places are
// 64ths of a point, which a decimal reads back as without rounding.
bool finishReadNumber(const char *at, const char *end, double &value)
{
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+'))
        ++at;
    quint64 digits = 0;
    int count = 0;
    int decimals = -1;
    for (; at < end; ++at) {
        if (*at == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (*at < '0' || *at > '9' || ++count > 15)
            return false;
        digits = digits * 10 + quint64(*at - '0');
        if (decimals >= 0)
            ++decimals;
    }
    if (count == 0)
        return false;
    value = double(digits) / kTens[std::max(decimals, 0)];
    if (negative)
        value = -value;
    return true;
}

// Reads the page's glyphs, text object by text object. False when a text object does not
// draw its glyphs one by one as the writer does: then no glyph can be matched to its letters.
bool finishGlyphs(std::string_view content, const std::vector<std::pair<std::size_t, std::size_t>> &objects,
                  std::vector<FinishGlyph> &glyphs, std::vector<FinishObject> &drawn)
{
    const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    const char *text = content.data();
    constexpr std::size_t kNone = std::string::npos;
    // A glyph in the writer's own form, "x y Td <code> Tj" with one blank between the tokens,
    // read in one pass from its first token: where it ends, or none when the text is in any
    // other form (then read token by token below, to the same effect). Most of a long
    // document's content is glyphs in this form.
    const auto writersGlyph = [&](std::size_t from, std::size_t end, FinishGlyph &into) {
        // The end of the number at `at` read into `value`, when a single blank follows it. Read
        // as finishReadNumber reads a number, in the same pass that finds its end.
        const auto number = [&](std::size_t at, double &value) {
            static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const bool negative = at < end && text[at] == '-';
            if (negative)
                ++at;
            quint64 digits = 0;
            int count = 0;
            int decimals = -1;
            for (; at < end; ++at) {
                const auto digit = unsigned(text[at] - '0');
                if (digit <= 9) {
                    digits = digits * 10 + digit;
                    ++count;
                    decimals += decimals >= 0 ? 1 : 0;
                } else if (text[at] == '.' && decimals < 0) {
                    decimals = 0;
                } else {
                    break;
                }
            }
            if (at >= end || text[at] != ' ' || count == 0 || count > 15)
                return kNone;
            value = double(digits) / kTens[std::max(decimals, 0)];
            if (negative)
                value = -value;
            return at;
        };
        const std::size_t xEnd = number(from, into.x);
        const std::size_t yEnd = xEnd == kNone ? kNone : number(xEnd + 1, into.y);
        constexpr std::string_view kShape = "Td <....> Tj";
        const std::size_t at = yEnd == kNone ? kNone : yEnd + 1;
        if (at == kNone || end - at < kShape.size())
            return kNone;
        for (std::size_t i = 0; i < kShape.size(); ++i)
            if (kShape[i] != '.' && text[at + i] != kShape[i])
                return kNone;
        const std::size_t after = at + kShape.size();
        if (after < end && !space(text[after]))
            return kNone;
        unsigned code = 0;
        for (std::size_t i = at + 4; i < at + 8; ++i) {
            const int digit = hex(text[i]);
            if (digit < 0)
                return kNone;
            code = code * 16 + unsigned(digit);
        }
        into.place = from;
        into.string = at + 3;
        into.code = code;
        into.end = after;
        return after;
    };
    // A glyph takes some thirty bytes of content.
    glyphs.reserve(glyphs.size() + content.size() / 24);
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const auto [begin, end] = objects[o];
        FinishObject object;
        object.first = glyphs.size();
        // The two tokens before the one read: a place's operands.
        std::pair<std::size_t, std::size_t> before[2] = {{std::string::npos, 0}, {std::string::npos, 0}};
        FinishGlyph glyph;
        glyph.object = o;
        bool placed = false;
        bool shown = false;
        const auto keep = [&] {
            const bool first = glyphs.size() == object.first;
            glyph.fromStartX = (first ? 0.0 : glyphs.back().fromStartX) + glyph.x;
            glyph.fromStartY = (first ? 0.0 : glyphs.back().fromStartY) + glyph.y;
            glyphs.push_back(glyph);
            placed = shown = false;
        };
        for (std::size_t at = begin + 2; at < end;) {
            while (at < end && space(text[at]))
                ++at;
            if (at < end && (text[at] == '-' || text[at] == '.' || (text[at] >= '0' && text[at] <= '9'))) {
                if (const std::size_t after = writersGlyph(at, end, glyph); after != kNone) {
                    keep();
                    before[0] = {glyph.string, glyph.string + 6};
                    before[1] = {after - 2, after};
                    at = after;
                    continue;
                }
            }
            const std::size_t from = at;
            while (at < end && !space(text[at]))
                ++at;
            if (from == at)
                break;
            const std::size_t length = at - from;
            if (length == 2 && text[from] == 'T' && text[from + 1] == 'd') {
                if (before[0].first == std::string::npos
                    || !finishReadNumber(text + before[0].first, text + before[0].second, glyph.x)
                    || !finishReadNumber(text + before[1].first, text + before[1].second, glyph.y))
                    return false;
                glyph.place = before[0].first;
                placed = true;
            } else if (text[from] == '<') {
                // One glyph a string, as four hexadecimal digits.
                int code = 0;
                for (std::size_t i = from + 1; i < from + 5 && i < at; ++i)
                    code = hex(text[i]) < 0 || code < 0 ? -1 : code * 16 + hex(text[i]);
                if (!placed || length != 6 || text[from + 5] != '>' || code < 0)
                    return false;
                glyph.string = from;
                glyph.code = unsigned(code);
                shown = true;
            } else if (length == 2 && text[from] == 'T' && text[from + 1] == 'j') {
                if (!shown)
                    return false;
                glyph.end = at;
                keep();
            }
            before[0] = before[1];
            before[1] = {from, at};
        }
        object.count = glyphs.size() - object.first;
        object.font = finishDrawnGlyphs(content, begin, object.count > 0 ? glyphs[object.first].place : end);
        const std::size_t matrix = content.find("1 0 0 -1 0 0 Tm", begin);
        object.plainMatrix = object.count > 0 && matrix < glyphs[object.first].place
                             && (content[matrix - 1] == '\n' || content[matrix - 1] == ' ');
        drawn.push_back(std::move(object));
    }
    return true;
}

// The fonts a page's text objects name, each looked up once a page.
class FinishFonts
{
public:
    struct Font
    {
        QPDFObjectHandle handle;
        // An embedded glyph font (Type0) held as an object of its own: its glyph-to-letter
        // map can be rewritten.
        bool glyphFont = false;
    };

    explicit FinishFonts(QPDFObjectHandle fontMap) : m_map(std::move(fontMap)) {}

    const Font &of(const std::string &name)
    {
        for (const auto &[known, font] : m_known)
            if (known == name)
                return font;
        Font font;
        font.handle = name.empty() || !m_map.isDictionary() ? QPDFObjectHandle::newNull() : m_map.getKey(name);
        font.glyphFont = font.handle.isIndirect() && font.handle.getKey("/Subtype").isNameAndEquals("/Type0");
        m_known.emplace_back(name, std::move(font));
        return m_known.back().second;
    }

private:
    QPDFObjectHandle m_map;
    // A page names a handful of fonts: a list searched in order beats a tree. A deque keeps
    // the fonts handed out where they are.
    std::deque<std::pair<std::string, Font>> m_known;
};

// Records which letters each glyph drawn for `pieces` stands for, under its font; `glyphs`
// are the page's, as many as the pieces drew.
void collectLetters(FinishFonts &pageFonts, const std::vector<FinishGlyph> &glyphs,
                    const std::vector<FinishObject> &objects, const std::vector<TextLayer::Piece> &pieces,
                    FontLetters &letters)
{
    std::vector<const FinishFonts::Font *> fonts;
    // Each text object's entry of `letters`, found when its first glyph is recorded.
    std::vector<std::map<unsigned, QString> *> ofObject(objects.size(), nullptr);
    fonts.reserve(objects.size());
    for (const FinishObject &object : objects)
        fonts.push_back(&pageFonts.of(object.font.font));
    std::size_t next = 0;
    for (const TextLayer::Piece &piece : pieces) {
        const std::size_t first = next;
        next += piece.glyphs.size();
        bool marked = true;
        for (std::size_t i = first; i < next && marked; ++i)
            marked = fonts[glyphs[i].object]->glyphFont;
        if (!marked)
            continue;
        for (std::size_t i = first; i < next; ++i) {
            if (piece.glyphs[i - first].isEmpty())
                continue;
            std::map<unsigned, QString> *&ofFont = ofObject[glyphs[i].object];
            if (!ofFont)
                ofFont = &letters[fonts[glyphs[i].object]->handle.getObjGen()];
            // A glyph read two ways keeps the first: one glyph is one text in the map.
            const QStringView read = piece.glyphs[i - first];
            ofFont->try_emplace(glyphs[i].code, read.data(), read.size());
        }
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

    // The character spacing that takes back the glyph's width at `size` ("-5.72400 Tc "):
    // right-to-left pieces end on the same few glyphs over and over, written once each.
    std::string takeBack(QPDFObjectHandle font, unsigned code, double size)
    {
        const auto spacing = [&] {
            const double width = of(font, code) / 1000 * size;
            return QByteArray::number(-width, 'f', kDecimals).toStdString() + " Tc ";
        };
        if (!font.isIndirect())
            return spacing();
        const QPDFObjGen id = font.getObjGen();
        const auto key = std::make_tuple(id.getObj(), id.getGen(), code, std::bit_cast<quint64>(size));
        auto found = m_takeBacks.find(key);
        if (found == m_takeBacks.end())
            found = m_takeBacks.emplace(key, spacing()).first;
        return found->second;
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
    std::map<std::tuple<int, int, unsigned, quint64>, std::string> m_takeBacks;
};

// A right-to-left piece's glyphs go from the right, so where its last glyph ends (what
// poppler takes as the end of a marked piece) falls inside the word, and the word then
// reads as a line of its own. Character spacing that takes back the last glyph's width ends
// the piece at the word's left edge; written before the glyph's string, and set back to 0
// after it. The glyphs do not move: the writer places every glyph from the one before's
// place, not from where the one before it ended. Empty when the glyph's width is not known.
std::string endAtLeftEdge(const FinishObject &object, unsigned code, FinishFonts &fonts, FinishGlyphWidths &widths)
{
    QPDFObjectHandle font = fonts.of(object.font.font).handle;
    if (object.font.size <= 0 || !font.isDictionary())
        return {};
    return widths.takeBack(font, code, object.font.size);
}

// Poppler takes a marked piece to start where its first glyph starts, which for a piece
// drawn from the right is that glyph's left side, inside the word. A text object drawing the
// piece's first glyph again at the word's right edge, invisible and of no width, starts the
// piece there; mupdf passes over a glyph of no width. Empty when `object` (the piece's first
// text object, read as `drawn`) does not start with a glyph placed as the writer places it.
std::string startAtRightEdge(std::string_view object, const FinishObject &drawn, unsigned firstCode,
                             FinishFonts &fonts, FinishGlyphWidths &widths)
{
    const std::size_t string = object.find('<');
    const std::size_t place = string == std::string_view::npos ? std::string_view::npos : object.rfind(" Td", string);
    QPDFObjectHandle font = fonts.of(drawn.font.font).handle;
    if (drawn.count == 0 || drawn.font.size <= 0 || place == std::string_view::npos || !font.isDictionary())
        return {};
    // "x y Td": the glyph's place from the start of the text object.
    const std::size_t y = object.find_last_of(" \n", place - 1);
    const std::size_t x = y == std::string_view::npos ? std::string_view::npos : object.find_last_of(" \n", y - 1);
    if (x == std::string_view::npos || x < 2)
        return {};
    bool read = false;
    const double from = QByteArray(object.data() + x + 1, qsizetype(y - x - 1)).toDouble(&read);
    if (!read)
        return {};
    const double width = widths.of(font, firstCode) / 1000 * drawn.font.size;
    char code[5];
    std::snprintf(code, sizeof code, "%04X", firstCode & 0xFFFF);
    std::string lead(object.substr(0, x + 1));
    lead += QByteArray::number(from + width, 'f', kDecimals).toStdString();
    lead += object.substr(y, place + 3 - y);
    lead += " 3 Tr 0 Tz <";
    lead += code;
    lead += "> Tj 0 Tr 100 Tz\nET\n";
    return lead;
}

// Where a glyph inside a text object stands, from the text object's start: the writer's own
// text matrix set again and the glyph placed from it, as the writer places the first glyph of
// a text object. The glyphs after it are placed from it, so every glyph of a piece is placed
// by the same steps as when each piece was a text object of its own: a reader that adds the
// steps up in floating point (Poppler reads decimals digit by digit) puts them on the same
// pixels. Empty when the text object is not drawn with the writer's own text matrix.
std::string finishPlaceFromStart(const std::vector<FinishGlyph> &glyphs, const FinishObject &object, std::size_t glyph,
                                 double extraX = 0)
{
    if (!object.plainMatrix)
        return {};
    // The writer's steps are 64ths of a point, so their sum is exact.
    const double x = glyphs[glyph].fromStartX;
    const double y = glyphs[glyph].fromStartY;
    // Made in place: a long page places some hundreds of pieces.
    std::string place;
    place.reserve(48);
    place += "1 0 0 -1 0 0 Tm\n";
    if (extraX != 0)
        place += QByteArray::number(x + extraX, 'f', kDecimals).toStdString();
    else
        appendPdfNumber(place, x);
    place += ' ';
    appendPdfNumber(place, y);
    place += " Td ";
    return place;
}

// startAtRightEdge for a piece whose first glyph is not its text object's first: the same
// invisible glyph, drawn inside the text object just before the piece's first glyph is placed.
std::string startInsideAtRightEdge(const std::vector<FinishGlyph> &glyphs, const FinishObject &object,
                                   std::size_t first, FinishFonts &fonts, FinishGlyphWidths &widths)
{
    QPDFObjectHandle font = fonts.of(object.font.font).handle;
    if (object.font.size <= 0 || !font.isDictionary())
        return {};
    const double width = widths.of(font, glyphs[first].code) / 1000 * object.font.size;
    const std::string place = finishPlaceFromStart(glyphs, object, first, width);
    if (place.empty())
        return {};
    char code[5];
    std::snprintf(code, sizeof code, "%04X", glyphs[first].code & 0xFFFF);
    return place + "3 Tr 0 Tz <" + code + "> Tj 0 Tr 100 Tz\n";
}

// A page's text objects (where each starts and ends) and their glyphs, as finishGlyphs reads them.
struct FinishText
{
    std::vector<std::pair<std::size_t, std::size_t>> objects;
    std::vector<FinishGlyph> glyphs;
    std::vector<FinishObject> drawn;
};

std::optional<FinishText> readFinishText(std::string_view content)
{
    FinishText text;
    text.objects = textObjects(content);
    if (!finishGlyphs(content, text.objects, text.glyphs, text.drawn))
        return std::nullopt;
    return text;
}

// The page's text objects marked with the letters each piece stands for, and the letters of
// each piece's glyphs gathered into `letters`. A piece's mark lies inside one text object or
// around whole ones. None when the page does not hold exactly the glyphs the pieces drew, or a
// mark would cross a text object's edge: a mark on the wrong glyphs would read worse than none.
std::optional<std::string> markedContent(std::string_view content, const FinishText &read, QPDFObjectHandle page,
                                         const std::vector<TextLayer::Piece> &pieces, FontLetters &letters,
                                         FinishGlyphWidths &widths)
{
    if (pieces.empty())
        return std::nullopt;
    const std::vector<std::pair<std::size_t, std::size_t>> &objects = read.objects;
    const std::vector<FinishGlyph> &glyphs = read.glyphs;
    const std::vector<FinishObject> &drawnObjects = read.drawn;
    std::size_t drawn = 0;
    for (const TextLayer::Piece &piece : pieces)
        drawn += piece.glyphs.size();
    if (drawn != glyphs.size())
        return std::nullopt;
    const auto startsObject = [&](std::size_t g) { return drawnObjects[glyphs[g].object].first == g; };
    const auto endsObject = [&](std::size_t g) {
        const FinishObject &object = drawnObjects[glyphs[g].object];
        return object.first + object.count == g + 1;
    };
    // What is written into the content: `text` at `at`, in place of the bytes up to `upTo`.
    // Edits at one place go in the order of their kind.
    enum class EditKind { mark, lead, place, spacing, spacingBack, markEnd };
    struct Edit
    {
        std::size_t at;
        EditKind kind;
        std::string text;
        std::size_t upTo;
        // A mark's letters, written as its span when the content is written anew.
        const QString *letters = nullptr;
    };
    std::vector<Edit> edits;
    edits.reserve(pieces.size() * 3);
    FinishFonts fonts(page.getKey("/Resources").getKey("/Font"));
    std::size_t next = 0;
    // The first glyph of the blanks just before, when the piece before was blanks.
    std::optional<std::size_t> blanks;
    for (const TextLayer::Piece &piece : pieces) {
        const std::size_t first = next;
        next += piece.glyphs.size();
        if (piece.text.isEmpty()) {
            blanks = first;
            continue;
        }
        // Poppler takes a piece to start where its first glyph starts, which for a piece drawn
        // from the right is inside the word; the blank before the word (on its right) starts
        // at the word's right edge, and inside the span it reads as nothing.
        const bool fromBlanks = piece.blanksOnRight && blanks;
        const std::size_t start = fromBlanks ? *blanks : first;
        blanks.reset();
        const std::size_t end = next - 1;
        const bool wholeStart = startsObject(start);
        const bool wholeEnd = endsObject(end);
        if (glyphs[start].object != glyphs[end].object && !(wholeStart && wholeEnd))
            return std::nullopt;
        const FinishGlyph &last = glyphs[end];
        const std::size_t from = wholeStart ? objects[glyphs[start].object].first : glyphs[start].place;
        const std::size_t to = wholeEnd ? objects[last.object].second : last.end;
        edits.push_back({from, EditKind::mark, {}, from, &piece.text});
        std::string lead;
        if (piece.rightToLeft && !fromBlanks)
            lead = wholeStart ? startAtRightEdge(content.substr(from, objects[glyphs[first].object].second - from),
                                                 drawnObjects[glyphs[first].object], glyphs[first].code, fonts, widths)
                              : startInsideAtRightEdge(glyphs, drawnObjects[glyphs[first].object], first, fonts, widths);
        const bool leads = !lead.empty();
        if (leads)
            edits.push_back({from, EditKind::lead, std::move(lead), from});
        // Blanks draw nothing to place exactly; a piece's first glyph is placed again.
        if (!startsObject(first)) {
            const FinishGlyph &glyph = glyphs[first];
            std::string place = finishPlaceFromStart(glyphs, drawnObjects[glyph.object], first);
            if (!place.empty())
                edits.push_back({glyph.place, EditKind::place, std::move(place), glyph.string});
        }
        std::string spacing = piece.rightToLeft && (piece.glyphs.size() > 1 || fromBlanks || leads)
                                  ? endAtLeftEdge(drawnObjects[last.object], last.code, fonts, widths)
                                  : std::string();
        if (!spacing.empty()) {
            edits.push_back({last.string, EditKind::spacing, std::move(spacing), last.string});
            // Set back where the text object ends, or just after the glyph inside one.
            const std::size_t back = wholeEnd ? to - 2 : last.end;
            edits.push_back({back, EditKind::spacingBack, wholeEnd ? "0 Tc\n" : " 0 Tc", back});
        }
        edits.push_back({to, EditKind::markEnd, "\nEMC", to});
    }
    collectLetters(fonts, glyphs, drawnObjects, pieces, letters);
    // Made in the order they apply; sorted only should a piece ever be drawn otherwise.
    const auto before = [](const Edit &a, const Edit &b) { return a.at != b.at ? a.at < b.at : a.kind < b.kind; };
    if (!std::is_sorted(edits.begin(), edits.end(), before))
        std::stable_sort(edits.begin(), edits.end(), before);
    std::string marked;
    marked.reserve(content.size() + content.size() / 2);
    std::size_t copied = 0;
    for (const Edit &edit : edits) {
        marked.append(content, copied, edit.at - copied);
        if (edit.letters)
            appendActualText(marked, *edit.letters);
        else
            marked += edit.text;
        copied = std::max(edit.at, edit.upTo);
    }
    marked.append(content, copied, std::string_view::npos);
    return marked;
}

// The page's one content stream; null when it has another form.
QPDFObjectHandle pageContent(QPDFObjectHandle page)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray() && contents.getArrayNItems() == 1)
        contents = contents.getArrayItem(0);
    return contents.isStream() ? contents : QPDFObjectHandle::newNull();
}

void replaceContent(QPDFObjectHandle contents, std::string_view content)
{
    contents.replaceStreamData(finishPack(content), QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::newNull());
}

void markText(QPDFObjectHandle page, const std::vector<TextLayer::Piece> &pieces, FontLetters &letters,
              FinishGlyphWidths &widths)
{
    QPDFObjectHandle contents = pageContent(page);
    if (contents.isNull() || pieces.empty())
        return;
    const std::shared_ptr<Buffer> data = contents.getStreamData(qpdf_dl_generalized);
    // Read in place: the content is only read, and written anew.
    const std::string_view content(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    const std::optional<FinishText> read = readFinishText(content);
    if (!read)
        return;
    if (const std::optional<std::string> marked = markedContent(content, *read, page, pieces, letters, widths))
        replaceContent(contents, *marked);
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
    map.replaceStreamData(finishPack(writeToUnicode(entries)), QPDFObjectHandle::newName("/FlateDecode"),
                          QPDFObjectHandle::newNull());
}

// The finished document written straight into the bytes handed back.
class FinishToBytes : public Pipeline
{
public:
    explicit FinishToBytes(QByteArray &out) : Pipeline("document", nullptr), m_out(out) {}
    void write(unsigned char const *data, size_t length) override
    {
        m_out.append(reinterpret_cast<const char *>(data), qsizetype(length));
    }
    void finish() override {}

private:
    QByteArray &m_out;
};

} // namespace

namespace {

// The writer's fonts and codes for the text written past it, read off the page the writer was
// given their glyphs on (after the part's last), which is then dropped.
struct DirectFonts
{
    // By the direct text's font index.
    std::vector<QPDFObjectHandle> fonts;
    // The writer's code for each of the direct text's, less one.
    std::vector<std::vector<unsigned>> codes;
    // Some code differs: the writer numbered glyphs it drew itself first.
    bool renumbered = false;
};

DirectFonts readDirectFonts(QPDF &pdf, const DirectText &direct, std::size_t pageCount)
{
    DirectFonts read;
    if (direct.fonts().empty())
        return read;
    QPDFPageDocumentHelper document(pdf);
    std::vector<QPDFPageObjectHelper> pages = document.getAllPages();
    if (pages.size() != pageCount + 1)
        throw std::runtime_error("the page of the part's fonts is missing");
    QPDFObjectHandle page = pages.back().getObjectHandle();
    QPDFObjectHandle contents = pageContent(page);
    if (contents.isNull())
        throw std::runtime_error("the page of the part's fonts has no content");
    const std::shared_ptr<Buffer> data = contents.getStreamData(qpdf_dl_generalized);
    const std::string_view content(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    const std::vector<std::pair<std::size_t, std::size_t>> objects = textObjects(content);
    std::vector<FinishGlyph> glyphs;
    std::vector<FinishObject> drawn;
    if (!finishGlyphs(content, objects, glyphs, drawn) || drawn.size() != direct.fonts().size())
        throw std::runtime_error("the writer drew the part's fonts otherwise");
    QPDFObjectHandle fontMap = page.getKey("/Resources").getKey("/Font");
    for (std::size_t f = 0; f < drawn.size(); ++f) {
        QPDFObjectHandle font = fontMap.isDictionary() ? fontMap.getKey(drawn[f].font.font) : QPDFObjectHandle();
        if (!font.isIndirect() || drawn[f].count != direct.fonts()[f].glyphs.size())
            throw std::runtime_error("the writer drew the part's fonts otherwise");
        std::vector<unsigned> &codes = read.codes.emplace_back();
        for (std::size_t k = 0; k < drawn[f].count; ++k) {
            codes.push_back(glyphs[drawn[f].first + k].code);
            read.renumbered = read.renumbered || codes.back() != k + 1;
        }
        read.fonts.push_back(font);
    }
    document.removePage(pages.back());
    return read;
}

// The writer's code for the direct text's `code` in `font`; the code itself when it has none.
unsigned writersCode(const DirectFonts &fonts, std::size_t font, unsigned code)
{
    return font < fonts.codes.size() && code >= 1 && code <= fonts.codes[font].size() ? fonts.codes[font][code - 1] : code;
}

// The direct text's codes made the writer's.
void renumber(std::string &text, const DirectFonts &fonts)
{
    constexpr std::string_view name = DirectText::kFontPrefix;
    std::size_t font = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, name.size(), name) == 0) {
            std::from_chars(text.data() + at + name.size(), text.data() + text.size(), font);
        } else if (text[at] == '<' && at + 5 < text.size() && text[at + 5] == '>') {
            unsigned code = 0;
            std::from_chars(text.data() + at + 1, text.data() + at + 5, code, 16);
            if (const unsigned writers = writersCode(fonts, font, code); writers != code)
                writeGlyphCode(text.data() + at + 1, writers);
            at += 5;
        }
    }
}

// The page's text written past the writer as readFinishText would read it, from what was noted
// as it was written, its codes the writer's; none should the notes not fit the text.
std::optional<FinishText> notedText(std::string_view text, const DirectText::Layout &layout, const DirectFonts &fonts)
{
    if (!layout.noted)
        return std::nullopt;
    FinishText read;
    read.objects.reserve(layout.objects.size());
    read.drawn.reserve(layout.objects.size());
    read.glyphs.reserve(layout.glyphs.size());
    const auto at = [&text](std::size_t place, std::string_view expected) {
        return place + expected.size() <= text.size() && text.compare(place, expected.size(), expected) == 0;
    };
    for (std::size_t o = 0; o < layout.objects.size(); ++o) {
        const DirectText::Object &noted = layout.objects[o];
        if (!at(noted.begin, "BT") || noted.end < 2 || !at(noted.end - 2, "ET")
            || std::size_t(noted.first) + noted.count > layout.glyphs.size())
            return std::nullopt;
        read.objects.emplace_back(noted.begin, noted.end);
        FinishObject &object = read.drawn.emplace_back();
        object.font.font = DirectText::fontName(noted.font);
        object.font.size = noted.size;
        object.first = read.glyphs.size();
        object.count = noted.count;
        object.plainMatrix = noted.count > 0;
        double fromStartX = 0;
        double fromStartY = 0;
        for (std::size_t k = noted.first; k < std::size_t(noted.first) + noted.count; ++k) {
            const DirectText::Glyph &glyph = layout.glyphs[k];
            FinishGlyph &into = read.glyphs.emplace_back();
            into.object = o;
            into.place = glyph.place;
            into.string = std::size_t(glyph.place) + glyph.toCode;
            // "<code> Tj"
            into.end = into.string + 9;
            if (!at(into.string, "<") || !at(into.end - 2, "Tj"))
                return std::nullopt;
            into.code = fonts.renumbered ? writersCode(fonts, noted.font, glyph.code) : glyph.code;
            into.x = glyph.x / 64.0;
            into.y = glyph.y / 64.0;
            fromStartX += into.x;
            fromStartY += into.y;
            into.fromStartX = fromStartX;
            into.fromStartY = fromStartY;
        }
    }
    return read;
}

// The text written past the writer put after what the writer drew on the page, as a content
// stream of its own (the writer's stays as it wrote it), its fonts named in the page's
// resources, and marked as markText marks a page, unless some of the page's text went through
// the writer (its glyphs then stand before the others, out of the order the pieces were drawn
// in).
void addDirectText(QPDFObjectHandle page, std::size_t index, const DirectText &direct, const DirectFonts &fonts,
                   const std::vector<TextLayer::Piece> *pieces, FontLetters &letters, FinishGlyphWidths &widths)
{
    if (index >= direct.pages().size() || direct.pages()[index].empty()) {
        if (pieces)
            markText(page, *pieces, letters, widths);
        return;
    }
    QPDFObjectHandle resources = page.getKey("/Resources");
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Resources", resources);
    }
    QPDFObjectHandle fontMap = resources.getKey("/Font");
    if (!fontMap.isDictionary()) {
        fontMap = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fontMap);
    }
    for (std::size_t f = 0; f < fonts.fonts.size(); ++f)
        fontMap.replaceKey(DirectText::fontName(f), fonts.fonts[f]);
    std::string renumbered;
    if (fonts.renumbered) {
        renumbered = direct.pages()[index];
        renumber(renumbered, fonts);
    }
    const std::string_view text = fonts.renumbered ? renumbered : std::string_view(direct.pages()[index]);
    std::optional<std::string> marked;
    if (pieces && !pieces->empty() && !direct.mixed(index)) {
        std::optional<FinishText> read =
            index < direct.layouts().size() ? notedText(text, direct.layouts()[index], fonts) : std::nullopt;
        if (!read)
            read = readFinishText(text);
        if (read)
            marked = markedContent(text, *read, page, *pieces, letters, widths);
    }
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(page.getOwningQPDF());
    replaceContent(stream, marked ? std::string_view(*marked) : text);
    std::vector<QPDFObjectHandle> contents;
    if (QPDFObjectHandle written = page.getKey("/Contents"); written.isArray())
        contents = written.getArrayAsVector();
    else if (written.isStream())
        contents.push_back(written);
    contents.push_back(stream);
    page.replaceKey("/Contents", QPDFObjectHandle::newArray(contents));
}

// Each page's exact box, its marked text and its fonts' names and letter maps.
void finishPages(QPDF &pdf, const std::vector<QSizeF> &sizes, const TextLayer &text)
{
    const DirectText *direct = text.direct();
    const DirectFonts directFonts = direct ? readDirectFonts(pdf, *direct, sizes.size()) : DirectFonts{};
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
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                         number(0), number(top - height), number(width), number(top)}));
        const std::vector<TextLayer::Piece> *pieces = i < text.pages().size() ? &text.pages()[i] : nullptr;
        if (direct)
            addDirectText(page, i, *direct, directFonts, pieces, letters, widths);
        else if (pieces)
            markText(page, *pieces, letters, widths);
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

QByteArray writeFinished(QPDF &pdf, qsizetype written)
{
    QByteArray finished;
    // The marks add a few percent to the written document.
    finished.reserve(written + written / 4 + 4096);
    FinishToBytes into(finished);
    QPDFWriter out(pdf);
    out.setOutputPipeline(&into);
    // Streams go out as the writer made them; only the dictionaries above change.
    out.setStreamDataMode(qpdf_s_preserve);
    out.setDecodeLevel(qpdf_dl_none);
    out.setCompressStreams(false);
    out.write();
    return finished;
}

DataFormatError finishFailed(const std::exception &error)
{
    return DataFormatError(QStringLiteral("The PDF document could not be finished: %1").arg(QString::fromUtf8(error.what())));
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
            finishPages(pdf, sizes, text);
        }
        return writeFinished(pdf, written.size());
    } catch (const std::exception &error) {
        throw finishFailed(error);
    }
}

// The written bytes stay with the document read from them: it reads them in place.
struct FinishedPart
{
    QByteArray written;
    QPDF pdf;
    bool backToFront = false;
};

std::shared_ptr<FinishedPart> finishPart(const QByteArray &written, const std::vector<QSizeF> &sizes,
                                         const TextLayer &text, bool backToFront)
{
    try {
        auto part = std::make_shared<FinishedPart>();
        part->written = written;
        part->backToFront = backToFront;
        part->pdf.processMemoryFile("document", part->written.constData(), std::size_t(part->written.size()));
        finishPages(part->pdf, sizes, text);
        return part;
    } catch (const std::exception &error) {
        throw finishFailed(error);
    }
}

QByteArray joinParts(std::vector<std::shared_ptr<FinishedPart>> parts)
{
    try {
        std::erase(parts, nullptr);
        if (parts.empty())
            throw std::logic_error("no part holds a page");
        QPDF &joined = parts.front()->pdf;
        QPDFPageDocumentHelper pages(joined);
        if (parts.front()->backToFront) {
            std::vector<QPDFPageObjectHelper> own = pages.getAllPages();
            for (QPDFPageObjectHelper &page : own)
                pages.removePage(page);
            for (auto page = own.rbegin(); page != own.rend(); ++page)
                pages.addPage(*page, false);
        }
        qsizetype written = parts.front()->written.size();
        for (std::size_t i = 1; i < parts.size(); ++i) {
            // Each page comes with its own resources: the part's fonts come along once.
            std::vector<QPDFPageObjectHelper> added = QPDFPageDocumentHelper(parts[i]->pdf).getAllPages();
            if (parts[i]->backToFront)
                std::reverse(added.begin(), added.end());
            for (QPDFPageObjectHelper &page : added)
                pages.addPage(page, false);
            written += parts[i]->written.size();
        }
        return writeFinished(joined, written);
    } catch (const std::exception &error) {
        throw finishFailed(error);
    }
}

} // namespace Pdf
