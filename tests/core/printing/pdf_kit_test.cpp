#include "core/printing/pdf_brand.h"
#include "core/printing/pdf_document.h"
#include "core/utils/large_blocks.h"
#include "support/await_task.h"
#include "support/pdf_tools.h"

#include <QBuffer>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

using namespace Pdf;

namespace {

// Where each recorded node was painted.
struct Painted
{
    QString name;
    QRectF area;
};

class PdfKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_device.setResolution(72);
        theme = TestSupport::await(PdfBrandCache().brandFor(Session(json::object{}))).theme();
    }

    Context context(Direction direction = Direction::ltr, TextLayer *layer = nullptr)
    {
        return Context(theme, direction, &m_device, layer);
    }

    QPaintDevice *device() { return &m_device; }

    // A node of a fixed size that writes down where it was painted.
    NodePtr probe(const QString &name, double width, double height)
    {
        return canvas({width, height, [this, name](QPainter &, const QRectF &area) { painted.push_back({name, area}); }});
    }

    // Paints `node` at `width` onto a scratch image and returns what the probes recorded.
    std::vector<Painted> paint(const NodePtr &node, double width, Direction direction = Direction::ltr)
    {
        painted.clear();
        const Context ctx = context(direction);
        QImage image(1, 1, QImage::Format_ARGB32);
        QPainter painter(&image);
        node->paint(ctx, painter, QRectF(0, 0, width, node->height(ctx, width)));
        return painted;
    }

    Theme theme;
    std::vector<Painted> painted;

private:
    QBuffer m_buffer;
    QPdfWriter m_device{&m_buffer};
};

// The text objects ("BT" to "ET") drawn in a document's page contents, without the invisible
// ones the finished document adds to start a right-to-left word at its right edge.
int kitTextObjects(const QByteArray &pdf)
{
    int count = 0;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        const qsizetype from = at + 7;
        const qsizetype to = pdf.indexOf("endstream", from);
        if (to < 0)
            break;
        // qUncompress wants the length first; it grows its buffer when the guess is short.
        QByteArray packed(4, '\0');
        packed[0] = 0x01;
        packed += pdf.mid(from, to - from);
        // Only zlib streams: the pictures are not.
        const QByteArray content = packed.at(4) == 0x78 ? qUncompress(packed) : QByteArray();
        if (content.contains(" Tf "))
            count += int(content.count("\nBT\n") - content.count("100 Tz\nET\n"));
        at = to;
    }
    return count;
}

} // namespace

TEST_F(PdfKitTest, RowCellsTakeTheirWidthsInReadingOrder)
{
    const auto cell = [this](const char *name, double naturalWidth) { return probe(QString::fromLatin1(name), naturalWidth, 10); };
    struct Case
    {
        Direction direction;
        std::vector<double> lefts;
    };
    const std::vector<double> widths{20, 30, 50, 100};
    const Case cases[] = {{Direction::ltr, {0, 20, 50, 100}}, {Direction::rtl, {180, 150, 100, 0}}};
    for (const Case &c : cases) {
        const NodePtr node = row({fixed(cell("fixed", 0), 20), content(cell("content", 30)), share(cell("one", 0), 1),
                                  share(cell("two", 0), 2)});
        const std::vector<Painted> got = paint(node, 200, c.direction);
        ASSERT_EQ(got.size(), 4u);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].area.left(), c.lefts[i]) << got[i].name.toStdString();
            EXPECT_DOUBLE_EQ(got[i].area.width(), widths[i]) << got[i].name.toStdString();
        }
    }
}

// A cell that needs `least` points to stay whole, and writes down where it was painted.
class LeastProbe final : public Node
{
public:
    LeastProbe(std::vector<Painted> &painted, QString name, double least)
        : m_painted(painted), m_name(std::move(name)), m_least(least)
    {
    }
    double height(const Context &, double) override { return 10; }
    double leastWidth(const Context &) override { return m_least; }
    void paint(const Context &, QPainter &, const QRectF &area) override { m_painted.push_back({m_name, area}); }

private:
    std::vector<Painted> &m_painted;
    QString m_name;
    double m_least;
};

// Rows of a column set keep the shares where every cell fits; a column short of what its cells
// need takes room from those that can spare it, by what each spares, and keeps 3 points from
// its neighbour; where nothing can be spared, the columns keep their shares and the cells after
// the first stand 3 points from the one before.
TEST_F(PdfKitTest, ARowsColumnsAreTheSetsColumns)
{
    constexpr double kGap = 3;
    struct Case
    {
        const char *name;
        std::vector<double> least; // of the first row's cells; the second row's need nothing
        std::vector<double> widths;
        std::vector<double> gaps;
    };
    // 110 points at shares 5, 3 and 3: 50, 30 and 30.
    const double moved = 40 + kGap - 30;
    const double spares[] = {50 - (20 + kGap), 30 - (25 + kGap)};
    const Case cases[] = {
        {"all fit", {20, 25, 25}, {50, 30, 30}, {0, 0, 0}},
        {"the first spares most", {20, 40, 25},
         {50 - moved * spares[0] / (spares[0] + spares[1]), 40 + kGap, 30 - moved * spares[1] / (spares[0] + spares[1])},
         {0, 0, 0}},
        {"none spares", {48, 40, 29}, {50, 30, 30}, {0, kGap, kGap}},
    };
    for (const Case &c : cases)
        for (const Direction direction : {Direction::ltr, Direction::rtl}) {
            SCOPED_TRACE(c.name);
            const auto cells = [&](const char *row, const std::vector<double> &least) {
                std::vector<Cell> out;
                const double shares[] = {5, 3, 3};
                for (std::size_t i = 0; i < 3; ++i)
                    out.push_back(share(std::make_shared<LeastProbe>(painted, QStringLiteral("%1%2").arg(QLatin1String(row)).arg(i),
                                                                     least[i]),
                                        shares[i]));
                return out;
            };
            const std::shared_ptr<ColumnSet> set = columnSet();
            const NodePtr first = row(cells("a", c.least), VAlign::centre, set);
            const NodePtr second = row(cells("b", {0, 0, 0}), VAlign::centre, set);
            const std::vector<Painted> a = paint(first, 110, direction);
            const std::vector<Painted> b = paint(second, 110, direction);
            ASSERT_EQ(a.size(), 3u);
            ASSERT_EQ(b.size(), 3u);
            double along = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                const double width = c.widths[i] - c.gaps[i];
                const double left = direction == Direction::ltr ? along + c.gaps[i] : 110 - along - c.gaps[i] - width;
                EXPECT_NEAR(a[i].area.left(), left, 1e-9) << i;
                EXPECT_NEAR(a[i].area.width(), width, 1e-9) << i;
                EXPECT_EQ(b[i].area.left(), a[i].area.left()) << "lined up " << i;
                EXPECT_EQ(b[i].area.width(), a[i].area.width()) << "lined up " << i;
                along += c.widths[i];
            }
        }
}

