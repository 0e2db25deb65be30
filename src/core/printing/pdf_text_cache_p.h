#pragma once

#include "core/printing/pdf_kit.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// What the layout kit keeps of the texts one document has shaped (pdf_text_cache.cpp), read by
// the context, the text node and the shaping of long tables ahead.
namespace Pdf {

// What one document has shaped so far. A long table shows the same dates and amounts over and
// over; each is laid out once, and its glyphs gathered once for each width it is drawn at.
class TextCache
{
public:
    // What a line of text draws: the pens and glyph runs in the order the painter gets them,
    // at places from the layout's origin, and the pieces the text layer hears.
    struct DrawnLine
    {
        struct Step
        {
            QColor pen;
            std::vector<QGlyphRun> runs;
        };
        std::vector<Step> steps;
        std::vector<TextLayer::Piece> pieces;
    };

    // A text laid out with nothing limiting its width: its natural width and, when it is one
    // line, that line's width and height and what it draws at each width it was drawn at.
    struct Shaped
    {
        std::unique_ptr<QTextLayout> layout;
        double natural = 0;
        std::optional<double> oneLineWidth;
        double oneLineHeight = 0;
        std::vector<std::pair<qint64, DrawnLine>> drawn;
        // The cells of this thread's share of a long table that read as this text and are
        // still to be painted here: the last one's glyphs are not kept (see drawnAt).
        std::size_t uses = 0;
    };

    std::unordered_map<QString, std::shared_ptr<Shaped>> shaped;
    // Under a context that paints pages measured elsewhere, each text's own shaping, found by
    // the probe or the sizes it was measured with: the node holds those until the document is
    // written, and they stand for every text that reads the same, so no key is made for every
    // cell painted. Texts this thread shaped ahead are entered as it shapes them. What an entry
    // is found by lives until the pages are painted (the nodes hold their probes, the layout
    // the sizes it took), so no text made meanwhile at a freed one's address finds another's
    // glyphs; it holds nothing of another thread's, whose fonts must be let go of there.
    std::unordered_map<const Shaped *, std::shared_ptr<Shaped>> again;

    // The fonts made so far, by the style's size, weight and spacing (the theme and device are
    // the context's own). A font made anew looks its glyph tables up again for every text.
    struct Font
    {
        double size;
        bool bold;
        double letterSpacing;
        QFont font;
    };
    std::vector<Font> fonts;

    // The letters each glyph of a word stands for, by the word, its fonts and its glyphs with
    // their places from the first: a word shaped the same way again is drawn from the same
    // clusters, and finding them asks the line once for every letter. `letterFonts` numbers
    // the fonts for the keys.
    std::unordered_map<QString, TextLayer::GlyphLetters> letters;
    std::vector<QRawFont> letterFonts;

    // What a text drawn for the last time on this thread draws, made anew for each.
    DrawnLine once;
    // What a text drawn from its digit shape's glyphs draws (see TextNode::withDigits), made
    // anew for each.
    DrawnLine digits;
    // Whether each style's font draws every digit alike (see digitsDrawnAlike), by the
    // style's size, weight and spacing.
    struct DigitFont
    {
        double size;
        bool bold;
        double letterSpacing;
        bool alike;
    };
    std::vector<DigitFont> digitFonts;

    // Each font's own glyph for each letter looked up so far, by the letter, kUnknown for the
    // rest (see letterGlyph).
    static constexpr quint32 kUnknown = 0xFFFFFFFF;
    std::vector<std::pair<QRawFont, std::vector<quint32>>> letterGlyphs;
};

// The font's own glyph for `letter` (below U+3000, the letters whose glyphs are kept, and not
// half of a pair), looked up once a font; TextCache::kUnknown - 1 for a letter not drawn as
// one glyph.
quint32 letterGlyph(TextCache &cache, const QRawFont &font, QChar letter);

// Whether `run` draws `said` a glyph a letter, each the font's own glyph for its letter, as
// most dates, amounts and Latin words are drawn. Asking the font for a text's glyphs took as
// long as laying out a number: the letters' glyphs are kept, looked up once a font.
bool drawnPlain(const QGlyphRun &run, QStringView said, TextCache &cache);

// The letters each glyph of `runs` stands for, in the runs' order; `runs` are what `line` drew
// for the letters of `text` from `from` to `to`. The document's glyph-to-letter map is built
// from these, since the writer's own map knows only the font's plain letter glyphs.
TextLayer::GlyphLetters textLayerGlyphLetters(const QTextLine &line, const QString &text, int from, int to,
                                               const QList<QGlyphRun> &runs, TextCache &cache);

} // namespace Pdf
