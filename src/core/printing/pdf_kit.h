#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFont;
class QPainter;
class QPaintDevice;

// The layout kit every printed document is drawn with. Units are PDF points; a document is a
// tree of nodes that is measured first (heights at a given width) and painted second, so a
// page can be sized to its content and a flow can be cut into pages before anything is drawn.
// The page models that turn nodes into PDF bytes are in pdf_document.h; README.md says which
// document uses which.
namespace Pdf {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double mm(double millimetres) { return millimetres * kPointsPerMm; }
// Receipt and label printers print 8 dots per millimetre.
inline constexpr double kDotsPerMm = 8;
constexpr double dots(double count) { return mm(count / kDotsPerMm); }

enum class Direction { ltr, rtl };

// A page: its width, its height (none: as tall as its content) and its margins, in points.
struct PageFormat
{
    double width = 0;
    std::optional<double> height{};
    QMarginsF margins{};
};
// Along the document's reading direction: start is the left in English, the right in Arabic.
enum class Align { start, centre, end };
enum class VAlign { top, centre, bottom };

// The document's fonts: the first family is the base (its bold weight for bold text), the
// rest are tried in order for glyphs it lacks.
struct Theme
{
    QStringList families{};
    double wordSpacing = 0;
};

struct TextStyle
{
    double size = 9;
    bool bold = false;
    QColor color = Qt::black;
    double letterSpacing = 0;
};

// A piece of a text with its own style (a grey label followed by a bold value).
struct Span
{
    QString text{};
    TextStyle style{};
};

class DirectText;

// What the text drawn on each page says, piece by piece in the order it was drawn. The PDF
// writer keeps only glyphs, and its map from glyphs back to letters misses the joined forms of
// Arabic letters and the ligatures; a reader that judges spaces by the gaps between glyphs
// also breaks Arabic words where a letter does not join the next. The finished document
// marks each piece's glyphs with the letters they stand for, so its text reads back as typed.
class TextLayer
{
public:
    // One piece: the glyphs drawn for it and the letters they stand for (empty: glyphs that
    // need no marking, spaces). The pieces' glyphs follow one another in the page's content in
    // the order the pieces were added; a text object may hold several pieces (a line of a
    // cell is one text object), and a piece that cannot lie inside one text object (glyphs of
    // two fonts or pens) starts and ends with whole text objects, so its mark never crosses
    // a text object's edge. `glyphs` holds, for each glyph in drawing order, the letters that
    // glyph stands for: a joined form its letter, a ligature all of its letters, a mark's
    // glyph its mark (never the letter it sits on), and the further glyphs of one letter
    // drawn as several nothing.
    // The letters each glyph of a piece stands for, glyph by glyph, kept as one text and where
    // each glyph's letters end in it: a long document's pieces hold a few hundred thousand glyphs.
    // Both are shared by the copies the text layer keeps of a text drawn again.
    class GlyphLetters
    {
    public:
        std::size_t size() const { return std::size_t(m_oneEach ? m_letters.size() : m_ends.size()); }
        bool empty() const { return size() == 0; }
        QStringView operator[](std::size_t glyph) const
        {
            const qsizetype from = startOf(glyph);
            return QStringView(m_letters).mid(from, endOf(glyph) - from);
        }
        // One glyph a letter, as most words are drawn: held as the letters alone, with no
        // list of where each glyph's letters end (a long statement draws some hundred thousand
        // such pieces).
        static GlyphLetters oneEach(const QString &letters)
        {
            GlyphLetters each;
            each.m_letters = letters;
            each.m_oneEach = true;
            return each;
        }
        void push_back(QStringView letters)
        {
            spell();
            m_letters += letters;
            m_ends.push_back(m_letters.size());
        }
        // `count` glyphs of `other` from its glyph `first` on.
        void append(const GlyphLetters &other, std::size_t first, std::size_t count)
        {
            if (count == 0)
                return;
            const qsizetype from = other.startOf(first);
            const QStringView letters = QStringView(other.m_letters).mid(from, other.endOf(first + count - 1) - from);
            if (other.m_oneEach && (m_oneEach || empty())) {
                m_letters += letters;
                m_oneEach = true;
                return;
            }
            spell();
            const qsizetype shift = m_letters.size() - from;
            m_letters += letters;
            for (std::size_t i = first; i < first + count; ++i)
                m_ends.push_back(other.endOf(i) + shift);
        }
        void append(const GlyphLetters &other) { append(other, 0, other.size()); }
        void prepend(const GlyphLetters &other)
        {
            GlyphLetters joined = other;
            joined.append(*this);
            *this = std::move(joined);
        }
        // The same letters for the same glyphs, however each is held.
        bool operator==(const GlyphLetters &other) const
        {
            if (size() != other.size() || m_letters != other.m_letters)
                return false;
            for (std::size_t i = 0; i < size(); ++i)
                if (endOf(i) != other.endOf(i))
                    return false;
            return true;
        }