// A figure is never broken across lines: drawn as any text where it fits, made smaller on its
// one line where it does not. What a text needs to stay whole: a figure all of it, a wrapping
// text its widest word, a title that shrinks nothing.
TEST_F(PdfKitTest, AFigureKeepsItsLine)
{
    const Context ctx = context();
    const TextStyle style{.size = 9};
    const QString amount = QStringLiteral("15,277.68");
    const double line = text(amount, style)->height(ctx, 200);
    const double natural = text(amount, style)->naturalWidth(ctx);
    const NodePtr figure = text(amount, style, {.align = Align::end, .figure = true});
    EXPECT_DOUBLE_EQ(figure->height(ctx, natural), line);
    EXPECT_GT(text(amount, style)->height(ctx, natural / 2), 1.5 * line) << "a plain text breaks anywhere";
    const double shrunk = figure->height(ctx, natural / 2);
    EXPECT_LT(shrunk, line);
    EXPECT_GT(shrunk, 0.4 * line);

    // Drawn into half its width, its ink stays there, on one line of ink.
    QImage image(4 * 100, 4 * 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(4, 4);
        figure->paint(ctx, painter, QRectF(10, 5, natural / 2, shrunk));
    }
    int left = image.width(), right = -1;
    std::vector<bool> inkRows(std::size_t(image.height()), false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                inkRows[std::size_t(y)] = true;
            }
    EXPECT_GE(left, 4 * 10 - 1);
    EXPECT_LE(right, 4 * (10 + natural / 2) + 1);
    const auto firstInk = std::find(inkRows.begin(), inkRows.end(), true);
    const auto lastInk = std::find(inkRows.rbegin(), inkRows.rend(), true).base();
    EXPECT_TRUE(std::all_of(firstInk, lastInk, [](bool ink) { return ink; })) << "one band of ink";

    EXPECT_DOUBLE_EQ(figure->leastWidth(ctx), natural);
    EXPECT_NEAR(text(QStringLiteral("Sugar Sugar Sugar"), style)->leastWidth(ctx),
                text(QStringLiteral("Sugar"), style)->naturalWidth(ctx), 1e-6);
    EXPECT_EQ(text(QStringLiteral("Quantity"), style, {.shrinkToFit = true})->leastWidth(ctx), 0);
}

TEST_F(PdfKitTest, RowCentresItsCellsOnTheTallest)
{
    const std::vector<Painted> got = paint(row({content(probe("low", 10, 10)), content(probe("tall", 10, 30))}), 100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_DOUBLE_EQ(got[0].area.top(), 10);
    EXPECT_DOUBLE_EQ(got[1].area.top(), 0);
}

TEST_F(PdfKitTest, WrapFlowsOntoNewLinesFromTheReadingStart)
{
    const auto items = [this] {
        return std::vector<NodePtr>{probe("a", 40, 10), probe("b", 40, 20), probe("c", 40, 10)};
    };
    const NodePtr ltr = wrap(items(), 10, 4);
    EXPECT_DOUBLE_EQ(ltr->height(context(), 100), 20 + 4 + 10);
    std::vector<Painted> got = paint(ltr, 100);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].area.topLeft(), QPointF(0, 0));
    EXPECT_EQ(got[1].area.topLeft(), QPointF(50, 0));
    EXPECT_EQ(got[2].area.topLeft(), QPointF(0, 24));

    got = paint(wrap(items(), 10, 4), 100, Direction::rtl);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].area.topLeft(), QPointF(60, 0));
    EXPECT_EQ(got[1].area.topLeft(), QPointF(10, 0));
    EXPECT_EQ(got[2].area.topLeft(), QPointF(60, 24));
}

TEST_F(PdfKitTest, OneLineTextsAreCutAndOthersWrap)
{
    const QString longText = QStringLiteral("A very long product name that cannot possibly fit on one narrow sticker line");
    const TextStyle style{.size = 9};
    const Context ctx = context();
    const double single = text(QStringLiteral("Short"), style)->height(ctx, 80);
    EXPECT_GT(single, 9);
    EXPECT_DOUBLE_EQ(text(longText, style, {.oneLine = true})->height(ctx, 80), single);
    EXPECT_GT(text(longText, style)->height(ctx, 80), 3 * single);
    EXPECT_DOUBLE_EQ(text(QStringLiteral("Pen\nSN: 1"), style)->height(ctx, 200), 2 * single) << "a line break starts a line";
    EXPECT_DOUBLE_EQ(text(QString(), style)->height(ctx, 80), single) << "an empty text is an empty line";

    const NodePtr word = text(QStringLiteral("Sugar"), style);
    const NodePtr words = text(QStringLiteral("Sugar Sugar"), style);
    EXPECT_GT(words->naturalWidth(ctx), 1.9 * word->naturalWidth(ctx));
    EXPECT_DOUBLE_EQ(words->height(ctx, words->naturalWidth(ctx)), single) << "fits on one line at its natural width";
}

TEST_F(PdfKitTest, AlignedChildSitsAtItsSideOfTheWidth)
{
    struct Case
    {
        Align align;
        Direction direction;
        double left;
    };
    const Case cases[] = {{Align::start, Direction::ltr, 0},  {Align::end, Direction::ltr, 70}, {Align::centre, Direction::ltr, 35},
                          {Align::start, Direction::rtl, 70}, {Align::end, Direction::rtl, 0}};
    for (const Case &c : cases) {
        const std::vector<Painted> got = paint(aligned(probe("x", 30, 5), c.align), 100, c.direction);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_DOUBLE_EQ(got[0].area.left(), c.left) << int(c.align) << " " << int(c.direction);
    }
}

TEST_F(PdfKitTest, ContentPageIsExactlyAsTallAsItsContent)
{
    const PageFormat format = PdfBrand::thermal(72, 3);
    const QByteArray pdf = contentPage(theme, Direction::ltr, format, column({probe("a", 0, 100), space(50.5), probe("b", 0, 150)}));
    ASSERT_EQ(PdfTools::pageCount(pdf), 1);
    const QSizeF size = PdfTools::pageSize(pdf);
    EXPECT_NEAR(size.width(), 204.094, 0.001);
    EXPECT_NEAR(size.height(), 300.5 + 2 * 4.252, 0.001);
}

