#include "core/printing/pdf_kit.h"

#include "core/printing/barcodes.h"
#include "core/printing/pdf_direct_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QPainter>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <numeric>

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

namespace {

using KitDrawnLine = TextCache::DrawnLine;

// Widths compared after measuring in floating point: a text measured at its natural width
// must still fit on one line when laid out at that width.
constexpr double kSlack = 0.01;
// The width a text is measured at when nothing limits it.
constexpr double kUnbounded = 1e6;

// Images are embedded at no more than this resolution at the size they are drawn: a
// 2,000-pixel logo drawn 48 points high would otherwise make every receipt heavy and slow.
constexpr double kImageDpi = 300;

// The same few pictures (the mark, the store's logo) are drawn at the same sizes on every
// document, and smooth scaling costs more than laying out a whole receipt: the last few results
// are kept. A picture's cache key changes whenever its pixels do.
class ScaledImages
{
public:
    QImage get(const QImage &source, QSize size)
    {
        const std::lock_guard lock(m_mutex);
        const auto hit = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
            return entry.key == source.cacheKey() && entry.size == size;
        });
        if (hit != m_entries.end())
            return hit->scaled;
        QImage scaled = source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (m_entries.size() == kKept)
            m_entries.erase(m_entries.begin());
        // The source is held too, so its key cannot be handed to another picture meanwhile.
        m_entries.push_back({source.cacheKey(), size, source, scaled});
        return scaled;
    }

private:
    static constexpr std::size_t kKept = 8;
    struct Entry
    {
        qint64 key;
        QSize size;
        QImage source;
        QImage scaled;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

QImage forSize(const QImage &source, double widthPt, double heightPt)
{
    const QSize most(std::max(1, int(std::ceil(widthPt / 72 * kImageDpi))), std::max(1, int(std::ceil(heightPt / 72 * kImageDpi))));
    if (source.width() <= most.width() && source.height() <= most.height())
        return source;
    static ScaledImages cache;
    return cache.get(source, most);
}

// A right-to-left letter, or a mark on Arabic letters; not the Arabic comma or digits, which
// a reader orders as it orders neutrals and numbers.
bool textLayerRightToLeft(QChar c)
{
    const QChar::Direction direction = c.direction();
    return direction == QChar::DirR || direction == QChar::DirAL
           || (direction == QChar::DirNSM && c.unicode() >= 0x0600 && c.unicode() <= 0x06FF);
}

bool textLayerBlank(QChar c) { return c.isSpace() || c == QChar::LineSeparator; }

// The pieces of `text` between `start` and `end` that are marked each on their own: runs of
// blanks; within a word, runs of right-to-left letters and runs of the rest. A reader puts a
// marked piece's letters in reverse only when all of them are right-to-left, so a piece
// never mixes the two. A run of the rest with neither a letter nor a digit (brackets, dots,
// dashes between Arabic words) is one piece a character, since the bidirectional order may
// reverse it.
std::vector<std::pair<int, int>> textLayerSegments(const QString &text, int start, int end)
{
    std::vector<std::pair<int, int>> segments;
    int i = start;
    while (i < end) {
        const QChar c = text.at(i);
        int j = i + 1;
        if (textLayerBlank(c)) {
            while (j < end && textLayerBlank(text.at(j)))
                ++j;
        } else if (textLayerRightToLeft(c)) {
            while (j < end && !textLayerBlank(text.at(j)) && textLayerRightToLeft(text.at(j)))
                ++j;
        } else {
            bool strong = c.isLetterOrNumber();
            while (j < end && !textLayerBlank(text.at(j)) && !textLayerRightToLeft(text.at(j))) {
                strong = strong || text.at(j).isLetterOrNumber();
                ++j;
            }
            if (!strong)
                j = i + 1;
        }
        // A surrogate pair stays whole.
        if (j < end && text.at(j - 1).isHighSurrogate())
            ++j;
        segments.emplace_back(i, j);
        i = j;
    }
    return segments;
}

// A number with its sign and nothing else ("-50", "-1,234.50"). Printed texts carry no
// direction marks, so in a right-to-left paragraph the sign would go to the number's right
// ("50-"); such a text is laid out left to right, as the number reads.
bool kitSignedNumber(const QString &text)
{
    // Most texts start with no sign and need no match, which a long table would pay for every cell.
    if (text.size() < 2 || (text.front() != u'-' && text.front() != u'+' && text.front() != QChar(0x2212)))
        return false;
    static const QRegularExpression number(QStringLiteral("^[-+\\x{2212}][0-9][0-9.,]*$"));
    return number.match(text).hasMatch();
}

// An amount, a quantity, a percentage, a date or a time in a table's cell ("-1,234.50", "14%",
// "2026-02-03", "18:05"): digits and number marks only. A customer reads two figures where one
// is broken across lines.
bool kitFigure(QStringView text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u",.-+:/%\u2212\u066A\u066B\u066C").contains(c))
            return false;
    }
    return digit;
}

// What may stand beside a digit in a text drawn from its digit shape (see
// TextNode::withDigits), besides other digits: the marks of numbers, dates and times, and a space.
constexpr QStringView kBesideDigits = u",.-:/ ";

bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// `text` with every digit a 0.
QString zeroDigits(QString text)
{
    for (QChar &c : text)
        if (asciiDigit(c))
            c = u'0';
    return text;
}

// `text` with every digit a 0, when it has a digit, every digit stands between digits,
// kBesideDigits and the text's ends, and no run of the rest with digits (see
// textLayerSegments) reads as another in the shape; none otherwise. A long statement's
// balances and descriptions ("فاتورة بيع رقم INV-1024") read differently on every line, but
// their shapes ("00,000.00", "فاتورة بيع رقم INV-0000") are a few. Where two runs of digits
// read alike in the shape ("08:00 - 16:00"), what each stands for could not be told from the
// shape's line: such a text is laid out itself, and drawn again from that wherever it repeats.
QString digitShape(const QString &text)
{
    const auto beside = [&](qsizetype i) {
        return i < 0 || i >= text.size() || asciiDigit(text.at(i)) || kBesideDigits.contains(text.at(i));
    };
    bool digit = false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (asciiDigit(text.at(i))) {
            if (!beside(i - 1) || !beside(i + 1))
                return {};
            digit = true;
        }
    if (!digit)
        return {};
    QString shape = zeroDigits(text);
    QVarLengthArray<QStringView, 4> runs;
    for (qsizetype i = 0; i < shape.size();) {
        qsizetype j = i;
        while (j < shape.size() && !textLayerBlank(shape.at(j)) && !textLayerRightToLeft(shape.at(j)))
            ++j;
        if (j == i) {
            ++i;
            continue;
        }
        const QStringView run = QStringView(shape).mid(i, j - i);
        if (run.contains(u'0')) {
            if (std::find(runs.begin(), runs.end(), run) != runs.end())
                return {};
            runs.append(run);
        }
        i = j;
    }
    return shape;
}

// Whether `font` draws every digit as its own glyph with one and the same advance beside
// whatever may stand beside a digit in a digit shape, so that a text's glyphs are its shape's
// with the digits' glyphs put in. Told by laying out every pair of digits and kBesideDigits, and
// the same with every digit a 0, as the text nodes lay a text out: the places must match to
// the bit, and every glyph be the font's own for its letter. Kept for the process: a font
// answers the same on every thread and in every document.
bool digitsDrawnAlike(const QFont &font, QPaintDevice *device)
{
    static std::mutex mutex;
    static std::unordered_map<QString, bool> known;
    const QString key = font.toString() + u'|' + font.families().join(u',') + u'|'
                        + QString::number(device ? device->logicalDpiX() : 0) + u'|'
                        + QString::number(device ? device->logicalDpiY() : 0);
    {
        const std::lock_guard lock(mutex);
        if (const auto found = known.find(key); found != known.end())
            return found->second;
    }
    const QString letters = QStringLiteral("0123456789") + kBesideDigits.toString();
    QString pairs;
    for (const QChar a : letters)
        for (const QChar b : letters)
            pairs += QString(a) + b;
    const auto laidOut = [&](const QString &text) -> std::optional<QGlyphRun> {
        QTextLayout layout(text, font, device);
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid())
            return std::nullopt;
        line.setLineWidth(1e6);
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() != 1 || runs.front().glyphIndexes().size() != text.size())
            return std::nullopt;
        const QRawFont raw = runs.front().rawFont();
        if (raw.glyphIndexesForString(text) != runs.front().glyphIndexes())
            return std::nullopt;
        return runs.front();
    };
    const std::optional<QGlyphRun> drawn = laidOut(pairs);
    const std::optional<QGlyphRun> zeros = laidOut(zeroDigits(pairs));
    // To the bit: QPointF and QRectF compare within a tolerance.
    const auto samePlaces = [](const QGlyphRun &a, const QGlyphRun &b) {
        const QList<QPointF> &first = a.positions();
        const QList<QPointF> &second = b.positions();
        const QRectF one = a.boundingRect();
        const QRectF other = b.boundingRect();
        return first.size() == second.size()
               && std::equal(first.begin(), first.end(), second.begin(),
                             [](QPointF p, QPointF q) { return p.x() == q.x() && p.y() == q.y(); })
               && one.x() == other.x() && one.y() == other.y() && one.width() == other.width()
               && one.height() == other.height();
    };
    const bool alike = drawn && zeros && samePlaces(*drawn, *zeros);
    const std::lock_guard lock(mutex);
    known.emplace(key, alike);
    return alike;
}

// The letters whose glyphs are kept for each font.
constexpr char16_t kKept = 0x3000;

// The font's own glyph for `letter` (below kKept, not half of a pair), looked up once a font;
// kUnknown - 1 for a letter not drawn as one glyph.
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

// Whether `run` draws `said` a glyph a letter, each the font's own glyph for its letter, as
// most dates, amounts and Latin words are drawn. Asking the font for a text's glyphs took as
// long as laying out a number: the letters' glyphs are kept, looked up once a font.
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