    private:
        qsizetype endOf(std::size_t glyph) const { return m_oneEach ? qsizetype(glyph) + 1 : m_ends[qsizetype(glyph)]; }
        qsizetype startOf(std::size_t glyph) const { return glyph == 0 ? 0 : endOf(glyph - 1); }
        // Where each glyph's letters end written out, before glyphs that are not one a letter
        // are added.
        void spell()
        {
            if (!m_oneEach)
                return;
            m_ends.resize(m_letters.size());
            for (qsizetype i = 0; i < m_ends.size(); ++i)
                m_ends[i] = i + 1;
            m_oneEach = false;
        }

        QString m_letters;
        QList<qsizetype> m_ends;
        bool m_oneEach = false;
    };

    struct Piece
    {
        QString text{};
        GlyphLetters glyphs{};
        // Drawn from the right; `text` then holds the letters from the left.
        bool rightToLeft = false;
        // Right to left, and the blanks drawn just before it stand on its right.
        bool blanksOnRight = false;
    };

    void startPage();
    void add(Piece piece)
    {
        if (!m_pages.empty() && !piece.glyphs.empty())
            m_pages.back().push_back(std::move(piece));
    }
    const std::vector<std::vector<Piece>> &pages() const { return m_pages; }

    // From here on, the text of the pages started is written into their content past the
    // writer (see DirectText).
    void writeDirect();
    DirectText *direct() const { return m_direct.get(); }

private:
    std::vector<std::vector<Piece>> m_pages;
    std::shared_ptr<DirectText> m_direct;
};

class TextCache;

// What nodes read while they are measured and painted.
class Context
{
public:
    // `layer`, when given, hears every text drawn (the PDF page models give one).
    Context(Theme theme, Direction direction, QPaintDevice *device, TextLayer *layer = nullptr);

    // A context that paints, on a thread of its own, pages that `laidOut` measured: the nodes
    // only read what they measured then, so several such contexts may paint the pages of one
    // document at once, and what they draw is shaped anew here, with the fonts of the thread
    // painting (a font's glyphs are loaded for each thread and belong to it).
    static Context painting(const Context &laidOut, QPaintDevice *device, TextLayer *layer);
    bool paintsOnly() const { return m_paintsOnly; }

    const Theme &theme() const { return m_theme; }
    Direction direction() const { return m_direction; }
    bool rtl() const { return m_direction == Direction::rtl; }
    QPaintDevice *device() const { return m_device; }
    TextLayer *textLayer() const { return m_layer; }

    QFont font(const TextStyle &style) const;
    // The absolute side of `align` in this document.
    Qt::Alignment horizontal(Align align) const;
    // Where a piece `width` wide starts inside `area` when placed at `align`.
    double placeX(const QRectF &area, double width, Align align) const;

    // The texts this context has laid out, for the text nodes to share.
    TextCache &textCache() const { return *m_texts; }

private:
    Theme m_theme;
    Direction m_direction;
    QPaintDevice *m_device;
    TextLayer *m_layer;
    std::shared_ptr<TextCache> m_texts;
    bool m_paintsOnly = false;
};

class Node
{
public:
    virtual ~Node() = default;

    // The height laid out at `width`. Nodes keep what they measured for the paint that follows;
    // under a context that paintsOnly() they keep nothing.
    virtual double height(const Context &context, double width) = 0;
    // The width the node needs when nothing limits it (a text on one line, an image at its
    // size); 0 for nodes that take whatever width they are given.
    virtual double naturalWidth(const Context &) { return 0; }
    // The narrowest width a text keeps what must stay whole at its own size: a figure all of
    // it, a wrapping text its widest word; 0 for a text that shrinks to fit and for other nodes.
    virtual double leastWidth(const Context &) { return 0; }
    // Draws into `area` (page coordinates); its width is the one last measured.
    virtual void paint(const Context &context, QPainter &painter, const QRectF &area) = 0;