#if defined(__GLIBC__)
// The writer keeps large blocks in the heap while it works; a program that has its large blocks
// mapped from the system and handed back still has that after a document was written.
TEST_F(PdfKitTest, AWrittenDocumentLeavesTheProcesssLargeBlockBounds)
{
    const LargeBlocks::Bounds program{.mmapThreshold = 256 * 1024, .trimThreshold = 128 * 1024};
    LargeBlocks::setProcessBounds(program);
    contentPage(theme, Direction::ltr, PdfBrand::thermal(72, 3), probe("a", 0, 100));
    EXPECT_EQ(LargeBlocks::applied(), program);
    // More than the heap can hold free after the writer (its trim bound while it works is 64 MiB):
    // the blocks past what it holds come from the system only under the program's bound.
    const std::size_t mappedBefore = mallinfo2().hblks;
    std::vector<void *> blocks(160);
    for (void *&block : blocks)
        block = std::malloc(1024 * 1024);
    const std::size_t mapped = mallinfo2().hblks - mappedBefore;
    for (void *block : blocks)
        std::free(block);
    EXPECT_GE(mapped, 50u);
    // Where a document leaves the bounds when the program set none, for the tests after this one.
    LargeBlocks::setProcessBounds({.mmapThreshold = 16 * 1024 * 1024, .trimThreshold = 32 * 1024 * 1024});
}
#endif

TEST_F(PdfKitTest, FixedPagesKeepTheirSizeToTheThousandth)
{
    const QSizeF sticker(mm(50), mm(30));
    const QByteArray pdf = fixedPages(theme, Direction::ltr, sticker, {}, {probe("a", 0, 10), probe("b", 0, 10)});
    ASSERT_EQ(PdfTools::pageCount(pdf), 2);
    for (int page = 1; page <= 2; ++page) {
        EXPECT_NEAR(PdfTools::pageSize(pdf, page).width(), 141.732, 0.001);
        EXPECT_NEAR(PdfTools::pageSize(pdf, page).height(), 85.039, 0.001);
    }
    EXPECT_EQ(PdfTools::pageCount(fixedPages(theme, Direction::ltr, sticker, {}, {})), 0);
}

