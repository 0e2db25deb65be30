#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRawFont>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QGlyphRun;
class QTransform;

namespace Pdf {

// Appends `value` as the PDF writer writes a number: a place (a whole number of 64ths of a
// point, below a thousand points) with nine significant digits, digit by digit; anything else
// by the general conversion with as many. A reader of the content (the finishing) reads the
// writer's places back exactly from either.
inline void appendPdfNumber(std::string &out, double value)
{
    const double magnitude = std::abs(value);
    // Written here digit by digit: the general conversion took as long as the rest of writing
    // or marking a glyph.
    const double sixtyFourths = magnitude * 64;
    if (magnitude < 1000 && value != 0 && sixtyFourths == std::floor(sixtyFourths)) {
        const auto count = static_cast<unsigned long long>(sixtyFourths);
        const int decimals = 9 - (magnitude < 10 ? 1 : magnitude < 100 ? 2 : 3);
        char digits[32];
        char *at = digits;
        if (value < 0)
            *at++ = '-';
        at = std::to_chars(at, digits + sizeof digits, count / 64).ptr;
        *at++ = '.';
        // A 64th is 15625 millionths.
        unsigned long long millionths = (count % 64) * 15625;
        for (int i = 5; i >= 0; --i, millionths /= 10)
            at[i] = char('0' + millionths % 10);
        at += 6;
        for (int i = 6; i < decimals; ++i)
            *at++ = '0';
        out.append(digits, std::size_t(at - digits));
        return;
    }
    const int whole = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, std::max(0, 9 - whole));
    out.append(digits, written.ptr);
}

// Writes `code` as the four hexadecimal digits a glyph's two-byte code takes, at `into`.
inline void writeGlyphCode(char *into, unsigned code)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i, code >>= 4)
        into[i] = digits[code & 0xF];
}

// The text a thread painting part of a long document writes into its pages' content itself,
// past the PDF writer: the writer compressed every glyph it was given only for the finishing
// to read it back, which made up a third of painting a long statement. Each text object is
// written as the writer writes its own (a glyph a "x y Td <code> Tj", places in 64ths of a
// point, the page's own colour space and graphics state), so the finishing reads and marks
// it alike; it goes into the page's content after what the writer drew there. The glyphs of
// each font take codes in the order they are first drawn here; once the part is painted the
// writer is given every font's glyphs in that order, on a page of their own that the
// finishing reads the writer's codes and fonts from and then drops.
class DirectText
{
public:
    struct Font
    {
        QRawFont font;
        // The font's glyphs by their code here, less one (code 0 is the font's missing glyph).
        std::vector<quint32> glyphs;
    };

    // Where a page's text objects and glyphs lie in its text, noted as they are written: the
    // finishing marks the text from these rather than reading it all back, which took half of
    // marking it.
    struct Glyph
    {
        quint32 place;  // where its "x y Td" starts
        quint16 toCode; // from there to its "<code>"
        quint16 code;
        // Its step from the glyph before (from the text object's start for the first), in
        // 64ths of a point, as its "x y Td" writes it.
        qint32 x;
        qint32 y;
    };
    struct Object
    {
        quint32 begin; // its "BT"
        quint32 end;   // just after its "ET"
        quint32 first; // its first glyph among the page's
        quint32 count;
        quint32 font;
        double size; // as its "Tf" reads
    };
    struct Layout
    {
        std::vector<Object> objects;
        std::vector<Glyph> glyphs;
        // False once the page's text outgrew what the places can hold: it is read instead.
        bool noted = true;
    };

    void startPage()
    {
        m_pages.emplace_back();
        m_layouts.emplace_back();
        m_mixed.push_back(false);
    }

    // Writes `run`, placed at `origin` under `transform`, in `pen`; false, with nothing written,
    // for what only the writer draws as asked (a pen that is not opaque, a perspective): the
    // caller draws it through the painter, and the page is noted as mixed.
    bool draw(const QTransform &transform, QPointF origin, const QColor &pen, const QGlyphRun &run);

    // The pages' text in the order they were started.
    const std::vector<std::string> &pages() const { return m_pages; }
    // Whether some text of the page went through the writer: its glyphs then come before the
    // ones written here, out of the order they were drawn in.
    bool mixed(std::size_t page) const { return page < m_mixed.size() && m_mixed[page]; }
    const std::vector<Font> &fonts() const { return m_fonts; }
    const std::vector<Layout> &layouts() const { return m_layouts; }

    // The resource name the page's text calls font `font` by: the prefix and the font's index.
    static constexpr std::string_view kFontPrefix = "/TvF";
    static std::string fontName(std::size_t font) { return std::string(kFontPrefix) + std::to_string(font); }

private:
    // The font's index, added the first time it is drawn.
    std::size_t fontOf(const QRawFont &font);
    unsigned codeOf(std::size_t font, quint32 glyph);

    std::vector<std::string> m_pages;
    std::vector<Layout> m_layouts;
    std::vector<bool> m_mixed;
    std::vector<Font> m_fonts;
    // Each font's face, as faceKey tells them apart.
    std::vector<QByteArray> m_faces;
    // Each font's codes by glyph; 0 for a glyph not drawn yet.
    std::vector<std::vector<quint16>> m_codes;
    // The raw fonts already looked up: a run's font is nearly always the one before's.
    std::vector<std::pair<QRawFont, std::size_t>> m_seen;
    // What the last run's pen and font were written as.
    QRgb m_lastPen = 0;
    std::string m_penWords;
    std::size_t m_lastFont = 0;
    double m_lastSize = 0;
    // The last font's size as its words read.
    double m_writtenSize = 0;
    std::string m_fontWords;
};

} // namespace Pdf