    // A flowing document breaks a node that does not fit: the head fits into `room`, the tail
    // continues on the next page. None when the node cannot break there; it then moves whole.
    struct Parts
    {
        std::shared_ptr<Node> head;
        std::shared_ptr<Node> tail;
    };
    virtual std::optional<Parts> split(const Context &, double /*width*/, double /*room*/) { return std::nullopt; }
};
using NodePtr = std::shared_ptr<Node>;

// Texts. A text wraps onto as many lines as it needs unless it is cut to one line; its
// paragraph runs in the document's direction unless one is given.
struct TextOptions
{
    Align align = Align::start;
    bool oneLine = false;
    std::optional<Direction> direction{};
    // One line, its font made smaller when the text is wider than its room: a column title
    // under a fixed share of the width reads whole instead of breaking mid-word.
    bool shrinkToFit = false;
    // A figure (an amount, a quantity, a date): never broken across lines. It is drawn at its
    // size wherever its room allows, as any text that fits; only where it does not is it made
    // smaller, on its one line. Rows of a column set widen its column first (see columnSet).
    bool figure = false;
};
NodePtr text(const QString &text, const TextStyle &style, const TextOptions &options = {});
NodePtr text(std::vector<Span> spans, const TextOptions &options = {});

NodePtr space(double height);

// A horizontal line across the width, centred in `height` points (its thickness when 0);
// dashed when `dash` is above 0.
struct RuleStyle
{
    double thickness = 0.6;
    QColor color = Qt::black;
    double height = 0;
    double dash = 0;
    double gap = 0;
};
NodePtr rule(const RuleStyle &style);

// An image `height` points high, its width in proportion.
NodePtr image(const QImage &image, double height);
// An image scaled to fit a square of `side` points.
NodePtr imageInSquare(const QImage &image, double side);

// A QR code of `content` at error correction level L, black modules filling `side` points.
NodePtr qr(const QString &content, double side);

// A node `width` points wide and `height` points high that paints itself (barcode bars).
struct Canvas
{
    double width = 0;
    double height = 0;
    std::function<void(QPainter &, const QRectF &)> paint{};
};
NodePtr canvas(Canvas canvas);

struct BoxStyle
{
    double border = 0;
    QColor borderColor = Qt::black;
    double radius = 0;
    QColor background{}; // invalid: none
    QMarginsF padding{};
};
NodePtr box(NodePtr child, const BoxStyle &style);

// Children one under the other, each given the full width.
NodePtr column(std::vector<NodePtr> children, double spacing = 0);

// A child at its natural width, placed at the start, centre or end of the width it is given.
NodePtr aligned(NodePtr child, Align align);

// Children side by side in reading order (the first at the right in Arabic). Fixed and
// content cells take their width first; share cells divide what is left by their shares.
struct Cell
{
    enum class Kind { share, fixed, content };
    NodePtr node{};
    Kind kind = Kind::share;
    double value = 1;
};
inline Cell share(NodePtr node, double shares = 1) { return {std::move(node), Cell::Kind::share, shares}; }
inline Cell fixed(NodePtr node, double width) { return {std::move(node), Cell::Kind::fixed, width}; }
inline Cell content(NodePtr node) { return {std::move(node), Cell::Kind::content, 0}; }
// Empty room that takes what the other cells leave.
Cell fill(double shares = 1);
NodePtr row(std::vector<Cell> cells, VAlign valign = VAlign::centre);

// Rows whose share cells line up as the columns of one table (a receipt's item lines under
// their titles): a column is as wide in every row of the set. Where a column's cells need more
// than its share to stay whole (Node::leastWidth: a figure, a text's widest word), it takes that
// from the columns whose cells need less than theirs, in proportion to what each can spare; a
// figure still too wide is made smaller. Where every cell fits its share, the shares hold. The
// rows of one set have the same cells, with the same room left for their shares.
class ColumnSet;
std::shared_ptr<ColumnSet> columnSet();
NodePtr row(std::vector<Cell> cells, VAlign valign, const std::shared_ptr<ColumnSet> &columns);

// Items at their natural widths, left to right in reading order, onto as many lines as needed.
NodePtr wrap(std::vector<NodePtr> items, double spacing, double lineSpacing);

// A table over the full width, its columns as wide as their content needs; the head row is
// repeated on every page the table runs onto. A cell of digits and number marks is a figure
// (TextOptions::figure): its column is never narrower than it while the page has the room, and
// on a table too wide for the page it is made smaller, not broken.
struct TableStyle
{
    TextStyle head{};
    QColor headBackground{};
    TextStyle body{};
    // Behind every second body row; invalid: none.
    QColor band{};
    double padding = 5;
};
NodePtr table(QStringList head, std::vector<QStringList> rows, const TableStyle &style);

// A long table's texts shaped on several threads at once, before its layout, each thread with
// its own fonts. The body rows of the tables among `body` are cut into stretches of consecutive
// rows, one for each two of the `shapers` threads (the last alone when they are odd), each
// starting as the even shares of its two. `shapeShare` shapes into `context`, a few rows at a
// time, the rows shaper `shaper` claims: the first of two from its stretch's front, the second
// from its back, until they meet, so a thread held up (its core busy with other work) shapes
// fewer rows and the other more. It keeps what it measured of them; `takeSizes`, on the thread
// that lays `body` out once the one that shaped is done, gives those texts their sizes only:
// the layout measures them without shaping them again, and a text it is then asked to draw is
// shaped as it is first drawn.
class ShapingRows;
struct MeasuredShare;
std::shared_ptr<ShapingRows> shapingRows(const std::vector<NodePtr> &body, int shapers);
std::shared_ptr<MeasuredShare> shapeShare(const Context &context, ShapingRows &rows, int shaper);
void takeSizes(const MeasuredShare &measured);
// The body rows of the tables among `body`.
std::size_t tableRows(const std::vector<NodePtr> &body);

} // namespace Pdf