TEST_F(PdfKitTest, FlowLaysEveryPageOutBeforeFootersAreDrawn)
{
    std::vector<std::pair<int, int>> footers;
    std::vector<NodePtr> body;
    for (int i = 0; i < 30; ++i)
        body.push_back(probe(QStringLiteral("row %1").arg(i), 0, 100));
    // 785 points inside the margins, less 50 of header and 30 of footer: 7 rows a page.
    Flow flow{[this](int, int) { return probe("header", 0, 50); },
              [&footers](int page, int count) {
                  return canvas({0, 30, [&footers, page, count](QPainter &, const QRectF &) { footers.emplace_back(page, count); }});
              },
              body};
    painted.clear();
    const QByteArray pdf = flowPages(theme, Direction::ltr, {mm(210), mm(297), QMarginsF(28, 28, 28, 28)}, flow);
    EXPECT_EQ(PdfTools::pageCount(pdf), 5);
    EXPECT_EQ(footers, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    int rows = 0;
    for (const Painted &p : painted)
        if (p.name.startsWith(QLatin1String("row"))) {
            ++rows;
            EXPECT_LE(p.area.bottom(), mm(297) - 28 - 30 + 1e-6) << p.name.toStdString() << " runs into the footer";
            EXPECT_GE(p.area.top(), 28 + 50 - 1e-6) << p.name.toStdString() << " runs into the header";
        }
    EXPECT_EQ(rows, 30);
}

TEST_F(PdfKitTest, FlowBreaksBoxesBetweenTheirLinesAndMovesWholeNodesOn)
{
    std::vector<NodePtr> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back(probe(QStringLiteral("line %1").arg(i), 0, 30));
    // 40 lines of 30 points in a padded box do not fit one page; a node taller than a page
    // cannot break and still ends up printed, once.
    Flow flow{nullptr, nullptr,
              {box(column(lines), {.border = 1, .padding = QMarginsF(5, 5, 5, 5)}), probe("tall", 0, 2000), probe("after", 0, 10)}};
    painted.clear();
    const QByteArray pdf = flowPages(theme, Direction::ltr, {mm(210), mm(297), QMarginsF(28, 28, 28, 28)}, flow);
    EXPECT_EQ(PdfTools::pageCount(pdf), 4);
    std::vector<QString> order;
    for (const Painted &p : painted)
        order.push_back(p.name);
    ASSERT_EQ(order.size(), 42u);
    EXPECT_EQ(order[39], QStringLiteral("line 39"));
    EXPECT_EQ(order[40], QStringLiteral("tall"));
    EXPECT_EQ(order[41], QStringLiteral("after"));
}

// A table keeps each row's height once measured, for the pages that ask the rest of it again;
// measured at another width, its rows wrap anew: its height and where it breaks are those of a
// table measured only at that width.
TEST_F(PdfKitTest, ATableMeasuredAtAnotherWidthTakesTheHeightsOfThatWidth)
{
    const auto make = [] {
        std::vector<QStringList> rows;
        for (int i = 0; i < 30; ++i)
            rows.push_back({QStringLiteral("3 Feb 2026"), QStringLiteral("Sales invoice INV-%1 for the corner shop").arg(i),
                            QStringLiteral("1,250.00")});
        return table({QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Amount")}, rows, {});
    };
    const Context ctx = context();
    const NodePtr fresh = make();
    const NodePtr remeasured = make();
    const double wide = remeasured->height(ctx, 500);
    const double narrow = fresh->height(ctx, 160);
    ASSERT_GT(narrow, wide);
    EXPECT_EQ(remeasured->height(ctx, 160), narrow);
    const std::optional<Node::Parts> freshParts = fresh->split(ctx, 160, narrow / 2);
    const std::optional<Node::Parts> parts = remeasured->split(ctx, 160, narrow / 2);
    ASSERT_TRUE(freshParts && parts);
    EXPECT_EQ(parts->head->height(ctx, 160), freshParts->head->height(ctx, 160));
    EXPECT_EQ(parts->tail->height(ctx, 160), freshParts->tail->height(ctx, 160));
    // Back at the first width, its first height again.
    EXPECT_EQ(remeasured->height(ctx, 500), wide);
}

TEST_F(PdfKitTest, ImagesDrawnSmallerKeepTheirOwnPixels)
{
    // Large pictures are scaled down once per size and kept: a second picture of the same size,
    // or the same picture repainted, must still show its own colour.
    QImage picture(1200, 1200, QImage::Format_RGB32);
    const auto colourDrawn = [&](const QImage &image) {
        const QByteArray pdf = fixedPages(theme, Direction::ltr, QSizeF(40, 40), {}, {imageInSquare(image, 40)});
        // The picture is compressed in the document: a channel may come back one step off.
        const QColor drawn = PdfTools::render(pdf, 72).pixelColor(20, 20);
        return QColor(drawn.red() > 128 ? 255 : 0, drawn.green() > 128 ? 255 : 0, drawn.blue() > 128 ? 255 : 0);
    };
    picture.fill(Qt::red);
    EXPECT_EQ(colourDrawn(picture), QColor(Qt::red));
    picture.fill(Qt::blue);
    EXPECT_EQ(colourDrawn(picture), QColor(Qt::blue));
    QImage other(1200, 1200, QImage::Format_RGB32);
    other.fill(Qt::green);
    EXPECT_EQ(colourDrawn(other), QColor(Qt::green));
    EXPECT_EQ(colourDrawn(picture), QColor(Qt::blue));
}

// A number with its sign reads with the sign on its left in either direction: printed texts
// carry no direction marks, and laid out right to left the sign went to the number's right
// ("50-").
// The PDF writer makes a text object of every glyph run it is given, and a table of thousands
// of rows was mostly text objects of one word or one blank each. A line of one pen and one
// font is one text object, and still reads back word by word as it was typed.
TEST_F(PdfKitTest, ALineOfOnePenAndFontIsOneTextObject)
{
    const TextStyle body{.size = 9};
    const TextStyle grey{.size = 9, .color = QColor(0x61, 0x61, 0x61)};
    const struct
    {
        const char *name;
        Direction direction;
        NodePtr node;
        int objects;
        QStringList reads;
    } cases[] = {
        {"words", Direction::ltr, text(QStringLiteral("Sale invoice S-1024 paid in cash"), body), 1,
         {QStringLiteral("Sale invoice S-1024 paid in cash")}},
        {"Arabic words", Direction::rtl, text(QStringLiteral("فاتورة بيع نقدي"), body), 1,
         {QStringLiteral("فاتورة بيع نقدي")}},
        {"a grey label and its value", Direction::ltr,
         text({{QStringLiteral("Name: "), grey}, {QStringLiteral("Karim Mansour"), body}}), 2,
         {QStringLiteral("Name: Karim Mansour")}},
        {"two lines", Direction::ltr, text(QStringLiteral("Office coffee filter\nSerial 1024 B"), body), 2,
         {QStringLiteral("Office coffee filter"), QStringLiteral("Serial 1024 B")}},
        {"table cells", Direction::ltr,
         table({QStringLiteral("Date"), QStringLiteral("Description")},
               {{QStringLiteral("3 Feb 2026"), QStringLiteral("Sale invoice S-1024")},
                {QStringLiteral("4 Feb 2026"), QStringLiteral("Cash payment received")}},
               {.head = {.size = 9, .bold = true}, .body = body}),
         6,
         {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("3 Feb 2026"),
          QStringLiteral("Sale invoice S-1024"), QStringLiteral("Cash payment received")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = contentPage(theme, c.direction, {.width = 400, .margins = QMarginsF(10, 10, 10, 10)}, c.node);
        EXPECT_EQ(kitTextObjects(pdf), c.objects);
        const QString read = PdfTools::text(pdf).simplified();
        for (const QString &phrase : c.reads)
            EXPECT_TRUE(read.contains(PdfTools::normalised(phrase))) << phrase.toStdString() << " in " << read.toStdString();
    }
}

TEST_F(PdfKitTest, ASignedNumberKeepsItsSignOnTheLeftInEitherDirection)
{
    // The heights of the page's marks from the left, a mark being columns of ink between
    // blank ones.
    const auto marks = [&](const QString &said, Direction direction) {
        const QByteArray pdf = fixedPages(theme, direction, QSizeF(120, 30), {}, {text(said, {.size = 12})});
        const QImage page = PdfTools::render(pdf, 150, 1, false).convertToFormat(QImage::Format_Grayscale8);
        std::vector<int> heights;
        int top = -1;
        int bottom = -1;
        for (int x = 0; x < page.width(); ++x) {
            int columnTop = -1;
            int columnBottom = -1;
            for (int y = 0; y < page.height(); ++y)
                if (qGray(page.pixel(x, y)) < 128) {
                    columnTop = columnTop < 0 ? y : columnTop;
                    columnBottom = y;
                }
            if (columnTop >= 0) {
                top = top < 0 ? columnTop : std::min(top, columnTop);
                bottom = std::max(bottom, columnBottom);
            } else if (top >= 0) {
                heights.push_back(bottom - top + 1);
                top = bottom = -1;
            }
        }
        return heights;
    };
    for (const QString &said : {QStringLiteral("-50"), QStringLiteral("-1,234.50")})
        for (const Direction direction : {Direction::ltr, Direction::rtl}) {
            SCOPED_TRACE(said.toStdString() + (direction == Direction::rtl ? " right to left" : " left to right"));
            const std::vector<int> heights = marks(said, direction);
            ASSERT_GE(heights.size(), 3u);
            // The minus is a flat bar; the digits stand several times as tall.
            EXPECT_LT(heights.front() * 3, *std::max_element(heights.begin(), heights.end()));
        }
}

// A document shapes a text once and draws every later copy of it (the same words in the same
// style, at the same width) from what it gathered then. Each copy must still come out as a
// text laid out on its own does: its own colour, weight and size, its own alignment at its own
// width, a wrap where it does not fit, and the same pieces for the text layer.
namespace {

// What two drawings told the text layer, piece by piece.
void expectSamePieces(const std::vector<TextLayer::Piece> &drawn, const std::vector<TextLayer::Piece> &expected)
{
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].text, expected[i].text);
        EXPECT_EQ(drawn[i].glyphs, expected[i].glyphs);
        EXPECT_EQ(drawn[i].rightToLeft, expected[i].rightToLeft);
        EXPECT_EQ(drawn[i].blanksOnRight, expected[i].blanksOnRight);
    }
}

} // namespace

TEST_F(PdfKitTest, TextsShapedOnceForTheDocumentDrawAsTextsShapedAlone)
{
    struct Drawn
    {
        QString said;
        TextStyle style;
        TextOptions options;
        double width;
    };
    const QString money = QStringLiteral("1,250.00");
    const QString words = QStringLiteral("فاتورة بيع رقم INV-1024 (كاش)");
    const struct
    {
        const char *name;
        Direction direction;
        std::vector<Drawn> texts;
    } cases[] = {
        {"one text in several styles",
         Direction::ltr,
         {{money, {.size = 9}, {}, 120},
          {money, {.size = 9, .bold = true}, {}, 120},
          {money, {.size = 9, .color = QColor(0x61, 0x61, 0x61)}, {}, 120},
          {money, {.size = 12}, {}, 120},
          {money, {.size = 9}, {}, 120}}},
        {"one text at several widths and sides",
         Direction::ltr,
         {{money, {.size = 9}, {.align = Align::end}, 80},
          {money, {.size = 9}, {.align = Align::end}, 200},
          {money, {.size = 9}, {.align = Align::centre}, 200},
          {money, {.size = 9}, {.align = Align::end}, 80.001},
          {money, {.size = 9}, {}, 200}}},
        {"right to left, fitting and wrapped",
         Direction::rtl,
         {{words, {.size = 9}, {}, 300},
          {words, {.size = 9}, {}, 60},
          {words, {.size = 9}, {.align = Align::end}, 300},
          {words, {.size = 9}, {}, 300},
          {QStringLiteral("-50"), {.size = 9}, {}, 100},
          {QStringLiteral("-50"), {.size = 9}, {}, 100}}},
        // The letters of a word's glyphs are found once and reused wherever the same word is
        // shaped the same way: a ligature (لا) and a mark (ّ) in other texts, weights and sizes.
        {"right to left words met again in other texts",
         Direction::rtl,
         {{QStringLiteral("سلام محمّد"), {.size = 9}, {}, 300},
          {QStringLiteral("محمّد سلام 12"), {.size = 9}, {}, 300},
          {QStringLiteral("سلام"), {.size = 9, .bold = true}, {}, 300},
          {QStringLiteral("محمّد (سلام) لا"), {.size = 12}, {}, 300},
          {QStringLiteral("سلام محمّد"), {.size = 9}, {.align = Align::end}, 200},
          {QStringLiteral("بيع رقم"), {.size = 9}, {}, 300},
          {QStringLiteral("رقم بيع"), {.size = 9}, {}, 300}}},
    };
    // Draws the texts one under the other; `shared` gives them one context, so every copy after
    // the first is drawn from what the first gathered, else each has a context of its own.
    const auto draw = [&](Direction direction, const std::vector<Drawn> &texts, bool shared, TextLayer &layer) {
        QImage image(320, 40 * int(texts.size()), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        layer.startPage();
        const Context one = context(direction, &layer);
        double y = 0;
        for (const Drawn &drawn : texts) {
            const Context own = context(direction, &layer);
            const Context &ctx = shared ? one : own;
            const NodePtr node = text(drawn.said, drawn.style, drawn.options);
            // Measured as a table measures its cells: natural width first.
            node->naturalWidth(ctx);
            const double height = node->height(ctx, drawn.width);
            node->paint(ctx, painter, QRectF(4, y, drawn.width, height));
            y += 40;
        }
        return image;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TextLayer sharedLayer;
        TextLayer aloneLayer;
        const QImage shared = draw(c.direction, c.texts, true, sharedLayer);
        const QImage alone = draw(c.direction, c.texts, false, aloneLayer);
        EXPECT_TRUE(shared == alone);
        expectSamePieces(sharedLayer.pages().front(), aloneLayer.pages().front());
    }
}

// A text with digits (an amount, a date, an invoice's description) in a font that draws its
// digits alike is laid out once for its shape ("00,000.00", "فاتورة بيع رقم INV-0000") and
// drawn from that shape's glyphs with its own digits put in. Each must still come out as the
// text laid out on its own does (a text of two spans never goes by its shape): the same pixels,
// magnified so that a glyph a 64th of a point off shows, and the same pieces for the text
// layer; with no text layer (a line of Arabic and digits is then laid out itself); in a font
// whose digits differ in width; where a text does not fit on one line; and where two runs of
// digits read alike in the shape ("12 / 12", laid out itself).
TEST_F(PdfKitTest, TextsDrawnFromTheirDigitShapeDrawAsTextsLaidOutAlone)
{
    struct Drawn
    {
        QString said;
        TextStyle style;
        TextOptions options;
        double width;
    };
    const std::vector<Drawn> texts = {
        {QStringLiteral("1,250.00"), {.size = 9}, {.align = Align::end}, 120},
        {QStringLiteral("8,407.35"), {.size = 9}, {.align = Align::end}, 120},
        {QStringLiteral("9,999.99"), {.size = 9}, {.align = Align::centre}, 90.5},
        {QStringLiteral("3,141.59"), {.size = 9, .bold = true}, {}, 120},
        {QStringLiteral("7,100.42"), {.size = 11, .color = QColor(0x61, 0x61, 0x61)}, {.align = Align::end}, 100},
        {QStringLiteral("-4,620.75"), {.size = 9}, {.align = Align::end}, 120},
        {QStringLiteral("-1,111.11"), {.size = 9}, {}, 120},
        {QStringLiteral("2026-12-31"), {.size = 9}, {}, 120},
        {QStringLiteral("2025-07-04"), {.size = 9}, {.align = Align::end}, 120},
        {QStringLiteral("09:30"), {.size = 9, .letterSpacing = 0.5}, {}, 120},
        {QStringLiteral("17:45"), {.size = 9, .letterSpacing = 0.5}, {}, 120},
        {QStringLiteral("31/12/2026"), {.size = 9}, {.direction = Direction::ltr}, 120},
        {QStringLiteral("123,456,789.01"), {.size = 9}, {}, 30},
        {QStringLiteral("5"), {.size = 9}, {.align = Align::end}, 40},
        {QStringLiteral("فاتورة بيع رقم INV-1024"), {.size = 9}, {}, 200},
        {QStringLiteral("فاتورة بيع رقم INV-7"), {.size = 9}, {.align = Align::end}, 200},
        {QStringLiteral("Sales invoice INV-2048"), {.size = 9, .bold = true}, {}, 200},
        {QStringLiteral("9 يناير 2026"), {.size = 9}, {}, 120},
        {QStringLiteral("31 يوليو 2025"), {.size = 9}, {}, 120},
        {QStringLiteral("3 / 12"), {.size = 9}, {.align = Align::centre, .direction = Direction::ltr}, 120},
        {QStringLiteral("12 / 12"), {.size = 9}, {.align = Align::centre, .direction = Direction::ltr}, 120},
        {QStringLiteral("08:00 - 16:30"), {.size = 9}, {}, 120},
        {QStringLiteral("رصيد 1,250.00 - 30"), {.size = 9}, {}, 200},
        {QStringLiteral("INV-1024 فاتورة بيع رقم طويلة جدا"), {.size = 9}, {}, 70},
        {QStringLiteral("15,277.68"), {.size = 9}, {.align = Align::end, .figure = true}, 120},
        {QStringLiteral("12,375.40"), {.size = 9}, {.align = Align::centre, .figure = true}, 20},
    };
    QStringList proportional = theme.families;
    proportional.prepend(QStringLiteral("Tajawal"));
    const struct
    {
        const char *name;
        Direction direction;
        QStringList families;
        bool layered;
    } cases[] = {
        {"left to right", Direction::ltr, theme.families, true},
        {"right to left", Direction::rtl, theme.families, true},
        {"no text layer", Direction::rtl, theme.families, false},
        {"digits of different widths", Direction::rtl, proportional, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Theme own = theme;
        own.families = c.families;
        const auto draw = [&](bool shaped, TextLayer &layer) {
            QImage image(4 * 240, 4 * 30 * int(texts.size()), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(4, 4);
            layer.startPage();
            const Context ctx(own, c.direction, device(), c.layered ? &layer : nullptr);
            double y = 0;
            for (const Drawn &drawn : texts) {
                const NodePtr node = shaped ? text(drawn.said, drawn.style, drawn.options)
                                            : text(std::vector<Span>{{drawn.said, drawn.style}, {QString(), drawn.style}},
                                                   drawn.options);
                node->naturalWidth(ctx);
                const double height = node->height(ctx, drawn.width);
                node->paint(ctx, painter, QRectF(4, y, drawn.width, height));
                y += 30;
            }
            return image;
        };
        TextLayer shapedLayer;
        TextLayer aloneLayer;
        const QImage shaped = draw(true, shapedLayer);
        const QImage alone = draw(false, aloneLayer);
        EXPECT_TRUE(shaped == alone);
        expectSamePieces(shapedLayer.pages().front(), aloneLayer.pages().front());
        EXPECT_EQ(shapedLayer.pages().front().empty(), !c.layered);
    }
}

// The glyphs of right-to-left words and the spaces between them are cut from one run the line
// draws for all of them. A text of one style with an empty second span is drawn by asking the
// line piece by piece: both must draw the same pixels and tell the text layer the same letters
// of the same glyphs, whether the run could be cut or not (a joiner drawn as a space glyph, a
// space that is not a plain one, two spaces, marks, a ligature, a wrapped text).
TEST_F(PdfKitTest, RightToLeftWordsCutFromOneRunDrawAsWordsAskedOneByOne)
{
    const struct
    {
        const char *name;
        Direction direction;
        QString said;
        double width;
    } cases[] = {
        {"words and a Latin number", Direction::rtl, QStringLiteral("فاتورة بيع رقم INV-1024"), 300},
        {"two spaces, a mark and a ligature", Direction::rtl, QStringLiteral("سلام  محمّد لا سلام"), 300},
        {"brackets between words", Direction::rtl, QStringLiteral("محمّد (سلام) بيع رقم"), 300},
        {"a joiner inside a word", Direction::rtl, QStringLiteral("بيع\u200Cرقم سلام محمد"), 300},
        {"a space that is not a plain one", Direction::rtl, QStringLiteral("سلام\u00A0محمد بيع رقم"), 300},
        {"wrapped onto several lines", Direction::rtl, QStringLiteral("فاتورة بيع رقم سلام محمد فاتورة بيع"), 60},
        {"inside a left-to-right line", Direction::ltr, QStringLiteral("Paid to سلام محمد بيع on time"), 300},
    };
    const TextStyle style{.size = 9};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TextLayer cutLayer;
        TextLayer askedLayer;
        const auto draw = [&](const NodePtr &node, TextLayer &layer) {
            QImage image(320, 120, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            layer.startPage();
            const Context ctx = context(c.direction, &layer);
            node->naturalWidth(ctx);
            node->paint(ctx, painter, QRectF(4, 4, c.width, node->height(ctx, c.width)));
            return image;
        };
        const QImage cut = draw(text(c.said, style), cutLayer);
        const QImage asked = draw(text(std::vector<Span>{{c.said, style}, {QString(), style}}), askedLayer);
        EXPECT_TRUE(cut == asked);
        expectSamePieces(cutLayer.pages().front(), askedLayer.pages().front());
    }
}

// The allocator is told to keep large blocks while a document is written and set back when the
// last one ends: documents written on two threads at once, each starting and ending while the
// other is half done, come out as one written alone.
TEST_F(PdfKitTest, DocumentsWrittenAtOnceOnTwoThreadsReadAsOneWrittenAlone)
{
    const auto write = [](const Theme &theme) {
        std::vector<NodePtr> body;
        for (int i = 0; i < 120; ++i)
            body.push_back(text(QStringLiteral("Line %1 فاتورة 1,250.00").arg(i), {.size = 9}));
        return flowPages(theme, Direction::rtl, {mm(210), mm(297), QMarginsF(28, 28, 28, 28)}, Flow{{}, {}, body});
    };
    const QByteArray alone = write(theme);
    ASSERT_GT(PdfTools::pageCount(alone), 1);
    const QString expected = PdfTools::text(alone);
    constexpr int kEach = 3;
    std::vector<QByteArray> written[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&write, &out = written[t], theme = theme] {
            for (int i = 0; i < kEach; ++i)
                out.push_back(write(theme));
        });
    for (std::thread &thread : threads)
        thread.join();
    for (const std::vector<QByteArray> &documents : written) {
        ASSERT_EQ(documents.size(), std::size_t(kEach));
        for (const QByteArray &pdf : documents)
            EXPECT_EQ(PdfTools::text(pdf), expected);
    }
}

namespace {

// Runs `work` on a thread that may use only one processor, so a flowing document is painted
// in one part there, as a till with one core paints it.
QByteArray pdfKitOnOneProcessor(const std::function<QByteArray()> &work)
{
    QByteArray out;
    bool oneProcessor = false;
    std::thread thread([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_ZERO(&allowed);
                    CPU_SET(cpu, &allowed);
                    break;
                }
        oneProcessor = pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0
                       && QThread::idealThreadCount() == 1;
        out = work();
    });
    thread.join();
    return oneProcessor ? out : QByteArray();
}

} // namespace

// A long document is painted in parts on several threads and joined: it reads page by page as
// the same document painted on one thread. Texts that fit and texts that wrap, texts that read
// the same in two columns of different widths (drawn by one thread at both), a table's head
// repeated on every page from one node, a shared header and a footer that counts pages.
TEST_F(PdfKitTest, ALongDocumentPaintedInPartsReadsAsOnePaintedAlone)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: a document is never painted in parts";
    const QString name = QStringLiteral("كشف حساب طويل");
    const auto write = [&] {
        std::vector<QStringList> rows;
        for (int i = 1; i <= 420; ++i)
            rows.push_back({QStringLiteral("2026-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                            i % 9 == 0 ? QStringLiteral("فاتورة بيع رقم INV-%1 لعميل طال اسمه حتى التف على سطرين في عموده").arg(i)
                                       : QStringLiteral("سطر %1 من الكشف").arg(i),
                            QStringLiteral("%1.50").arg(i * 13),
                            i == 5 ? QStringLiteral("رصيد مرحل من الشهر الماضي") : QStringLiteral("%1.50").arg(i * 13)});
        const NodePtr header = column({text(QStringLiteral("سوبر ماركت النور"), {.size = 14, .bold = true}),
                                       text(QStringLiteral("كشف الحساب والرصيد"), {.size = 20}, {.shrinkToFit = true}),
                                       space(6)});
        Flow flow{[header](int, int) { return header; },
                  [](int page, int count) {
                      return text(QStringLiteral("Page %1 of %2").arg(page).arg(count), {.size = 8}, {.align = Align::centre});
                  },
                  {table({QStringLiteral("التاريخ"), QStringLiteral("البيان"), QStringLiteral("المبلغ"),
                          QStringLiteral("الرصيد")},
                         rows,
                         {.head = {.size = 9.5, .bold = true, .color = Qt::white},
                          .headBackground = QColor(0x1f, 0x2a, 0x44),
                          .band = QColor(0xf2, 0xf2, 0xf2)}),
                   text(QStringLiteral("ملاحظة في آخر الكشف"), {.size = 9})}};
        return flowPages(theme, Direction::rtl, {mm(210), mm(297), QMarginsF(28, 28, 28, 28)}, flow, name);
    };
    const QByteArray alone = pdfKitOnOneProcessor(write);
    ASSERT_FALSE(alone.isEmpty()) << "the reference could not be painted on one processor";
    const QByteArray parts = write();

    const int pages = PdfTools::pageCount(alone);
    ASSERT_GE(pages, 12);
    ASSERT_EQ(PdfTools::pageCount(parts), pages);
    // Painted in parts, each part embeds its own fonts: more fonts than one part's is the sign
    // the document was joined, not painted whole.
    const QList<PdfTools::Font> aloneFonts = PdfTools::fonts(alone);
    const QList<PdfTools::Font> partsFonts = PdfTools::fonts(parts);
    EXPECT_GT(partsFonts.size(), aloneFonts.size());
    for (const PdfTools::Font &font : partsFonts) {
        EXPECT_TRUE(font.embedded && font.subset && font.unicode) << font.name.toStdString();
        EXPECT_TRUE(aloneFonts.end() != std::find_if(aloneFonts.begin(), aloneFonts.end(), [&](const PdfTools::Font &one) {
                        return one.name.mid(7) == font.name.mid(7);
                    })) << font.name.toStdString();
    }
    EXPECT_EQ(PdfTools::title(parts), name);
    // Page by page in order: a part joined out of place shows another page's count and rows.
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = PdfTools::text(parts, page);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
        EXPECT_EQ(text.toStdString(), PdfTools::text(alone, page).toStdString());
    }
    EXPECT_EQ(PdfTools::rawText(parts), PdfTools::rawText(alone));
    // The first and last pages and two in the middle, where parts meet, look the same.
    for (const int page : {1, pages / 2, pages / 2 + 1, pages}) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(PdfTools::render(parts, 50, page) == PdfTools::render(alone, 50, page));
    }
}

// The text of a long document's parts is written into their pages past the PDF writer, which
// then only embeds its glyphs; a text the writer has to draw itself (a see-through one) is given
// to it as before. Its glyphs come first in the writer's fonts and take the codes the others
// were written with: the others are numbered again, and every row still reads and looks as
// painted alone.
TEST_F(PdfKitTest, ALongDocumentsPartsKeepEveryGlyphWhenTheWriterDrawsSomeText)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: a document is never painted in parts";
    const auto write = [&] {
        std::vector<NodePtr> body;
        for (int i = 1; i <= 40; ++i) {
            std::vector<QStringList> rows;
            for (int row = 1; row <= 12; ++row)
                rows.push_back({QStringLiteral("Row %1.%2").arg(i).arg(row), QStringLiteral("%1.75").arg(i * 100 + row)});
            body.push_back(table({QStringLiteral("Item"), QStringLiteral("Amount")}, rows, {.head = {.size = 9, .bold = true}}));
            // Every other block's note is drawn by the writer; its glyphs (a bold "Q", "z")
            // are new to the fonts when the first of them is drawn.
            const QColor ink = i % 2 == 0 ? QColor(0, 0, 0, 128) : QColor(Qt::black);
            body.push_back(text(QStringLiteral("Quiz note %1").arg(i), {.size = 11, .bold = true, .color = ink}));
        }
        return flowPages(theme, Direction::ltr, {mm(210), mm(297), QMarginsF(28, 28, 28, 28)}, Flow{{}, {}, body});
    };
    const QByteArray alone = pdfKitOnOneProcessor(write);
    ASSERT_FALSE(alone.isEmpty()) << "the reference could not be painted on one processor";
    const QByteArray parts = write();

    const int pages = PdfTools::pageCount(alone);
    ASSERT_GE(pages, 8);
    ASSERT_EQ(PdfTools::pageCount(parts), pages);
    const QString all = PdfTools::rawText(parts);
    for (const QString &said : {QStringLiteral("Row 1.1"), QStringLiteral("Quiz note 2"), QStringLiteral("4012.75"),
                                QStringLiteral("Quiz note 39"), QStringLiteral("Row 40.12")})
        EXPECT_TRUE(all.contains(said)) << said.toStdString();
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(PdfTools::text(parts, page).toStdString(), PdfTools::text(alone, page).toStdString());
        EXPECT_TRUE(PdfTools::render(parts, 50, page) == PdfTools::render(alone, 50, page));
    }
}

