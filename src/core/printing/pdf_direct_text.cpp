#include "core/printing/pdf_direct_text.h"

#include <QGlyphRun>
#include <QTransform>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Pdf {

namespace {

// A font file as the PDF writer tells its fonts apart: one embedded font for every face,
// whatever sizes it is drawn at. A raw font is one face at one size, so its names and its
// header table (which holds the file's checksum) stand for the face.
QByteArray faceKey(const QRawFont &font)
{
    QByteArray key = font.familyName().toUtf8();
    key += '\0';
    key += font.styleName().toUtf8();
    key += '\0';
    key += QByteArray::number(font.weight());
    key += '\0';
    key += QByteArray::number(int(font.style()));
    key += '\0';
    key += font.fontTable("head");
    return key;
}

// A glyph drawn where the place before it set: " Td <code> Tj".
void appendCode(std::string &out, unsigned code)
{
    char words[] = {' ', 'T', 'd', ' ', '<', '0', '0', '0', '0', '>', ' ', 'T', 'j', '\n'};
    writeGlyphCode(words + 5, code);
    out.append(words, sizeof words);
}

// A step between glyphs, in 64ths of a point, written exactly in as few digits as it takes
// ("5.390625", "-12", "0"): the writer pads to nine digits, which made its glyphs a fifth
// longer to write, read back and compress, for the same number.
void appendSteps(std::string &out, int sixtyFourths)
{
    char digits[24];
    char *at = digits;
    if (sixtyFourths < 0)
        *at++ = '-';
    const unsigned magnitude = sixtyFourths < 0 ? 0u - unsigned(sixtyFourths) : unsigned(sixtyFourths);
    at = std::to_chars(at, digits + sizeof digits, magnitude / 64).ptr;
    // A 64th is 15625 millionths.
    unsigned millionths = (magnitude % 64) * 15625;
    if (millionths != 0) {
        *at++ = '.';
        int places = 6;
        while (millionths % 10 == 0) {
            millionths /= 10;
            --places;
        }
        for (int i = places - 1; i >= 0; --i, millionths /= 10)
            at[i] = char('0' + millionths % 10);
        at += places;
    }
    out.append(digits, std::size_t(at - digits));
}

// Any other number: a whole one as such, the rest as the writer writes them.
void appendPlace(std::string &out, double value)
{
    const double sixtyFourths = value * 64;
    if (std::abs(value) < 1e6 && sixtyFourths == std::floor(sixtyFourths))
        appendSteps(out, int(sixtyFourths));
    else
        appendPdfNumber(out, value);
}

void appendColour(std::string &out, const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    for (const float part : {rgb.redF(), rgb.greenF(), rgb.blueF()}) {
        appendPlace(out, double(part));
        out += ' ';
    }
}

} // namespace

std::size_t DirectText::fontOf(const QRawFont &font)
{
    for (const auto &[seen, index] : m_seen)
        if (seen == font)
            return index;
    QByteArray key = faceKey(font);
    const auto index = std::size_t(std::find(m_faces.begin(), m_faces.end(), key) - m_faces.begin());
    if (index == m_fonts.size()) {
        m_fonts.push_back({font, {}});
        m_faces.push_back(std::move(key));
        m_codes.emplace_back();
    }
    m_seen.emplace_back(font, index);
    return index;
}

unsigned DirectText::codeOf(std::size_t font, quint32 glyph)
{
    std::vector<quint16> &codes = m_codes[font];
    if (glyph >= codes.size())
        codes.resize(std::size_t(glyph) + 1, 0);
    quint16 &code = codes[glyph];
    if (code == 0) {
        m_fonts[font].glyphs.push_back(glyph);
        code = quint16(m_fonts[font].glyphs.size());
    }
    return code;
}

bool DirectText::draw(const QTransform &transform, QPointF origin, const QColor &pen, const QGlyphRun &run)
{
    const QRawFont rawFont = run.rawFont();
    if (m_pages.empty() || !rawFont.isValid() || transform.type() >= QTransform::TxProject || pen.alpha() != 255) {
        if (!m_pages.empty())
            m_mixed.back() = true;
        return false;
    }
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qsizetype count = std::min(glyphs.size(), positions.size());
    if (count == 0)
        return true;
    // Codes past what two bytes hold cannot be written; no font has that many glyphs.
    const auto outOfFont = [](quint32 glyph) { return glyph > 0xFFFF; };
    if (std::any_of(glyphs.begin(), glyphs.begin() + count, outOfFont)) {
        m_mixed.back() = true;
        return false;
    }
    const std::size_t font = fontOf(rawFont);
    if (m_fonts[font].glyphs.size() + std::size_t(count) > 0xFFFE) {
        m_mixed.back() = true;
        return false;
    }
    std::string &out = m_pages.back();
    Layout &layout = m_layouts.back();
    out.reserve(out.size() + 96 + std::size_t(count) * 32);
    out += "q\n";
    if (!transform.isIdentity()) {
        for (const double part : {transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.dx(),
                                  transform.dy()}) {
            appendPlace(out, part);
            out += ' ';
        }
        out += "cm\n";
    }
    // A page's texts are mostly in a pen or two and a font or two: the last one's words are
    // kept.
    if (pen.rgb() != m_lastPen || m_penWords.empty()) {
        m_lastPen = pen.rgb();
        m_penWords = "/CSp cs ";
        appendColour(m_penWords, pen);
        m_penWords += "scn\n/GSa gs\nBT\n";
    }
    out += m_penWords;
    const std::size_t begin = out.size() - 3;
    if (font != m_lastFont || rawFont.pixelSize() != m_lastSize || m_fontWords.empty()) {
        m_lastFont = font;
        m_lastSize = rawFont.pixelSize();
        m_fontWords = fontName(font);
        m_fontWords += ' ';
        const std::size_t size = m_fontWords.size();
        appendPlace(m_fontWords, m_lastSize);
        m_writtenSize = QByteArray(m_fontWords.data() + size, qsizetype(m_fontWords.size() - size)).toDouble();
        m_fontWords += " Tf 1 0 0 -1 0 0 Tm\n";
    }
    out += m_fontWords;
    layout.objects.push_back({quint32(begin), 0, quint32(layout.glyphs.size()), quint32(count), quint32(font), m_writtenSize});
    // Places as the writer takes them: each glyph's place cut to 64ths of a point, each
    // written from the one before.
    int lastX = 0;
    int lastY = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF at = origin + positions[i];
        const int x = int(at.x() * 64);
        const int y = int(at.y() * 64);
        const std::size_t place = out.size();
        appendSteps(out, x - lastX);
        out += ' ';
        appendSteps(out, lastY - y);
        const unsigned code = codeOf(font, glyphs[i]);
        // " Td <": the code's string starts four on.
        layout.glyphs.push_back({quint32(place), quint16(out.size() + 4 - place), quint16(code), x - lastX, lastY - y});
        appendCode(out, code);
        lastX = x;
        lastY = y;
    }
    layout.objects.back().end = quint32(out.size() + 2);
    out += "ET\nQ\n";
    // Places past what the notes hold are read back from the text instead.
    if (out.size() > std::numeric_limits<quint32>::max() / 2)
        layout.noted = false;
    return true;
}

} // namespace Pdf