// The letters each glyph of `runs` stands for, in the runs' order; `runs` are what `line` drew
// for the letters of `text` from `from` to `to`. The document's glyph-to-letter map is built
// from these, since the writer's own map knows only the font's plain letter glyphs.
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

// The glyph runs of the right-to-left words `segments[first]`, `segments[first + 2]`… up to
// `segments[last]` and of the spaces between them (the segments in between, of spaces alone),
// each as the line gives them asked for that segment alone, cut from what the line drew for
// all of them, `runs`. Asking the line once a segment took most of recording an Arabic line.
// Cut only where the glyphs read as those words and spaces and nothing else: one
// right-to-left run, each space a space glyph where it stands and no space glyph in a word
// (a joiner can be drawn as one). None otherwise.
std::optional<std::vector<QList<QGlyphRun>>> cutRightToLeftWords(const QList<QGlyphRun> &runs,
                                                                const std::vector<std::pair<int, int>> &segments,
                                                                std::size_t first, std::size_t last, TextCache &cache)
{
    if (runs.size() != 1 || !runs.front().flags().testFlag(QGlyphRun::RightToLeft))
        return std::nullopt;
    const QGlyphRun &run = runs.front();
    const quint32 space = letterGlyph(cache, run.rawFont(), QLatin1Char(' '));
    const QList<quint32> &glyphs = run.glyphIndexes();
    const QList<QPointF> &positions = run.positions();
    if (space == 0 || space == TextCache::kUnknown - 1 || glyphs.size() != positions.size())
        return std::nullopt;
    // The glyphs are in the order of the letters, from the right: each space stands left of
    // the word before it (were they ever in the order drawn, from the left, words of the same
    // length would take each other's glyphs).
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    qsizetype next = 0;
    for (std::size_t k = first; k <= last; ++k) {
        const bool spaces = (k - first) % 2 == 1;
        const qsizetype from = next;
        if (spaces) {
            next += segments[k].second - segments[k].first;
            if (next > glyphs.size() || positions.at(from).x() >= positions.at(ranges.back().first).x())
                return std::nullopt;
            for (qsizetype g = from; g < next; ++g)
                if (glyphs.at(g) != space)
                    return std::nullopt;
        } else {
            while (next < glyphs.size() && glyphs.at(next) != space)
                ++next;
            if (next == from)
                return std::nullopt;
        }
        ranges.emplace_back(from, next);
    }
    if (next != glyphs.size())
        return std::nullopt;
    // Each cut spans from its last glyph's place to where the glyphs on its right begin, as
    // the line bounds a run asked of it.
    const QRectF bounds = run.boundingRect();
    std::vector<QList<QGlyphRun>> cut;
    cut.reserve(ranges.size());
    for (const auto &[from, to] : ranges) {
        QGlyphRun piece = run;
        piece.setGlyphIndexes(glyphs.mid(from, to - from));
        piece.setPositions(positions.mid(from, to - from));
        const double left = to == glyphs.size() ? bounds.left() : positions.at(to - 1).x();
        const double right = from == 0 ? bounds.right() : positions.at(from - 1).x();
        piece.setBoundingRect(QRectF(left, bounds.top(), right - left, bounds.height()));
        cut.push_back({std::move(piece)});
    }
    return cut;
}

class TextNode final : public Node
{
public:
    TextNode(std::vector<Span> spans, const TextOptions &options) : m_options(options)
    {
        m_base = spans.empty() ? TextStyle{} : spans.front().style;
        for (Span &span : spans) {
            m_spans.push_back({int(m_text.size()), int(span.text.size()), span.style});
            m_text += span.text;
        }
        if (m_spans.empty())
            m_spans.push_back({0, 0, m_base});
        finishText();
    }

    // A text of one style, as a long table's every cell is: made with nothing to let go of
    // but the node itself.
    TextNode(const QString &text, const TextStyle &style, const TextOptions &options)
        : m_text(text), m_base(style), m_options(options)
    {
        m_spans.push_back({0, int(m_text.size()), style});
        finishText();
    }

    double height(const Context &context, double width) override
    {
        if (context.paintsOnly())
            return measuredAt(width) ? m_height : layOutHere(context, width).height;
        layout(context, width);
        return m_height;
    }

    double naturalWidth(const Context &context) override
    {
        if (context.paintsOnly())
            return m_options.shrinkToFit ? naturalHere(context) : cached(context).natural;
        if (!m_options.shrinkToFit)
            return shaped(context).natural;
        if (m_natural < 0)
            m_natural = probe(context, 1).natural;
        return m_natural;
    }

    double leastWidth(const Context &context) override
    {
        if (m_options.shrinkToFit)
            return 0;
        if (m_options.figure || m_options.oneLine)
            return naturalWidth(context);
        if (context.paintsOnly())
            return widestWord(context);
        if (m_least < 0)
            m_least = widestWord(context);
        return m_least;
    }

    // Shapes the text into `context`'s cache as measuring it would, reading nothing that a
    // layout under way on another thread changes; none for a text that shrinks to fit.
    std::shared_ptr<TextCache::Shaped> shapeAhead(const Context &context) const
    {
        return m_options.shrinkToFit ? nullptr : cachedEntry(context);
    }

    // Sizes measured on another thread (shapeShare): taken unless this thread measured first.
    void takeSizes(const std::shared_ptr<TextCache::Shaped> &sizes)
    {
        if (!m_shaped)
            m_shaped = sizes;
    }

    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        if (context.paintsOnly()) {
            paintHere(context, painter, area);
            return;
        }
        layout(context, area.width());
        if (!m_layout) {
            // One line drawn from the layout it was measured with, its glyphs gathered once for
            // every text that reads the same at the same width.
            drawLine(context, painter, drawnAt(context, *m_shaped, std::max(0.0, area.width())), area.topLeft());
            return;
        }
        drawLines(context, painter, *m_layout, area.topLeft());
    }