namespace {

// A part of a longer document with a page for each of `numbers`, in the order given.
std::shared_ptr<FinishedPart> pdfKitNumberedPart(const std::vector<int> &numbers, bool backToFront)
{
    if (numbers.empty())
        return nullptr;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    std::vector<QSizeF> sizes;
    for (const int number : numbers) {
        if (!sizes.empty())
            pdf.newPage();
        painter.drawText(QPointF(20, 50), QStringLiteral("Page %1").arg(number));
        sizes.emplace_back(200, 100);
    }
    painter.end();
    return finishPart(buffer.data(), sizes, {}, backToFront);
}

} // namespace

// Parts are joined in page order whichever way round each was written, the first one too, and
// a part given no page is left out.
TEST_F(PdfKitTest, PartsJoinInPageOrderWhicheverWayRoundEachWasWritten)
{
    struct Part
    {
        std::vector<int> numbers;
        bool backToFront;
    };
    const std::vector<std::vector<Part>> cases = {
        {{{1, 2}, false}, {{5, 4, 3}, true}},
        {{{3, 2, 1}, true}, {{4, 5}, false}},
        {{{}, false}, {{2, 1}, true}, {{3}, false}, {{5, 4}, true}},
        {{{1, 2, 3}, false}, {{}, true}},
    };
    for (const std::vector<Part> &parts : cases) {
        std::vector<std::shared_ptr<FinishedPart>> finished;
        int pages = 0;
        for (const Part &part : parts) {
            finished.push_back(pdfKitNumberedPart(part.numbers, part.backToFront));
            pages += int(part.numbers.size());
        }
        const QByteArray joined = joinParts(std::move(finished));
        ASSERT_EQ(PdfTools::pageCount(joined), pages);
        for (int page = 1; page <= pages; ++page)
            EXPECT_EQ(PdfTools::text(joined, page).trimmed(), QStringLiteral("Page %1").arg(page)) << "page " << page;
    }
}

