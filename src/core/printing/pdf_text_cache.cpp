#include "core/printing/pdf_text_cache_p.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>

namespace Pdf {

namespace {

// The letters whose glyphs are kept for each font.
constexpr char16_t kKept = 0x3000;

} // namespace

quint32 letterGlyph(TextCache &cache, const QRawFont &font, QChar letter)
{
    auto known = std::find_if(cache.letterGlyphs.begin(), cache.letterGlyphs.end(),
                              [&font](const auto &entry) { return entry.first == font; });
    if (known == cache.letterGlyphs.end())
        known = cache.letterGlyphs.insert(cache.letterGlyphs.end(), {font, std::vector<quint32>(kKept, TextCache::kUnknown)});
    quint32 &glyph = known->second[letter.unicode()];
    if (glyph == TextCache::kUnknown) {
        const QList<quint32> one = font.glyphIndexesForString(QString(letter));
        glyph = one.size() == 1 ? one.front() : TextCache::kUnknown - 1;
    }
    return glyph;
}

bool drawnPlain(const QGlyphRun &run, QStringView said, TextCache &cache)
{
    const QList<quint32> &drawn = run.glyphIndexes();
    if (drawn.size() != said.size())
        return false;
    // Letters past these, and halves of a pair, are looked up with the text.
    const bool kept = std::all_of(said.begin(), said.end(), [](QChar c) { return c.unicode() < kKept && !c.isSurrogate(); });
    const QRawFont font = run.rawFont();
    if (!kept)
        return font.glyphIndexesForString(said.toString()) == drawn;
    for (qsizetype i = 0; i < said.size(); ++i)
        if (letterGlyph(cache, font, said[i]) != drawn.at(i))
            return false;
    return true;
}

TextLayer::GlyphLetters textLayerGlyphLetters(const QTextLine &line, const QString &text, int from, int to,
                                               const QList<QGlyphRun> &runs, TextCache &cache)
{
    const QString said = text.mid(from, to - from);
    // Most Latin words are drawn a plain glyph a letter; they need no shaping looked up.
    if (runs.size() == 1 && drawnPlain(runs.front(), said, cache))
        return TextLayer::GlyphLetters::oneEach(said);
    qsizetype glyphCount = 0;
    for (const QGlyphRun &run : runs)
        glyphCount += run.glyphIndexes().size();
    // Written in place, as a text's key is (see TextNode::cachedEntry).
    QString key(said.size() + 1 + qsizetype(runs.size()) * 4 + glyphCount * 6, Qt::Uninitialized);
    char16_t *into = reinterpret_cast<char16_t *>(key.data());
    into = std::copy(said.utf16(), said.utf16() + said.size(), into);
    *into++ = 0;
    const auto append = [&into](quint32 bits) {
        *into++ = char16_t(bits);
        *into++ = char16_t(bits >> 16);
    };
    // Places from the first glyph, as finely as the glyphs are told apart below.
    const QPointF origin = runs.isEmpty() || runs.front().positions().isEmpty() ? QPointF() : runs.front().positions().front();
    for (const QGlyphRun &run : runs) {
        const QRawFont font = run.rawFont();
        const auto known = std::find(cache.letterFonts.begin(), cache.letterFonts.end(), font);
        append(quint32(known - cache.letterFonts.begin()));
        if (known == cache.letterFonts.end())
            cache.letterFonts.push_back(font);
        const QList<quint32> &glyphs = run.glyphIndexes();
        const QList<QPointF> &positions = run.positions();
        append(quint32(glyphs.size()));
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            append(glyphs.at(i));
            append(quint32(qint32(std::llround((positions.at(i).x() - origin.x()) * 1024))));
            append(quint32(qint32(std::llround((positions.at(i).y() - origin.y()) * 1024))));
        }
    }
    if (const auto found = cache.letters.find(key); found != cache.letters.end())
        return found->second;
    std::vector<QString> letters(static_cast<std::size_t>(glyphCount));
    // A glyph is known by its place on the line: the same glyph drawn twice stands apart.
    struct GlyphAt
    {
        quint32 glyph;
        qint64 x;
        qint64 y;
        auto operator<=>(const GlyphAt &) const = default;
    };
    const auto at = [](quint32 glyph, QPointF position) {
        return GlyphAt{glyph, std::llround(position.x() * 1024), std::llround(position.y() * 1024)};
    };
    std::map<GlyphAt, std::size_t> order;
    std::size_t next = 0;
    for (const QGlyphRun &run : runs) {
        const QList<quint32> &glyphs = run.glyphIndexes();
        const QList<QPointF> &positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            order.emplace(at(glyphs.at(i), positions.at(i)), next++);
    }
    // Asked for one letter, the line gives that letter's glyphs together with those of the
    // letters before it in its cluster (a mark comes with the glyph of the letter it sits on).
    // A letter's own glyphs are therefore the ones no letter before it was given: a letter
    // drawn as several glyphs goes to the first of them alone, so no letter is read twice, and
    // a mark goes to its own glyph rather than to its letter's. Given to its letter's glyph, the
    // mark would read twice (its own glyph keeps the font's entry for it) and stand on every
    // other word that draws that letter's glyph. A letter with no glyph of its own shares one:
    // a ligature's later letters land on its glyph; a mark drawn as one glyph with the mark
    // after it (shadda and fatha) waits for that mark's glyph; a letter drawn as nothing (a
    // joiner) goes with the letter before it.
    std::vector<char> given(static_cast<std::size_t>(glyphCount), 0);
    const auto isMark = [&](int i) { return i < to && text.at(i).category() == QChar::Mark_NonSpacing; };
    std::optional<std::size_t> last;
    QString waiting;
    for (int i = from; i < to; ++i) {
        std::optional<std::size_t> own;
        std::optional<std::size_t> shared;
        for (const QGlyphRun &run : line.glyphRuns(i, 1)) {
            const QList<quint32> &glyphs = run.glyphIndexes();
            const QList<QPointF> &positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                const auto found = order.find(at(glyphs.at(g), positions.at(g)));
                if (found == order.end())
                    continue;
                std::optional<std::size_t> &kind = given[found->second] ? shared : own;
                kind = std::min(kind.value_or(found->second), found->second);
                given[found->second] = 1;
            }
        }
        if (!own && isMark(i) && isMark(i + 1)) {
            waiting += text.at(i);
            continue;
        }
        const std::optional<std::size_t> target = own ? own : shared ? shared : last;
        if (target)
            letters[*target] += waiting + text.at(i);
        waiting.clear();
        last = target;
    }
    TextLayer::GlyphLetters glyphLetters;
    for (const QString &glyph : letters)
        glyphLetters.push_back(glyph);
    cache.letters.emplace(std::move(key), glyphLetters);
    return glyphLetters;
}

} // namespace Pdf
