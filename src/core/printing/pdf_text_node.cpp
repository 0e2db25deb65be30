// The text node: a text laid out, measured and drawn, its lines recorded piece by piece for the
// text layer, and the digit shapes that let the texts of a long document that differ only in
// their digits share one layout.
#include "core/printing/pdf_kit_p.h"

#include "core/printing/pdf_direct_text.h"

#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <limits>
#include <mutex>

namespace Pdf {

namespace {

using KitDrawnLine = TextCache::DrawnLine;

// The width a text is measured at when nothing limits it.
constexpr double kUnbounded = 1e6;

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

} // namespace

NodePtr text(const QString &text, const TextStyle &style, const TextOptions &options)
{
    return std::make_shared<TextNode>(text, style, options);
}

NodePtr text(std::vector<Span> spans, const TextOptions &options)
{
    return std::make_shared<TextNode>(std::move(spans), options);
}

std::shared_ptr<TextCache::Shaped> shapeTextAhead(const Node *node, const Context &context)
{
    const auto *text = dynamic_cast<const TextNode *>(node);
    return text ? text->shapeAhead(context) : nullptr;
}

void takeTextSizes(Node *text, const std::shared_ptr<TextCache::Shaped> &sizes)
{
    static_cast<TextNode *>(text)->takeSizes(sizes);
}

} // namespace Pdf