namespace {

// A statement's table in both scripts, every ninth description wrapping in its column.
NodePtr pdfKitLongTable(int rows)
{
    std::vector<QStringList> cells;
    for (int i = 1; i <= rows; ++i)
        cells.push_back({QStringLiteral("2026-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                         i % 9 == 0 ? QStringLiteral("فاتورة بيع رقم INV-%1 لعميل طال اسمه حتى التف على سطرين في عموده").arg(i)
                                    : QStringLiteral("Line %1 سطر").arg(i),
                         QStringLiteral("%1.50").arg(i * 13)});
    return table({QStringLiteral("التاريخ"), QStringLiteral("البيان"), QStringLiteral("المبلغ")}, cells,
                 {.head = {.size = 9.5, .bold = true, .color = Qt::white}, .headBackground = QColor(0x1f, 0x2a, 0x44)});
}

} // namespace

// A long document's part threads let go of what they drew, and its joined parts are let go of,
// after it is returned: made on a thread that ends at once (its fonts going with it), the
// document owns its bytes, which read the same once all of it is gone.
TEST_F(PdfKitTest, ALongDocumentOutlivesItsPartsLetGoOfElsewhere)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: a document is never painted in parts";
    const PageFormat a4{mm(210), mm(297), QMarginsF(28, 28, 28, 28)};
    const auto write = [&] {
        return flowPages(theme, Direction::rtl, a4,
                         Flow{{}, [](int page, int count) { return text(QStringLiteral("%1 / %2").arg(page).arg(count), {.size = 8}); },
                              {pdfKitLongTable(500)}});
    };
    QByteArray first;
    std::thread([&first, &write] { first = write(); }).join();
    const QByteArray copy(first.constData(), first.size());
    QThreadPool::globalInstance()->waitForDone();
    // Written again meanwhile, the freed parts' memory is taken for other documents.
    const QByteArray second = write();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(first, copy);
    EXPECT_GE(PdfTools::pageCount(first), 12);
    EXPECT_EQ(PdfTools::rawText(first), PdfTools::rawText(second));
}