private:
    struct Piece
    {
        int start;
        int length;
        TextStyle style;
    };

    // A layout at some width: none when the text fits on one line and is drawn from its probe.
    struct Laid
    {
        std::unique_ptr<QTextLayout> layout;
        double height = 0;
        double scale = 1;
    };

    void finishText()
    {
        // Line breaks inside a text (a serial number under a product name) start a new line.
        m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        m_signedNumber = kitSignedNumber(m_text);
        m_shape = digitShape(m_text);
    }

    // Whether the text is laid out as its digit shape and drawn from the shape's glyphs (see
    // withDigits): a text of one style with digits, in a font that draws its digits alike.
    bool fromShape(const Context &context) const
    {
        if (m_shape.isNull() || m_spans.size() != 1 || m_options.shrinkToFit)
            return false;
        TextCache &cache = context.textCache();
        for (const TextCache::DigitFont &font : cache.digitFonts)
            if (font.size == m_base.size && font.bold == m_base.bold && font.letterSpacing == m_base.letterSpacing)
                return font.alike;
        const bool alike = digitsDrawnAlike(context.font(m_base), context.device());
        // A document has a few styles; the font's answer is kept for the process anyway.
        constexpr std::size_t kKeptFonts = 32;
        if (cache.digitFonts.size() < kKeptFonts)
            cache.digitFonts.push_back({m_base.size, m_base.bold, m_base.letterSpacing, alike});
        return alike;
    }

    // What the text is laid out as: itself, or its digit shape.
    const QString &laidText(const Context &context) const { return fromShape(context) ? m_shape : m_text; }

    bool measuredAt(double width) const { return m_laidOut && m_width == width; }

    // Paints pages another context measured: the node's own layout and probe belong to that
    // context's thread, so the text is laid out again here, as it was measured, and nothing of
    // the node changes (other threads may be painting it too: a table's head on every page).
    void paintHere(const Context &context, QPainter &painter, const QRectF &area) const
    {
        const double width = area.width();
        Laid laid;
        if (measuredAt(width)) {
            if (m_layout) {
                laid.scale = m_scale;
                lineUp(context, width, laid);
            }
        } else {
            laid = layOutHere(context, width);
        }
        if (!laid.layout) {
            drawLine(context, painter, drawnAt(context, cached(context), std::max(0.0, width)), area.topLeft());
            return;
        }
        drawLines(context, painter, *laid.layout, area.topLeft());
    }

    void drawLines(const Context &context, QPainter &painter, const QTextLayout &layout, QPointF origin) const
    {
        for (int i = 0; i < layout.lineCount(); ++i) {
            KitDrawnLine drawn;
            recordLine(context, layout.lineAt(i), drawn);
            drawLine(context, painter, drawn, origin);
        }
    }

    double naturalHere(const Context &context) const { return m_natural >= 0 ? m_natural : probe(context, 1).natural; }

    Laid layOutHere(const Context &context, double width) const
    {
        return m_options.shrinkToFit ? layOut(context, width, nullptr, naturalHere(context))
                                     : layOut(context, width, &cached(context), 0);
    }

    // What one piece of a line draws (its glyph runs and their pens, in drawing order) and what
    // the text layer hears of it.
    struct LinePiece
    {
        std::vector<std::pair<QColor, QGlyphRun>> runs;
        TextLayer::Piece piece;
    };

    // The line's glyphs as the layout placed them, gathered piece by piece so the text layer
    // knows which letters each piece's glyphs stand for. A piece is one style's part of a
    // word, of a run of blanks, or of a script within a word (see textLayerSegments).
    void recordLine(const Context &context, const QTextLine &line, KitDrawnLine &out) const
    {
        if (m_spans.size() == 1 && recordPlainLine(context, line, out))
            return;
        const bool layered = context.textLayer() != nullptr;
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        std::vector<LinePiece> pieces;
        // Where the blanks drawn just before the piece start, from the left.
        std::optional<double> blanksLeft;
        // The last piece, held back while the next one may join it.
        struct WaitingPiece
        {
            LinePiece drawn;
            double left; // where its glyphs start, from the left
            bool mark;   // a lone mark a right-to-left word after it may take in
        };
        std::optional<WaitingPiece> waiting;
        const std::vector<std::pair<int, int>> segments = textLayerSegments(m_text, lineStart, lineEnd);
        const std::vector<std::optional<QList<QGlyphRun>>> cut = cutWords(context, line, segments);
        for (std::size_t s = 0; s < segments.size(); ++s) {
            const auto &[start, end] = segments[s];
            const bool blank = textLayerBlank(m_text.at(start));
            LinePiece drawn;
            TextLayer::GlyphLetters glyphs;
            std::optional<double> firstX;
            double leftX = std::numeric_limits<double>::max();
            for (const Piece &span : m_spans) {
                const int from = std::max(start, span.start);
                const int to = std::min(end, span.start + span.length);
                if (from >= to)
                    continue;
                const QList<QGlyphRun> runs = cut[s] ? *cut[s] : line.glyphRuns(from, to - from);
                TextLayer::GlyphLetters letters;
                if (layered)
                    letters = textLayerGlyphLetters(line, m_text, from, to, runs, context.textCache());
                // A right-to-left run's glyphs stay in reading order, from the right: a reader
                // that takes the glyphs in the order they are drawn reads the letters as typed.
                std::size_t letter = 0;
                for (const QGlyphRun &run : runs) {
                    const std::size_t runLetters = letter;
                    const std::size_t count = letters.empty() ? 0 : std::size_t(run.glyphIndexes().size());
                    letter += count;
                    if (run.glyphIndexes().isEmpty())
                        continue;
                    drawn.runs.emplace_back(span.style.color, run);
                    // Most pieces are one run: its letters are taken whole.
                    if (glyphs.empty() && runLetters == 0 && count == letters.size())
                        glyphs = std::move(letters);
                    else
                        glyphs.append(letters, runLetters, count);
                    firstX = firstX.value_or(run.positions().front().x());
                    for (const QPointF &at : run.positions())
                        leftX = std::min(leftX, at.x());
                }
            }
            if (!layered) {
                pieces.push_back(std::move(drawn));
                continue;
            }
            QString said = blank ? QString() : m_text.mid(start, end - start);
            const bool rightToLeft = !said.isEmpty() && textLayerRightToLeft(said.front());
            const bool isMark = !blank && !rightToLeft && said.size() == 1 && !said.front().isLetterOrNumber()
                                && glyphs.size() == 1;
            const bool blanksOnRight = blanksLeft && firstX && *blanksLeft >= *firstX;
            const bool drew = !drawn.runs.empty();
            drawn.piece = TextLayer::Piece{said, std::move(glyphs), rightToLeft, blanksOnRight};
            // A lone mark (a bracket, a dot) beside a right-to-left word joins the word's
            // piece: on its own, the word's glyph next to it would be left outside both, and
            // Poppler would read a space there. On the word's left it ends the word's piece,
            // on its right it starts the next word's.
            if (waiting && isMark && waiting->drawn.piece.rightToLeft && firstX && *firstX <= waiting->left) {
                TextLayer::Piece &into = waiting->drawn.piece;
                into.text += drawn.piece.text;
                into.glyphs.append(drawn.piece.glyphs);
                waiting->drawn.runs.insert(waiting->drawn.runs.end(), drawn.runs.begin(), drawn.runs.end());
                waiting->left = leftX;
                waiting->mark = false;
            } else if (waiting && waiting->mark && rightToLeft && firstX && waiting->left >= *firstX) {
                const LinePiece &mark = waiting->drawn;
                drawn.piece.text = mark.piece.text + drawn.piece.text;
                drawn.piece.glyphs.prepend(mark.piece.glyphs);
                drawn.piece.blanksOnRight = mark.piece.blanksOnRight;
                drawn.runs.insert(drawn.runs.begin(), mark.runs.begin(), mark.runs.end());
                waiting = WaitingPiece{std::move(drawn), leftX, false};
            } else {
                if (waiting)
                    addTextPiece(pieces, std::move(waiting->drawn));
                waiting = WaitingPiece{std::move(drawn), leftX, isMark};
            }
            blanksLeft.reset();
            if (blank && drew)
                blanksLeft = leftX;
        }
        if (waiting)
            addTextPiece(pieces, std::move(waiting->drawn));
        joinRuns(pieces, layered, out);
    }

    // The runs of the segments that right-to-left words with single spaces between them
    // drew, asked of the line once for each such stretch of a text of one style (see
    // cutRightToLeftWords); none for the other segments, whose runs the line is asked for.
    std::vector<std::optional<QList<QGlyphRun>>> cutWords(const Context &context, const QTextLine &line,
                                                          const std::vector<std::pair<int, int>> &segments) const
    {
        std::vector<std::optional<QList<QGlyphRun>>> cut(segments.size());
        if (m_spans.size() != 1)
            return cut;
        const auto word = [&](std::size_t k) { return textLayerRightToLeft(m_text.at(segments[k].first)); };
        const auto spaces = [&](std::size_t k) {
            for (int i = segments[k].first; i < segments[k].second; ++i)
                if (m_text.at(i) != u' ')
                    return false;
            return true;
        };
        for (std::size_t k = 0; k < segments.size();) {
            std::size_t last = k;
            if (word(k))
                while (last + 2 < segments.size() && spaces(last + 1) && word(last + 2))
                    last += 2;
            if (last == k) {
                ++k;
                continue;
            }
            const int from = segments[k].first;
            const auto runs = cutRightToLeftWords(line.glyphRuns(from, segments[last].second - from), segments, k, last,
                                                  context.textCache());
            if (runs)
                for (std::size_t i = k; i <= last; ++i)
                    cut[i] = std::move((*runs)[i - k]);
            k = last + 1;
        }
        return cut;
    }

    // Most lines of a long table are one style drawn left to right as one run of glyphs, a
    // glyph a letter (a date, an amount, a Latin description): the line's glyphs are asked for
    // once and the pieces are cut from them, which asking the line for each piece's glyphs
    // took as long as the rest of recording it. The line is drawn as recordLine would draw it
    // (its pieces' runs joined back into the one run) and the text layer hears the same
    // pieces. False, with nothing recorded, for any other line.
    bool recordPlainLine(const Context &context, const QTextLine &line, KitDrawnLine &out) const
    {
        const int lineStart = line.textStart();
        const int length = line.textLength();
        if (length <= 0)
            return false;
        // A right-to-left letter is drawn in a right-to-left run: the line is not asked.
        for (int i = lineStart; i < lineStart + length; ++i)
            if (textLayerRightToLeft(m_text.at(i)))
                return false;
        const QList<QGlyphRun> runs = line.glyphRuns(lineStart, length);
        if (runs.size() != 1 || runs.front().flags().testFlag(QGlyphRun::RightToLeft))
            return false;
        const QGlyphRun &run = runs.front();
        const QString said = m_text.mid(lineStart, length);
        if (!drawnPlain(run, said, context.textCache()))
            return false;
        std::vector<TextLayer::Piece> pieces;
        if (context.textLayer()) {
            for (const auto &[start, end] : textLayerSegments(m_text, lineStart, lineStart + length)) {
                const QString letters = m_text.mid(start, end - start);
                if (textLayerRightToLeft(letters.front()))
                    return false;
                pieces.push_back({textLayerBlank(letters.front()) ? QString() : letters,
                                  TextLayer::GlyphLetters::oneEach(letters)});
            }
        }
        out.steps.push_back({m_spans.front().style.color, {run}});
        out.pieces = std::move(pieces);
        return true;
    }

    // Poppler (pdftotext and the Linux viewers) lays the letters of a right-to-left
    // replacement out from the left in reverse, as it does a ligature's: given from the left,
    // they read back in the order they were typed.
    static void addTextPiece(std::vector<LinePiece> &pieces, LinePiece drawn)
    {
        TextLayer::Piece &piece = drawn.piece;
        if (piece.rightToLeft)
            std::reverse(piece.text.begin(), piece.text.end());
        else
            piece.blanksOnRight = false;
        if (!drawn.runs.empty())
            pieces.push_back(std::move(drawn));
    }

    // The PDF writer makes a text object of every glyph run, and a long table is mostly its
    // text objects' own framing: the runs of one pen and one font that follow one another are
    // drawn as one. The glyphs keep their places, so the page looks as it did run by run. A
    // marked piece (with the blanks on its right that its mark takes in) whose glyphs cannot
    // be one run stands on whole runs of its own, so the finished document's mark around it
    // never crosses a text object's edge.
    static void joinRuns(std::vector<LinePiece> &pieces, bool layered, KitDrawnLine &out)
    {
        std::vector<char> startsRun(pieces.size() + 1, 0);
        if (layered)
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (pieces[i].piece.text.isEmpty())
                    continue;
                const std::size_t first
                    = pieces[i].piece.blanksOnRight && i > 0 && pieces[i - 1].piece.text.isEmpty() ? i - 1 : i;
                const auto &[pen, run] = pieces[first].runs.front();
                bool oneRun = true;
                for (std::size_t k = first; k <= i; ++k)
                    oneRun = oneRun && pieces[k].runs.size() == 1 && pieces[k].runs.front().first == pen
                             && pieces[k].runs.front().second.rawFont() == run.rawFont();
                if (!oneRun)
                    startsRun[first] = startsRun[i + 1] = 1;
            }
        struct Joined
        {
            QColor pen;
            QGlyphRun run;
            QList<quint32> glyphs;
            QList<QPointF> positions;
            QRectF bounds;
            bool joined = false;
        };
        std::vector<Joined> joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            for (std::size_t k = 0; k < pieces[i].runs.size(); ++k) {
                const auto &[pen, run] = pieces[i].runs[k];
                // The runs of one piece stay apart: each is placed from its own first glyph,
                // as the finished document places a piece's first glyph (see finishDocument).
                const bool starts = layered && (k > 0 || startsRun[i]);
                if (!joined.empty() && !starts && joined.back().pen == pen
                    && joined.back().run.rawFont() == run.rawFont()) {
                    Joined &last = joined.back();
                    last.glyphs += run.glyphIndexes();
                    last.positions += run.positions();
                    last.bounds = last.bounds.united(run.boundingRect());
                    last.joined = true;
                    continue;
                }
                joined.push_back({pen, run, run.glyphIndexes(), run.positions(), run.boundingRect()});
            }
            if (layered)
                out.pieces.push_back(std::move(pieces[i].piece));
        }
        for (Joined &one : joined) {
            if (one.joined) {
                one.run.setGlyphIndexes(one.glyphs);
                one.run.setPositions(one.positions);
                one.run.setBoundingRect(one.bounds);
            }
            if (out.steps.empty() || out.steps.back().pen != one.pen)
                out.steps.push_back({one.pen, {}});
            out.steps.back().runs.push_back(std::move(one.run));
        }
    }

    // What the text draws on one line at `width`, from `shaped` (its probe, or its shape's).
    const KitDrawnLine &drawnAt(const Context &context, TextCache::Shaped &shaped, double width) const
    {
        const bool asShape = fromShape(context);
        const KitDrawnLine &drawn = laidDrawnAt(context, shaped, width, asShape);
        return asShape ? withDigits(context, drawn, width) : drawn;
    }

    // What the text, or its digit shape `asShape`, draws on one line at `width`, from `shaped`,
    // the probe of what it is laid out as.
    const KitDrawnLine &laidDrawnAt(const Context &context, TextCache::Shaped &shaped, double width, bool asShape) const
    {
        // Widths the layout keeps as the same number (it counts in 64ths) place the same glyphs.
        const qint64 fixed = qint64(width * 64);
        // Most texts of a long table are painted by one cell: the glyphs the last cell of the
        // thread's share draws are let go of as soon as they are drawn, while still in the
        // cache, rather than all at once, long cold, once the part is written.
        const bool last = context.paintsOnly() && shaped.uses == 1;
        if (context.paintsOnly() && shaped.uses > 0)
            --shaped.uses;
        for (const auto &[at, drawn] : shaped.drawn)
            if (at == fixed)
                return drawn;
        // Measured on another thread (takeSizes): shaped here, as it was there.
        if (!shaped.layout)
            shaped.layout = probe(context, 1).layout;
        // Set on the laid-out line that fits it, the width only moves where the line is aligned.
        shaped.layout->lineAt(0).setLineWidth(width);
        KitDrawnLine &drawn = last ? context.textCache().once : shaped.drawn.emplace_back(fixed, KitDrawnLine{}).second;
        if (last) {
            drawn.steps.clear();
            drawn.pieces.clear();
        }
        if (asShape)
            TextNode(m_shape, m_base, m_options).recordLine(context, shaped.layout->lineAt(0), drawn);
        else
            recordLine(context, shaped.layout->lineAt(0), drawn);
        // A thread painting a long table's part draws each text at its column's one width: the
        // layout is let go of once its glyphs are gathered (a text drawn at another width is
        // shaped again above). Kept until the part was painted, the layouts of thousands of
        // texts filled the thread's heap, and were all let go of, long cold, after it.
        if (context.paintsOnly())
            shaped.layout.reset();
        return drawn;
    }

    // `shape`, the line this text's digit shape draws, with this text's digits: each digit's
    // glyph put in place of the 0's, every glyph where the shape has it (the font draws its
    // digits alike, see digitsDrawnAlike), and the text layer told this text's letters. Should
    // the digits' glyphs not be found in the shape's line, the text is laid out and drawn itself.
    const KitDrawnLine &withDigits(const Context &context, const KitDrawnLine &shape, double width) const
    {
        if (m_text == m_shape)
            return shape;
        KitDrawnLine &out = context.textCache().digits;
        out.steps.clear();
        out.pieces.clear();
        if (putDigits(context, shape, out))
            return out;
        out.steps.clear();
        out.pieces.clear();
        const TextCache::Shaped own = probe(context, 1, m_text);
        own.layout->lineAt(0).setLineWidth(width);
        recordLine(context, own.layout->lineAt(0), out);
        return out;
    }

    // Where the piece the text layer heard as `said`, a run of the rest (see textLayerSegments),
    // stands in the shape: none unless it is found there once as a whole run.
    qsizetype pieceInShape(const QString &said) const
    {
        const auto edge = [this](qsizetype i) {
            return i < 0 || i >= m_shape.size() || textLayerBlank(m_shape.at(i)) || textLayerRightToLeft(m_shape.at(i));
        };
        qsizetype found = -1;
        for (qsizetype at = m_shape.indexOf(said); at >= 0; at = m_shape.indexOf(said, at + 1))
            if (edge(at - 1) && edge(at + said.size())) {
                if (found >= 0)
                    return -1;
                found = at;
            }
        return found;
    }

    // withDigits into `out`; false where a digit's glyph is not found as the text layer heard
    // it: the shape's 0 in a piece drawn left to right a glyph a letter, found once in the shape.
    bool putDigits(const Context &context, const KitDrawnLine &shape, KitDrawnLine &out) const
    {
        // The glyphs to change, by their place among the line's, and the letters they become.
        QVarLengthArray<std::pair<qsizetype, QChar>, 16> digits;
        const auto changed = [&](qsizetype glyph, qsizetype letter) {
            if (m_text.at(letter) != m_shape.at(letter))
                digits.append({glyph, m_text.at(letter)});
        };
        qsizetype glyphs = 0;
        if (shape.pieces.empty()) {
            // No text layer: a line of one run, a glyph a letter from the left (a number, a date).
            if (shape.steps.size() != 1 || shape.steps.front().runs.size() != 1)
                return false;
            const QGlyphRun &run = shape.steps.front().runs.front();
            glyphs = run.glyphIndexes().size();
            if (run.flags().testFlag(QGlyphRun::RightToLeft) || glyphs != m_text.size())
                return false;
            for (qsizetype i = 0; i < glyphs; ++i)
                changed(i, i);
        } else {
            for (const TextLayer::Piece &piece : shape.pieces) {
                const auto count = qsizetype(piece.glyphs.size());
                if (!piece.text.contains(u'0')) {
                    out.pieces.push_back(piece);
                    glyphs += count;
                    continue;
                }
                const qsizetype at = piece.rightToLeft || piece.text.size() != count ? -1 : pieceInShape(piece.text);
                if (at < 0)
                    return false;
                for (qsizetype i = 0; i < count; ++i) {
                    if (piece.glyphs[std::size_t(i)] != QStringView(piece.text).mid(i, 1))
                        return false;
                    changed(glyphs + i, at + i);
                }
                const QString letters = m_text.mid(at, count);
                out.pieces.push_back({letters, TextLayer::GlyphLetters::oneEach(letters), false, piece.blanksOnRight});
                glyphs += count;
            }
        }
        out.steps = shape.steps;
        TextCache &cache = context.textCache();
        const auto *next = digits.cbegin();
        qsizetype first = 0;
        for (KitDrawnLine::Step &step : out.steps)
            for (QGlyphRun &run : step.runs) {
                const qsizetype count = run.glyphIndexes().size();
                if (next != digits.cend() && next->first < first + count) {
                    QList<quint32> indexes = run.glyphIndexes();
                    const QRawFont font = run.rawFont();
                    for (; next != digits.cend() && next->first < first + count; ++next) {
                        quint32 &glyph = indexes[next->first - first];
                        if (glyph != letterGlyph(cache, font, u'0'))
                            return false;
                        glyph = letterGlyph(cache, font, next->second);
                        if (glyph == TextCache::kUnknown - 1)
                            return false;
                    }
                    run.setGlyphIndexes(indexes);
                }
                first += count;
            }
        return next == digits.cend() && first == glyphs;
    }

    static void drawLine(const Context &context, QPainter &painter, const KitDrawnLine &drawn, QPointF origin)
    {
        DirectText *direct = context.textLayer() ? context.textLayer()->direct() : nullptr;
        const QTransform transform = direct ? painter.worldTransform() : QTransform();
        for (const KitDrawnLine::Step &step : drawn.steps) {
            painter.setPen(step.pen);
            for (const QGlyphRun &run : step.runs)
                if (!direct || !direct->draw(transform, origin, step.pen, run))
                    painter.drawGlyphRun(origin, run);
        }
        if (TextLayer *layer = context.textLayer())
            for (const TextLayer::Piece &piece : drawn.pieces)
                layer->add(piece);
    }

    // A layout of the whole text on `context`'s device: measuring in points needs the device.
    std::unique_ptr<QTextLayout> makeLayout(const Context &context, const QString &text, QTextOption::WrapMode wrap,
                                            double scale) const
    {
        auto layout = std::make_unique<QTextLayout>(text, context.font(scaled(m_base, scale)), context.device());
        // A text of one style needs no format ranges: the layout's font is already that style's
        // and paint() sets its colour on the pen. Formats cost about a third of laying out each
        // cell of a long table.
        if (m_spans.size() > 1) {
            QList<QTextLayout::FormatRange> formats;
            for (const Piece &piece : m_spans) {
                QTextCharFormat format;
                format.setFont(context.font(scaled(piece.style, scale)));
                format.setForeground(piece.style.color);
                formats.append({piece.start, piece.length, format});
            }
            layout->setFormats(formats);
        }
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(wrap);
        const Direction own = m_signedNumber ? Direction::ltr : context.direction();
        option.setTextDirection(m_options.direction.value_or(own) == Direction::rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(context.horizontal(m_options.align) | Qt::AlignAbsolute);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        return layout;
    }

    static TextStyle scaled(TextStyle style, double scale)
    {
        style.size *= scale;
        style.letterSpacing *= scale;
        return style;
    }

    // The text as it reads on one line with nothing limiting it: the probe that gives its
    // natural width, laid out with every option but the width the text will have. A text drawn
    // from its digit shape is probed as its shape (`text` when given).
    TextCache::Shaped probe(const Context &context, double scale, const QString &text = {}) const
    {
        TextCache::Shaped shaped;
        shaped.layout = makeLayout(context, text.isNull() ? laidText(context) : text, QTextOption::NoWrap, scale);
        shaped.layout->beginLayout();
        double widest = 0;
        for (QTextLine line = shaped.layout->createLine(); line.isValid(); line = shaped.layout->createLine()) {
            line.setLineWidth(kUnbounded);
            widest = std::max(widest, line.naturalTextWidth());
        }
        shaped.layout->endLayout();
        shaped.natural = widest + kSlack;
        if (shaped.layout->lineCount() == 1) {
            shaped.oneLineWidth = shaped.layout->lineAt(0).naturalTextWidth();
            shaped.oneLineHeight = shaped.layout->lineAt(0).height();
        }
        return shaped;
    }

    // The probe of this text, made once in the document for every text that reads the same in
    // the same style (a date or an amount repeated down a column).
    TextCache::Shaped &shaped(const Context &context)
    {
        if (!m_shaped)
            m_shaped = cachedEntry(context);
        return *m_shaped;
    }

    // The probe as `context` holds it: a context that paints pages measured elsewhere shapes
    // its own, with its thread's fonts.
    TextCache::Shaped &cached(const Context &context) const
    {
        if (!m_shaped)
            return *cachedEntry(context);
        auto &again = context.textCache().again;
        if (const auto found = again.find(m_shaped.get()); found != again.end())
            return *found->second;
        // Sizes alone were measured on another part's thread: this thread may have shaped the
        // same text for another cell.
        std::shared_ptr<TextCache::Shaped> own =
            m_shaped->layout ? std::make_shared<TextCache::Shaped>(probe(context, 1)) : cachedEntry(context);
        return *again.emplace(m_shaped.get(), std::move(own)).first->second;
    }

    const std::shared_ptr<TextCache::Shaped> &cachedEntry(const Context &context) const
    {
        // Written in place: appended a letter at a time, the key took as long to make as to
        // look up.
        const QString &laid = laidText(context);
        QString key(laid.size() + 1 + 4 * (5 * qsizetype(m_spans.size()) + 1), Qt::Uninitialized);
        char16_t *into = reinterpret_cast<char16_t *>(key.data());
        into = std::copy(laid.utf16(), laid.utf16() + laid.size(), into);
        *into++ = 0;
        const auto append = [&into](quint64 bits) {
            for (int shift = 0; shift < 64; shift += 16)
                *into++ = char16_t(bits >> shift);
        };
        const auto appendStyle = [&](const TextStyle &style) {
            append(std::bit_cast<quint64>(style.size));
            append(std::bit_cast<quint64>(style.letterSpacing));
            append(quint64(style.color.rgba64()));
            append(style.bold ? 1 : 0);
        };
        for (const Piece &span : m_spans) {
            append(quint64(quint32(span.start)) << 32 | quint32(span.length));
            appendStyle(span.style);
        }
        append(quint64(m_options.align) << 32 | quint64(m_options.oneLine) << 16
               | quint64(m_options.direction ? int(*m_options.direction) + 1 : 0) << 8 | quint64(context.direction()));
        std::shared_ptr<TextCache::Shaped> &entry = context.textCache().shaped[key];
        if (!entry)
            entry = std::make_shared<TextCache::Shaped>(probe(context, 1));
        return entry;
    }

    void layout(const Context &context, double width)
    {
        if (measuredAt(width))
            return;
        m_laidOut = true;
        Laid laid = m_options.shrinkToFit ? layOut(context, width, nullptr, naturalWidth(context))
                                          : layOut(context, width, &shaped(context), 0);
        m_layout = std::move(laid.layout);
        m_height = laid.height;
        m_scale = laid.scale;
        m_width = width;
    }

    // The layout at `width`, from `line` (the probe; none for a text that shrinks to fit) or
    // `natural` (the natural width of one that does).
    Laid layOut(const Context &context, double width, const TextCache::Shaped *line, double natural) const
    {
        Laid laid;
        if (!m_options.shrinkToFit) {
            // A text that fits its width on one line is laid out as its probe was: a layout at
            // this width would break nowhere and place the same glyphs, so it is not made.
            if (line->oneLineWidth && *line->oneLineWidth <= std::max(0.0, width)) {
                laid.height = line->oneLineHeight;
                return laid;
            }
            // A figure that does not fit is made smaller on its line, not broken.
            if (m_options.figure)
                natural = line->natural;
        }
        if (shrinks() && natural - kSlack > 0 && width > 0 && natural - kSlack > width)
            laid.scale = width / (natural - kSlack);
        lineUp(context, width, laid);
        // Word spacing does not shrink with the font, so a text of several words may still be
        // a little too wide: shrink once more by what is left over.
        if (shrinks() && laid.layout->lineCount() > 0)
            if (const double used = laid.layout->lineAt(0).naturalTextWidth(); used > width && used > 0) {
                laid.scale *= width / used;
                lineUp(context, width, laid);
            }
        return laid;
    }

    // Lays the text out at `width` and `laid.scale` into `laid`.
    void lineUp(const Context &context, double width, Laid &laid) const
    {
        laid.layout = makeLayout(context, m_text, shrinks() ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere,
                                 laid.scale);
        laid.layout->beginLayout();
        double y = 0;
        for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
            line.setLineWidth(std::max(0.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
            if (m_options.oneLine || shrinks())
                break;
        }
        laid.layout->endLayout();
        laid.height = y;
    }

    // Kept on one line, made smaller where it does not fit.
    bool shrinks() const { return m_options.shrinkToFit || m_options.figure; }

    // The widest piece of the text that its lines never break inside.
    double widestWord(const Context &context) const
    {
        const std::unique_ptr<QTextLayout> layout = makeLayout(context, m_text, QTextOption::WordWrap, 1);
        layout->beginLayout();
        double widest = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(0);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        return widest + kSlack;
    }

    QString m_text;
    bool m_signedNumber = false;
    // The text with every digit a 0, when its digits stand where a shape may have them (digitShape).
    QString m_shape;
    // Nearly every text is of one style, held in the node.
    QVarLengthArray<Piece, 1> m_spans;
    TextStyle m_base;
    TextOptions m_options;
    // Drawn from: its own layout, or when none the shared one-line probe.
    std::unique_ptr<QTextLayout> m_layout;
    std::shared_ptr<TextCache::Shaped> m_shaped;
    bool m_laidOut = false;
    double m_width = 0;
    double m_height = 0;
    double m_natural = -1;
    double m_least = -1;
    double m_scale = 1;
};

class SpaceNode final : public Node
{
public:
    explicit SpaceNode(double height) : m_height(height) {}
    double height(const Context &, double) override { return m_height; }
    void paint(const Context &, QPainter &, const QRectF &) override {}

private:
    double m_height;
};

class RuleNode final : public Node
{
public:
    explicit RuleNode(const RuleStyle &style) : m_style(style) {}
    double height(const Context &, double) override { return std::max(m_style.height, m_style.thickness); }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        const double top = area.top() + (height(context, area.width()) - m_style.thickness) / 2;
        if (m_style.dash <= 0) {
            painter.fillRect(QRectF(area.left(), top, area.width(), m_style.thickness), m_style.color);
            return;
        }
        // Dashes start at the document's reading start, as the eye meets them.
        const double step = m_style.dash + std::max(0.0, m_style.gap);
        for (double along = 0; along < area.width(); along += step) {
            const double length = std::min(m_style.dash, area.width() - along);
            const double x = context.rtl() ? area.right() - along - length : area.left() + along;
            painter.fillRect(QRectF(x, top, length, m_style.thickness), m_style.color);
        }
    }

private:
    RuleStyle m_style;
};

class ImageNode final : public Node
{
public:
    ImageNode(const QImage &image, double width, double height)
        : m_image(forSize(image, width, height)), m_width(width), m_height(height)
    {
    }
    double height(const Context &, double) override { return m_height; }
    double naturalWidth(const Context &) override { return m_width; }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        painter.drawImage(QRectF(context.placeX(area, m_width, Align::start), area.top(), m_width, m_height), m_image);
    }

private:
    QImage m_image;
    double m_width;
    double m_height;
};

class CanvasNode final : public Node
{
public:
    explicit CanvasNode(Canvas canvas) : m_canvas(std::move(canvas)) {}
    double height(const Context &, double) override { return m_canvas.height; }
    double naturalWidth(const Context &) override { return m_canvas.width; }
    void paint(const Context &, QPainter &painter, const QRectF &area) override
    {
        if (m_canvas.paint)
            m_canvas.paint(painter, QRectF(area.left(), area.top(), area.width(), m_canvas.height));
    }

private:
    Canvas m_canvas;
};

class BoxNode final : public Node
{
public:
    BoxNode(NodePtr child, const BoxStyle &style) : m_child(std::move(child)), m_style(style) {}

    double height(const Context &context, double width) override
    {
        return m_style.padding.top() + m_child->height(context, inner(width)) + m_style.padding.bottom();
    }
    double naturalWidth(const Context &context) override
    {
        const double child = m_child->naturalWidth(context);
        return child > 0 ? child + m_style.padding.left() + m_style.padding.right() : 0;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        const QRectF frame(area.topLeft(), QSizeF(area.width(), height(context, area.width())));
        const double half = m_style.border / 2;
        const QRectF edge = frame.adjusted(half, half, -half, -half);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(m_style.border > 0 ? QPen(m_style.borderColor, m_style.border) : QPen(Qt::NoPen));
        painter.setBrush(m_style.background.isValid() ? QBrush(m_style.background) : QBrush(Qt::NoBrush));
        if (m_style.radius > 0)
            painter.drawRoundedRect(edge, m_style.radius, m_style.radius);
        else
            painter.drawRect(edge);
        painter.restore();
        m_child->paint(context, painter, frame.marginsRemoved(m_style.padding));
    }
    std::optional<Parts> split(const Context &context, double width, double room) override
    {
        const std::optional<Parts> parts
            = m_child->split(context, inner(width), room - m_style.padding.top() - m_style.padding.bottom());
        if (!parts)
            return std::nullopt;
        return Parts{std::make_shared<BoxNode>(parts->head, m_style), std::make_shared<BoxNode>(parts->tail, m_style)};
    }

private:
    double inner(double width) const { return std::max(0.0, width - m_style.padding.left() - m_style.padding.right()); }