// A table long enough to be shaped on the part threads before it is laid out, on pages tall
// enough that it needs fewer than a long document's pages: the one part is painted on the
// calling thread, which shapes each text as it first draws it, from sizes measured on threads
// that are gone by then. It reads and looks as the same document painted on one processor.
TEST_F(PdfKitTest, ATableShapedAheadOnFewPagesIsPaintedHereAsPaintedAlone)
{
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one processor: nothing is shaped on other threads";
    const auto write = [&] {
        return flowPages(theme, Direction::rtl, {mm(210), 2400, QMarginsF(28, 28, 28, 28)},
                         Flow{{}, [](int page, int count) { return text(QStringLiteral("%1 / %2").arg(page).arg(count), {.size = 8}); },
                              {text(QStringLiteral("كشف الحساب"), {.size = 14}), pdfKitLongTable(450)}});
    };
    const QByteArray alone = pdfKitOnOneProcessor(write);
    ASSERT_FALSE(alone.isEmpty()) << "the reference could not be painted on one processor";
    const QByteArray here = write();
    const int pages = PdfTools::pageCount(alone);
    ASSERT_GE(pages, 2);
    ASSERT_LT(pages, 8);
    ASSERT_EQ(PdfTools::pageCount(here), pages);
    // One part: its fonts are the reference's.
    EXPECT_EQ(PdfTools::fonts(here).size(), PdfTools::fonts(alone).size());
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(PdfTools::text(here, page).toStdString(), PdfTools::text(alone, page).toStdString());
    }
    EXPECT_EQ(PdfTools::rawText(here), PdfTools::rawText(alone));
    EXPECT_TRUE(PdfTools::render(here, 40, 1) == PdfTools::render(alone, 40, 1));
    EXPECT_TRUE(PdfTools::render(here, 40, pages) == PdfTools::render(alone, 40, pages));
}