    NodePtr m_child;
    BoxStyle m_style;
};

class ColumnNode final : public Node
{
public:
    ColumnNode(std::vector<NodePtr> children, double spacing) : m_children(std::move(children)), m_spacing(spacing) {}

    double height(const Context &context, double width) override
    {
        double total = 0;
        for (const NodePtr &child : m_children)
            total += child->height(context, width);
        return total + gaps(m_children.size());
    }
    double naturalWidth(const Context &context) override
    {
        double widest = 0;
        for (const NodePtr &child : m_children)
            widest = std::max(widest, child->naturalWidth(context));
        return widest;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        double y = area.top();
        for (const NodePtr &child : m_children) {
            const double h = child->height(context, area.width());
            child->paint(context, painter, QRectF(area.left(), y, area.width(), h));
            y += h + m_spacing;
        }
    }
    std::optional<Parts> split(const Context &context, double width, double room) override
    {
        double used = 0;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const double gap = i > 0 ? m_spacing : 0;
            const double h = m_children[i]->height(context, width);
            if (used + gap + h <= room) {
                used += gap + h;
                continue;
            }
            std::vector<NodePtr> head(m_children.begin(), m_children.begin() + i);
            std::vector<NodePtr> tail(m_children.begin() + i, m_children.end());
            if (auto parts = m_children[i]->split(context, width, room - used - gap)) {
                head.push_back(parts->head);
                tail.front() = parts->tail;
            }
            if (head.empty())
                return std::nullopt;
            return Parts{std::make_shared<ColumnNode>(std::move(head), m_spacing),
                         std::make_shared<ColumnNode>(std::move(tail), m_spacing)};
        }
        return std::nullopt;
    }

private:
    double gaps(std::size_t count) const { return count > 1 ? m_spacing * double(count - 1) : 0; }

    std::vector<NodePtr> m_children;
    double m_spacing;
};

class AlignedNode final : public Node
{
public:
    AlignedNode(NodePtr child, Align align) : m_child(std::move(child)), m_align(align) {}
    double height(const Context &context, double width) override { return m_child->height(context, childWidth(context, width)); }
    double naturalWidth(const Context &context) override { return m_child->naturalWidth(context); }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        const double w = childWidth(context, area.width());
        m_child->paint(context, painter,
                       QRectF(context.placeX(area, w, m_align), area.top(), w, m_child->height(context, w)));
    }

private:
    double childWidth(const Context &context, double width) const
    {
        const double natural = m_child->naturalWidth(context);
        return natural > 0 ? std::min(natural, width) : width;
    }

    NodePtr m_child;
    Align m_align;
};

} // namespace

class ColumnSet
{
public:
    // Where the cells of a row of the set stand, by their place in the row (0 for cells that
    // are not shares): each column's width, and the room kept on its start side, inside that
    // width, from the cell before it.
    struct Columns
    {
        std::vector<double> widths;
        std::vector<double> gaps;
    };

    void join(const std::vector<Cell> &cells) { m_rows.push_back(cells); }

    // The columns of a row of the set when `room` is left for its shares.
    Columns columns(const Context &context, double room)
    {
        // A context that paints pages measured elsewhere keeps nothing here: several may paint at once.
        if (context.paintsOnly())
            return columnsAt(context, room);
        if (m_room != room) {
            m_columns = columnsAt(context, room);
            m_room = room;
        }
        return m_columns;
    }

private:
    // The least room between two columns' cells, which have no room around them: two figures
    // each in a column just its width would touch and read as one. A space and a half of a
    // receipt's text.
    static constexpr double kColumnGap = 3;

    Columns columnsAt(const Context &context, double room) const
    {
        if (m_rows.empty())
            return {};
        const std::vector<Cell> &first = m_rows.front();
        Columns out{std::vector<double>(first.size(), 0), std::vector<double>(first.size(), 0)};
        std::vector<double> &widths = out.widths;
        double shares = 0;
        for (const Cell &cell : first)
            if (cell.kind == Cell::Kind::share)
                shares += cell.value;
        if (shares <= 0)
            return out;
        std::vector<double> need(first.size(), 0);
        for (const std::vector<Cell> &cells : m_rows)
            for (std::size_t i = 0; i < std::min(cells.size(), first.size()); ++i)
                if (first[i].kind == Cell::Kind::share)
                    need[i] = std::max(need[i], cells[i].node->leastWidth(context));
        for (double &least : need)
            least += least > 0 ? kColumnGap : 0;
        double short_ = 0;
        double spare = 0;
        for (std::size_t i = 0; i < first.size(); ++i) {
            if (first[i].kind != Cell::Kind::share)
                continue;
            widths[i] = room * first[i].value / shares;
            short_ += std::max(0.0, need[i] - widths[i]);
            spare += std::max(0.0, widths[i] - need[i]);
        }
        if (short_ <= 0)
            return out;
        // What the short columns get, each of them in proportion to what it lacks, and each of
        // the others gives in proportion to what it can spare.
        const double moved = std::min(short_, spare);
        for (std::size_t i = 0; i < first.size(); ++i) {
            if (first[i].kind != Cell::Kind::share)
                continue;
            if (need[i] > widths[i])
                widths[i] += (need[i] - widths[i]) * moved / short_;
            else if (spare > 0)
                widths[i] -= (widths[i] - need[i]) * moved / spare;
        }
        // Still short: its figures fill their columns, made smaller, all but the room between them.
        if (short_ > spare) {
            bool firstShare = true;
            for (std::size_t i = 0; i < first.size(); ++i)
                if (first[i].kind == Cell::Kind::share) {
                    out.gaps[i] = firstShare ? 0 : std::min(kColumnGap, widths[i]);
                    firstShare = false;
                }
        }
        return out;
    }

    std::vector<std::vector<Cell>> m_rows;
    double m_room = -1;
    Columns m_columns;
};

namespace {

class RowNode final : public Node
{
public:
    RowNode(std::vector<Cell> cells, VAlign valign, std::shared_ptr<ColumnSet> columns = nullptr)
        : m_cells(std::move(cells)), m_valign(valign), m_columns(std::move(columns))
    {
    }

    double height(const Context &context, double width) override
    {
        const ColumnSet::Columns columns = columnsAt(context, width);
        double tallest = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            tallest = std::max(tallest, m_cells[i].node->height(context, columns.widths[i] - columns.gaps[i]));
        return tallest;
    }
    double naturalWidth(const Context &context) override
    {
        double total = 0;
        for (const Cell &cell : m_cells)
            total += cell.kind == Cell::Kind::fixed ? cell.value : cell.node->naturalWidth(context);
        return total;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        const ColumnSet::Columns columns = columnsAt(context, area.width());
        const double rowHeight = height(context, area.width());
        double along = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const double gap = columns.gaps[i];
            const double w = columns.widths[i] - gap;
            const double h = m_cells[i].node->height(context, w);
            const double x = context.rtl() ? area.right() - along - gap - w : area.left() + along + gap;
            double y = area.top();
            if (m_valign == VAlign::centre)
                y += (rowHeight - h) / 2;
            else if (m_valign == VAlign::bottom)
                y += rowHeight - h;
            m_cells[i].node->paint(context, painter, QRectF(x, y, w, h));
            along += columns.widths[i];
        }
    }

private:
    ColumnSet::Columns columnsAt(const Context &context, double width) const
    {
        ColumnSet::Columns columns{std::vector<double>(m_cells.size(), 0), std::vector<double>(m_cells.size(), 0)};
        std::vector<double> &widths = columns.widths;
        double left = width;
        double shares = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const Cell &cell = m_cells[i];
            if (cell.kind == Cell::Kind::share) {
                shares += cell.value;
                continue;
            }
            const double wanted = cell.kind == Cell::Kind::fixed ? cell.value : cell.node->naturalWidth(context);
            widths[i] = std::clamp(wanted, 0.0, std::max(0.0, left));
            left -= widths[i];
        }
        if (shares <= 0)
            return columns;
        const ColumnSet::Columns shared = m_columns ? m_columns->columns(context, std::max(0.0, left)) : ColumnSet::Columns();
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].kind != Cell::Kind::share)
                continue;
            if (i < shared.widths.size()) {
                widths[i] = shared.widths[i];
                columns.gaps[i] = shared.gaps[i];
            } else {
                widths[i] = std::max(0.0, left) * m_cells[i].value / shares;
            }
        }
        return columns;
    }

    std::vector<Cell> m_cells;
    VAlign m_valign;
    std::shared_ptr<ColumnSet> m_columns;
};

class WrapNode final : public Node
{
public:
    WrapNode(std::vector<NodePtr> items, double spacing, double lineSpacing)
        : m_items(std::move(items)), m_spacing(spacing), m_lineSpacing(lineSpacing)
    {
    }

    double height(const Context &context, double width) override
    {
        const std::vector<Line> lines = linesAt(context, width);
        double total = 0;
        for (const Line &line : lines)
            total += line.height;
        return total + (lines.size() > 1 ? m_lineSpacing * double(lines.size() - 1) : 0);
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        double y = area.top();
        for (const Line &line : linesAt(context, area.width())) {
            double along = 0;
            for (std::size_t i = line.first; i < line.last; ++i) {
                const double w = widthOf(context, i, area.width());
                const double x = context.rtl() ? area.right() - along - w : area.left() + along;
                m_items[i]->paint(context, painter, QRectF(x, y, w, m_items[i]->height(context, w)));
                along += w + m_spacing;
            }
            y += line.height + m_lineSpacing;
        }
    }

private:
    struct Line
    {
        std::size_t first;
        std::size_t last;
        double height;
    };

    double widthOf(const Context &context, std::size_t i, double width) const
    {
        const double natural = m_items[i]->naturalWidth(context);
        return natural > 0 ? std::min(natural, width) : width;
    }

    std::vector<Line> linesAt(const Context &context, double width) const
    {
        std::vector<Line> lines;
        double along = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const double w = widthOf(context, i, width);
            if (lines.empty() || along + m_spacing + w > width + kSlack) {
                lines.push_back({i, i, 0});
                along = 0;
            } else {
                along += m_spacing;
            }
            along += w;
            lines.back().last = i + 1;
            lines.back().height = std::max(lines.back().height, m_items[i]->height(context, w));
        }
        return lines;
    }

    std::vector<NodePtr> m_items;
    double m_spacing;
    double m_lineSpacing;
};