// A long document given up while it is laid out (a header that fails on its third page), with
// the part threads waiting on the texts they shaped ahead: the failure reaches the caller and no
// thread is left waiting; the same nodes then make the whole document, as new ones do.
TEST_F(PdfKitTest, ALongDocumentGivenUpWhileLaidOutLetsItsPartThreadsGo)
{
    bool failing = true;
    const auto flowOf = [&failing](NodePtr body) {
        return Flow{[&failing](int page, int) {
                        if (failing && page == 3)
                            throw std::runtime_error("the header could not be made");
                        return text(QStringLiteral("سوبر ماركت النور"), {.size = 12});
                    },
                    {},
                    {std::move(body)}};
    };
    const PageFormat a4{mm(210), mm(297), QMarginsF(28, 28, 28, 28)};
    const Flow flow = flowOf(pdfKitLongTable(600));
    EXPECT_THROW(flowPages(theme, Direction::rtl, a4, flow), std::runtime_error);
    failing = false;
    const QByteArray again = flowPages(theme, Direction::rtl, a4, flow);
    const QByteArray fresh = flowPages(theme, Direction::rtl, a4, flowOf(pdfKitLongTable(600)));
    EXPECT_GE(PdfTools::pageCount(again), 12);
    EXPECT_EQ(PdfTools::pageCount(again), PdfTools::pageCount(fresh));
    EXPECT_EQ(PdfTools::rawText(again), PdfTools::rawText(fresh));
}