// The cells of a table and the column widths they were laid out at, shared by the pieces a
// page break cuts the table into so every piece keeps the same columns.
struct TableData
{
    TableStyle style;
    QStringList headTexts;
    std::vector<QStringList> rowTexts;
    std::vector<NodePtr> head;
    std::vector<std::vector<NodePtr>> rows;
    std::size_t columns = 0;
    double laidOutAt = -1;
    std::vector<double> widths;

    void layout(const Context &context, double width)
    {
        if (laidOutAt == width)
            return;
        laidOutAt = width;
        widths = columnWidths(context, width);
    }

    // Body row `r`'s height at `across`. At the widths the table was laid out at, each row is
    // measured once: a flowing document asks the rest of a long table its height on every page.
    // A context that only paints reads nothing kept here and keeps nothing.
    double bodyRowHeight(const Context &context, std::size_t r, const std::vector<double> &across)
    {
        if (context.paintsOnly() || &across != &widths)
            return rowHeight(context, rows[r], across);
        return heightsAt(context, laidOutAt).rows[r];
    }

    // The widths laid out at `width`; a context that only paints reads them, or works out its
    // own into `own` at a width never measured.
    const std::vector<double> &widthsAt(const Context &context, double width, std::vector<double> &own)
    {
        if (!context.paintsOnly()) {
            layout(context, width);
            return widths;
        }
        if (laidOutAt == width)
            return widths;
        own = columnWidths(context, width);
        return own;
    }

    std::vector<double> columnWidths(const Context &context, double width) const
    {
        const double pad = 2 * style.padding;
        std::vector<double> natural(columns, pad);
        const auto widen = [&](const std::vector<NodePtr> &cells) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                natural[c] = std::max(natural[c], cells[c]->naturalWidth(context) + pad);
        };
        widen(head);
        for (const auto &cells : rows)
            widen(cells);
        const double wanted = std::accumulate(natural.begin(), natural.end(), 0.0);
        std::vector<double> out = natural;
        if (wanted <= 0 || columns == 0)
            return out;
        if (wanted <= width) {
            // Room to spare goes to the columns in proportion, so the table spans the width.
            for (double &w : out)
                w *= width / wanted;
            return out;
        }
        // Too wide: every column keeps what its longest word or its widest figure needs and the
        // rest is shared by how much more each one wanted, so its texts wrap.
        std::vector<double> least(columns, pad);
        const auto narrowest = [&](const QStringList &texts, const std::vector<NodePtr> &cells, const TextStyle &textStyle) {
            for (std::size_t c = 0; c < std::size_t(texts.size()); ++c) {
                const double needs = kitFigure(texts[c]) ? cells[c]->naturalWidth(context)
                                                         : longestWord(context, texts[c], textStyle);
                least[c] = std::max(least[c], std::min(natural[c], needs + pad));
            }
        };
        narrowest(headTexts, head, style.head);
        for (std::size_t r = 0; r < rows.size(); ++r)
            narrowest(rowTexts[r], rows[r], style.body);
        const double floor = std::accumulate(least.begin(), least.end(), 0.0);
        if (floor >= width) {
            for (std::size_t c = 0; c < columns; ++c)
                out[c] = least[c] * width / floor;
            return out;
        }
        for (std::size_t c = 0; c < columns; ++c)
            out[c] = least[c] + (width - floor) * (natural[c] - least[c]) / (wanted - floor);
        return out;
    }

    // The head's and every row's height laid out at `width`, measured once: a flowing document
    // asks the table for the height of what is left of it on every page.
    struct Heights
    {
        double at = -1;
        double head = 0;
        std::vector<double> rows;
    };
    const Heights &heightsAt(const Context &context, double width)
    {
        layout(context, width);
        if (heights.at != width) {
            heights.head = rowHeight(context, head, widths);
            heights.rows.resize(rows.size());
            for (std::size_t r = 0; r < rows.size(); ++r)
                heights.rows[r] = rowHeight(context, rows[r], widths);
            heights.at = width;
        }
        return heights;
    }
    Heights heights;

    double rowHeight(const Context &context, const std::vector<NodePtr> &cells,
                     const std::vector<double> &across) const
    {
        double tallest = 0;
        for (std::size_t c = 0; c < cells.size(); ++c)
            tallest = std::max(tallest, cells[c]->height(context, std::max(0.0, across[c] - 2 * style.padding)));
        return tallest + 2 * style.padding;
    }

    void paintRow(const Context &context, QPainter &painter, const std::vector<NodePtr> &cells, const QRectF &area,
                  const QColor &background, const std::vector<double> &across) const
    {
        if (background.isValid())
            painter.fillRect(area, background);
        double along = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            const double w = across[c];
            if (c < cells.size()) {
                const double x = context.rtl() ? area.right() - along - w : area.left() + along;
                const QRectF cell = QRectF(x, area.top(), w, area.height()).adjusted(style.padding, style.padding,
                                                                                     -style.padding, -style.padding);
                cells[c]->paint(context, painter, cell);
            }
            along += w;
        }
    }

private:
    // A text wraps between words, so its column never needs less than its longest word.
    double longestWord(const Context &context, const QString &text, const TextStyle &textStyle) const
    {
        const QFontMetricsF metrics(context.font(textStyle), context.device());
        double widest = 0;
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
        return widest;
    }
};

class TableNode final : public Node
{
public:
    TableNode(std::shared_ptr<TableData> data, std::size_t first, std::size_t last)
        : m_data(std::move(data)), m_first(first), m_last(last)
    {
    }

    double height(const Context &context, double width) override
    {
        if (!context.paintsOnly()) {
            const TableData::Heights &heights = m_data->heightsAt(context, width);
            double total = heights.head;
            for (std::size_t r = m_first; r < m_last; ++r)
                total += heights.rows[r];
            return total;
        }
        std::vector<double> own;
        const std::vector<double> &widths = m_data->widthsAt(context, width, own);
        double total = m_data->rowHeight(context, m_data->head, widths);
        for (std::size_t r = m_first; r < m_last; ++r)
            total += m_data->bodyRowHeight(context, r, widths);
        return total;
    }
    void paint(const Context &context, QPainter &painter, const QRectF &area) override
    {
        std::vector<double> own;
        const std::vector<double> &widths = m_data->widthsAt(context, area.width(), own);
        double y = area.top();
        const double headHeight = m_data->rowHeight(context, m_data->head, widths);
        m_data->paintRow(context, painter, m_data->head, QRectF(area.left(), y, area.width(), headHeight),
                         m_data->style.headBackground, widths);
        y += headHeight;
        for (std::size_t r = m_first; r < m_last; ++r) {
            const double h = m_data->bodyRowHeight(context, r, widths);
            // The 2nd, 4th, … row of the whole table, wherever a page break falls.
            const QColor band = r % 2 == 1 ? m_data->style.band : QColor();
            m_data->paintRow(context, painter, m_data->rows[r], QRectF(area.left(), y, area.width(), h), band, widths);
            y += h;
        }
    }
    std::optional<Parts> split(const Context &context, double width, double room) override
    {
        std::vector<double> own;
        const std::vector<double> &widths = m_data->widthsAt(context, width, own);
        const TableData::Heights *measured = context.paintsOnly() ? nullptr : &m_data->heightsAt(context, width);
        const auto heightOf = [&](std::size_t r) {
            return measured ? measured->rows[r] : m_data->rowHeight(context, m_data->rows[r], widths);
        };
        double used = measured ? measured->head : m_data->rowHeight(context, m_data->head, widths);
        std::size_t end = m_first;
        while (end < m_last && used + heightOf(end) <= room)
            used += heightOf(end++);
        if (end == m_first || end == m_last)
            return std::nullopt;
        return Parts{std::make_shared<TableNode>(m_data, m_first, end), std::make_shared<TableNode>(m_data, end, m_last)};
    }

    std::size_t rowCount() const { return m_last - m_first; }

    // Shapes the texts of its rows `from` to `to`, counted from its first.
    void shapeRows(const Context &context, std::size_t from, std::size_t to, MeasuredShare &into) const;

private:
    std::shared_ptr<TableData> m_data;
    std::size_t m_first;
    std::size_t m_last;
};

} // namespace

void TextLayer::startPage()
{
    m_pages.emplace_back();
    if (m_direct)
        m_direct->startPage();
}

void TextLayer::writeDirect()
{
    if (!m_direct)
        m_direct = std::make_shared<DirectText>();
}

Context::Context(Theme theme, Direction direction, QPaintDevice *device, TextLayer *layer)
    : m_theme(std::move(theme)), m_direction(direction), m_device(device), m_layer(layer),
      m_texts(std::make_shared<TextCache>())
{
}

Context Context::painting(const Context &laidOut, QPaintDevice *device, TextLayer *layer)
{
    Context context(laidOut.m_theme, laidOut.m_direction, device, layer);
    context.m_paintsOnly = true;
    return context;
}

QFont Context::font(const TextStyle &style) const
{
    // Shrunk texts take sizes without end; the document's few styles are kept.
    constexpr std::size_t kKeptFonts = 32;
    for (const TextCache::Font &kept : m_texts->fonts)
        if (kept.size == style.size && kept.bold == style.bold && kept.letterSpacing == style.letterSpacing)
            return kept.font;
    QFont font;
    font.setFamilies(m_theme.families);
    // The documents' paint device counts 72 units an inch, so point sizes are device units.
    font.setPointSizeF(style.size);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setWordSpacing(m_theme.wordSpacing);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (m_device)
        font = QFont(font, m_device);
    if (m_texts->fonts.size() < kKeptFonts)
        m_texts->fonts.push_back({style.size, style.bold, style.letterSpacing, font});
    return font;
}

Qt::Alignment Context::horizontal(Align align) const
{
    switch (align) {
    case Align::centre:
        return Qt::AlignHCenter;
    case Align::start:
        return rtl() ? Qt::AlignRight : Qt::AlignLeft;
    case Align::end:
        return rtl() ? Qt::AlignLeft : Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

double Context::placeX(const QRectF &area, double width, Align align) const
{
    const Qt::Alignment side = horizontal(align);
    if (side & Qt::AlignHCenter)
        return area.left() + (area.width() - width) / 2;
    return side & Qt::AlignRight ? area.right() - width : area.left();
}

NodePtr text(const QString &text, const TextStyle &style, const TextOptions &options)
{
    return std::make_shared<TextNode>(text, style, options);
}

NodePtr text(std::vector<Span> spans, const TextOptions &options)
{
    return std::make_shared<TextNode>(std::move(spans), options);
}

NodePtr space(double height) { return std::make_shared<SpaceNode>(height); }

NodePtr rule(const RuleStyle &style) { return std::make_shared<RuleNode>(style); }

NodePtr image(const QImage &image, double height)
{
    if (image.isNull() || image.height() == 0)
        return space(height);
    return std::make_shared<ImageNode>(image, height * image.width() / image.height(), height);
}

NodePtr imageInSquare(const QImage &image, double side)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return space(side);
    const double scale = side / std::max(image.width(), image.height());
    return std::make_shared<ImageNode>(image, image.width() * scale, image.height() * scale);
}

NodePtr qr(const QString &content, double side)
{
    const Barcodes::Matrix modules = Barcodes::qr(content);
    return canvas({side, side, [modules, side](QPainter &painter, const QRectF &area) {
                       if (modules.size <= 0)
                           return;
                       const double module = side / modules.size;
                       // One rectangle per run of dark modules: no seams between neighbours.
                       for (int y = 0; y < modules.size; ++y)
                           for (int x = 0; x < modules.size;) {
                               if (!modules.dark(x, y)) {
                                   ++x;
                                   continue;
                               }
                               int end = x;
                               while (end < modules.size && modules.dark(end, y))
                                   ++end;
                               painter.fillRect(QRectF(area.left() + x * module, area.top() + y * module,
                                                       (end - x) * module, module),
                                                Qt::black);
                               x = end;
                           }
                   }});
}

NodePtr canvas(Canvas canvas) { return std::make_shared<CanvasNode>(std::move(canvas)); }

NodePtr box(NodePtr child, const BoxStyle &style) { return std::make_shared<BoxNode>(std::move(child), style); }

NodePtr column(std::vector<NodePtr> children, double spacing)
{
    return std::make_shared<ColumnNode>(std::move(children), spacing);
}

NodePtr aligned(NodePtr child, Align align) { return std::make_shared<AlignedNode>(std::move(child), align); }

Cell fill(double shares) { return share(space(0), shares); }

NodePtr row(std::vector<Cell> cells, VAlign valign) { return std::make_shared<RowNode>(std::move(cells), valign); }

std::shared_ptr<ColumnSet> columnSet() { return std::make_shared<ColumnSet>(); }

NodePtr row(std::vector<Cell> cells, VAlign valign, const std::shared_ptr<ColumnSet> &columns)
{
    if (columns)
        columns->join(cells);
    return std::make_shared<RowNode>(std::move(cells), valign, columns);
}

NodePtr wrap(std::vector<NodePtr> items, double spacing, double lineSpacing)
{
    return std::make_shared<WrapNode>(std::move(items), spacing, lineSpacing);
}

NodePtr table(QStringList head, std::vector<QStringList> rows, const TableStyle &style)
{
    auto data = std::make_shared<TableData>();
    data->style = style;
    data->columns = std::size_t(head.size());
    for (const QStringList &cells : rows)
        data->columns = std::max(data->columns, std::size_t(cells.size()));
    const auto cellsOf = [&](const QStringList &texts, const TextStyle &textStyle) {
        std::vector<NodePtr> cells;
        for (const QString &t : texts)
            cells.push_back(text(t, textStyle, {.figure = kitFigure(t)}));
        return cells;
    };
    data->head = cellsOf(head, style.head);
    for (const QStringList &cells : rows)
        data->rows.push_back(cellsOf(cells, style.body));
    data->headTexts = std::move(head);
    data->rowTexts = std::move(rows);
    const std::size_t count = data->rows.size();
    return std::make_shared<TableNode>(std::move(data), 0, count);
}

struct MeasuredShare
{
    // The sizes, one for every text that reads the same, made in blocks and held by the nodes
    // through the store: made one at a time, a long table's thousands of them were each let go
    // of alone as the document ended, on the calling thread and into the heap of the thread
    // that made it.
    struct Sizes
    {
        static constexpr std::size_t kBlock = 1024;
        std::vector<std::unique_ptr<TextCache::Shaped[]>> blocks;
        std::size_t used = kBlock;

        TextCache::Shaped &add()
        {
            if (used == kBlock) {
                blocks.push_back(std::make_unique<TextCache::Shaped[]>(kBlock));
                used = 0;
            }
            return blocks.back()[used++];
        }
    };
    std::shared_ptr<Sizes> store = std::make_shared<Sizes>();
    // Each text node of the share (a TextNode) with the sizes it was measured at.
    std::vector<std::pair<Node *, TextCache::Shaped *>> texts;
    // The sizes made for each text this thread shaped, while it shapes.
    std::unordered_map<const TextCache::Shaped *, TextCache::Shaped *> sizes;
};

void TableNode::shapeRows(const Context &context, std::size_t from, std::size_t to, MeasuredShare &into) const
{
    for (std::size_t r = m_first + from; r < m_first + to; ++r)
        for (const NodePtr &cell : m_data->rows[r]) {
            const auto *text = dynamic_cast<const TextNode *>(cell.get());
            const std::shared_ptr<TextCache::Shaped> shaped = text ? text->shapeAhead(context) : nullptr;
            if (!shaped)
                continue;
            // The sizes only: the layout and the glyphs belong to this thread, which finds them
            // again by the sizes when it paints.
            TextCache::Shaped *&sizes = into.sizes[shaped.get()];
            if (!sizes) {
                sizes = &into.store->add();
                sizes->natural = shaped->natural;
                sizes->oneLineWidth = shaped->oneLineWidth;
                sizes->oneLineHeight = shaped->oneLineHeight;
                context.textCache().again.emplace(sizes, shaped);
            }
            into.texts.emplace_back(cell.get(), sizes);
            ++shaped->uses;
        }
}

class ShapingRows
{
public:
    ShapingRows(const std::vector<NodePtr> &body, int shapers)
    {
        for (const NodePtr &node : body)
            if (const auto *table = dynamic_cast<const TableNode *>(node.get())) {
                m_tables.push_back({node.get(), m_rows});
                m_rows += table->rowCount();
            }
        const auto shareStart = [&](int share) {
            const auto count = std::size_t(std::max(shapers, 1));
            return std::size_t(share) * (m_rows / count) + std::min(std::size_t(share), m_rows % count);
        };
        for (int first = 0; first < shapers; first += 2) {
            Stretch &stretch = m_stretches.emplace_back();
            stretch.front = shareStart(first);
            stretch.back = shareStart(std::min(first + 2, shapers));
        }
    }

    // The next few rows for `shaper` to shape, counted over all the tables; none when its
    // stretch is all claimed.
    std::optional<std::pair<std::size_t, std::size_t>> claim(int shaper)
    {
        if (std::size_t(shaper / 2) >= m_stretches.size())
            return std::nullopt;
        Stretch &stretch = m_stretches[std::size_t(shaper / 2)];
        const std::lock_guard lock(stretch.mutex);
        if (stretch.front >= stretch.back)
            return std::nullopt;
        if (shaper % 2 == 1) {
            const std::size_t to = stretch.back;
            stretch.back -= std::min(kRowsAClaim, stretch.back - stretch.front);
            return std::pair{stretch.back, to};
        }
        const std::size_t from = stretch.front;
        stretch.front += std::min(kRowsAClaim, stretch.back - stretch.front);
        return std::pair{from, stretch.front};
    }

    // Shapes rows `from` to `to`, counted over all the tables.
    void shape(const Context &context, std::size_t from, std::size_t to, MeasuredShare &into) const
    {
        for (const auto &[node, first] : m_tables) {
            const auto *table = static_cast<const TableNode *>(node);
            const std::size_t last = first + table->rowCount();
            if (last > from && first < to)
                table->shapeRows(context, std::max(from, first) - first, std::min(to, last) - first, into);
        }
    }

private:
    // About a millisecond of shaping: claims are few, and the two threads of a stretch meet
    // within a few rows of where their work evens out.
    static constexpr std::size_t kRowsAClaim = 16;

    struct Stretch
    {
        std::mutex mutex;
        std::size_t front = 0;
        std::size_t back = 0;
    };
    // Each table (a TableNode) and the number of rows before it.
    std::vector<std::pair<const Node *, std::size_t>> m_tables;
    std::size_t m_rows = 0;
    std::deque<Stretch> m_stretches;
};

std::shared_ptr<ShapingRows> shapingRows(const std::vector<NodePtr> &body, int shapers)
{
    return std::make_shared<ShapingRows>(body, shapers);
}

std::shared_ptr<MeasuredShare> shapeShare(const Context &context, ShapingRows &rows, int shaper)
{
    auto measured = std::make_shared<MeasuredShare>();
    while (const std::optional<std::pair<std::size_t, std::size_t>> claimed = rows.claim(shaper))
        rows.shape(context, claimed->first, claimed->second, *measured);
    measured->sizes.clear();
    return measured;
}

void takeSizes(const MeasuredShare &measured)
{
    for (const auto &[node, sizes] : measured.texts)
        static_cast<TextNode *>(node)->takeSizes(std::shared_ptr<TextCache::Shaped>(measured.store, sizes));
}

std::size_t tableRows(const std::vector<NodePtr> &body)
{
    std::size_t rows = 0;
    for (const NodePtr &node : body)
        if (const auto *table = dynamic_cast<const TableNode *>(node.get()))
            rows += table->rowCount();
    return rows;
}

} // namespace Pdf
