/*
 * Draws a product list as painted rows of one fixed height, without a widget per row. The pane
 * hands in products, cart and focus. Scrolling, hit testing and painting all derive a row from the
 * scroll position divided by the row height, so these must stay in step. Each row works out its
 * stock from the product and the stored cart when needed, and the same result decides the dimming,
 * the pill and whether a tap is accepted. The cursor object belongs to the caller and is read here
 * for the highlighted row.
 */
#include "features/pos/ui/product_list_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "features/pos/texts.h"
#include "features/pos/ui/cursor_fade.h"
#include "features/pos/ui/grid_cursor.h"
#include "features/pos/ui/stock_pill.h"
#include "features/products/ui/product_thumb.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace {

constexpr int kListPadding = 12;
constexpr int kStarSize = 14;
constexpr int kListGap = 12;
constexpr int kCursorBar = 3;
const QColor kListCursorFill = AppColors::argb(0xFFD2EEEB);
const QColor kStar = AppColors::argb(0xFFEF4B45);
constexpr qreal kGoneOpacity = 0.45;

// A rectangle laid out from the left, placed from the right in right-to-left text.
QRect place(const QRect &ltr, int width, bool rtl)
{
    // Rows are laid out once, in left-to-right coordinates, and mirrored here. In a row 400 wide,
    // a box at x 12 with width 14 lands at 400 - 12 - 14 = 374, so it keeps its 12 px margin on
    // the other side.
    if (!rtl)
        return ltr;
    return {width - ltr.x() - ltr.width(), ltr.y(), ltr.width(), ltr.height()};
}

Qt::Alignment startAlign(bool rtl)
{
    // AlignAbsolute is needed because the row's painter carries the widget's layout direction:
    // without it Qt would swap left and right again in right-to-left text and undo the choice made
    // here.
    return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

Qt::Alignment endAlign(bool rtl)
{
    return (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
}

// At most `lines` lines of `text` in `box`, the last cut with an ellipsis; returns the height used.
int drawWrapped(QPainter &painter, const QRect &box, const QString &text, int lines, bool rtl)
{
    const QFontMetrics metrics(painter.font());
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    int start = 0;
    for (int i = 0; i < lines; ++i) {
        // Each line must be given its width before the next one is created, as that is what
        // decides where the next line starts.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // After the loop this holds where the last line shown begins, so the text from there on,
        // including what did not fit, can be elided as one string.
        start = line.textStart();
        shown << text.mid(start, line.textLength());
    }
    layout.endLayout();
    if (shown.isEmpty())
        return 0;
    // The last line shown takes the rest of the text, cut to the width.
    shown.last() = metrics.elidedText(text.mid(start).trimmed(), Qt::ElideRight, box.width());
    int y = box.top();
    for (const QString &line : shown) {
        painter.drawText(QRect(box.left(), y, box.width(), metrics.height()), startAlign(rtl) | Qt::AlignVCenter,
                         line.trimmed());
        y += metrics.height();
    }
    return y - box.top();
}

// Counts the lines a text takes, stopping at `most`, so a row can centre its block before drawing
// it. The wrap mode must match drawWrapped's, or the height reserved and the lines drawn would
// differ.
int linesNeeded(const QFont &font, const QString &text, int width, int most)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (lines < most) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // An empty text yields no layout line but still counts as one, so the pill and code below an
    // empty name keep their place.
    return std::max(lines, 1);
}

} // namespace

ProductListView::Stock ProductListView::stockOf(const Product &product, const CartView &cart)
{
    const auto leftOf = [&cart](const Product &p) {
        // Without a warehouse chosen, the stock of all of them counts.
        const double base = cart.warehouseId ? p.stockIn(cart.warehouseId) : p.totalStock();
        const double inCart = cart.quantities.value(p.id(), 0);
        // With 5 in stock and 2 in the cart, a sale shows the 3 left and a purchase the 7 there
        // will be.
        return cart.purchase ? base + inCart : base - inCart;
    };
    const auto goneOf = [&cart](const Product &p, double left) {
        // The tolerance lets a tiny remainder from fractional quantities count as nothing left.
        // Untracked products, those allowed to go negative and anything on a purchase are not gone
        // at any figure.
        return !cart.purchase && p.trackStock() && !p.allowNegative() && left <= kStockTolerance;
    };
    if (!product.isGroup()) {
        const double left = leftOf(product);
        return {left, goneOf(product, left)};
    }
    // A group starts as gone and one variant that can still be sold clears it, while the figures
    // add up: variants with 0 and 4 left give 4, not gone. A group without variants keeps the
    // starting value.
    Stock stock{0, true};
    for (const Product &variant : product.variants()) {
        const double left = leftOf(variant);
        stock.figure += left;
        stock.gone = stock.gone && goneOf(variant, left);
    }
    return stock;
}

ProductListView::ProductListView(GridCursor &cursor, QWidget *parent, ProductThumbs *thumbs)
    : QAbstractScrollArea(parent), m_cursor(cursor), m_thumbs(thumbs ? thumbs : &ProductThumbs::shared())
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicking or scrolling the list must not take the keyboard focus from the search field, as
    // the cursor highlight depends on it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, AppColors::white);
    palette.setColor(QPalette::Window, AppColors::white);
    viewport()->setPalette(palette);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setMouseTracking(true);
    // Three scroll steps of 25 px move the list by exactly one row.
    verticalScrollBar()->setSingleStep(kRowHeight / 3);
    // A picture that arrives after its row was painted needs another paint to appear.
    connect(m_thumbs, &ProductThumbs::arrived, viewport(), qOverload<>(&QWidget::update));
    // setProducts and setFocused go through cursorMoved, which uses the fade, so it has to exist
    // before either is called.
    m_fade = new CursorFade([this] { viewport()->update(); }, this);
}

void ProductListView::setProducts(const QList<Product> &products)
{
    m_products = products;
    // The range depends on the new row count. If the list got shorter, the scroll bar pulls its
    // value back into the range, so painting starts from a row that exists.
    updateRange();
    cursorMoved();
    viewport()->update();
}

void ProductListView::setCart(CartView cart)
{
    // Every cart change reaches the list, hidden or not; it is drawn again only when a row in
    // view now reads differently (a hidden list is drawn whole when it shows).
    bool same = cart.purchase == m_cart.purchase && cart.warehouseId == m_cart.warehouseId;
    if (same && isVisible() && !m_products.isEmpty()) {
        const int top = verticalScrollBar()->value();
        const qsizetype last = std::min<qsizetype>(m_products.size() - 1, (top + viewport()->height()) / kRowHeight);
        // The same first and last row as in paintEvent. Scrolled to 100 in a viewport 300 high,
        // rows 1 to 5 are compared, since 100 / 75 = 1 and 400 / 75 = 5.
        for (qsizetype row = top / kRowHeight; same && row <= last; ++row) {
            const Stock before = stockOf(m_products.at(row), m_cart);
            const Stock after = stockOf(m_products.at(row), cart);
            same = before.figure == after.figure && before.gone == after.gone;
        }
    }
    // Stored even when nothing is redrawn, because taps, tooltips and later paints read the stock
    // from it. It must come after the comparison, which needs the old cart.
    m_cart = std::move(cart);
    if (!same)
        viewport()->update();
}

void ProductListView::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    cursorMoved();
}

void ProductListView::cursorMoved()
{
    // As the grid's: a cursor already on its row is not drawn again.
    m_fade->moveTo(m_focused ? m_cursor.index : -1);
}

int ProductListView::rowAt(QPoint viewportPoint) const
{
    const int row = (viewportPoint.y() + verticalScrollBar()->value()) / kRowHeight;
    // The check on y is needed because integer division rounds toward zero: at the top of the
    // list, y = -10 would otherwise give row 0. Scrolled to 150, y = 100 gives 250 / 75 = row 3.
    return viewportPoint.y() >= 0 && row < m_products.size() ? row : -1;
}

QRect ProductListView::rowRect(int row) const
{
    return {0, row * kRowHeight - verticalScrollBar()->value(), viewport()->width(), kRowHeight};
}

void ProductListView::updateRange()
{
    // The cursor is shared with the category grid, and its steps depend on the column count, so
    // the list sets its single column again.
    m_cursor.columns = 1;
    // Multiplied in 64 bits so that a huge list cannot overflow on the way. Ten rows in a viewport
    // 600 high give a range of 750 - 600 = 150; a list that fits gives 0 and does not scroll.
    const qint64 total = qint64(m_products.size()) * kRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, int(std::max<qint64>(0, total - viewport()->height())));
}

void ProductListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Runs after the base class, as the page step and range use the viewport's new height.
    updateRange();
    // The rows sit on a white card with card corners, which clips them.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), Radii::cardR, Radii::cardR);
    // The mask cuts whole pixels and covers the scroll bar too; the smooth outline comes from
    // paintEdge.
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void ProductListView::paintEvent(QPaintEvent *)
{
    // Read once per paint: the language's words and the cursor's columns.
    m_cursor.columns = 1;
    // Must be set before the rows are painted, as paintRow measures and draws this word.
    m_currency = PosTexts(l10nOf(this)).currencyWord();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), AppColors::white);
    if (m_products.isEmpty()) {
        paintEdge(painter);
        return;
    }
    const int top = verticalScrollBar()->value();
    const int first = top / kRowHeight;
    const int last = std::min<qsizetype>(m_products.size() - 1, (top + viewport()->height()) / kRowHeight);
    for (int row = first; row <= last; ++row)
        paintRow(painter, row, rowRect(row));
    // Drawn last, or the rows' fills would cover the outline.
    paintEdge(painter);
}

void ProductListView::paintEdge(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::hairline, 1));
    painter.setBrush(Qt::NoBrush);
    // The card's outline, in the viewport's coordinates (the scroll bar sits inside it).
    const QRectF edge = QRectF(QPointF(-viewport()->pos()), QSizeF(size())).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(edge, Radii::cardR, Radii::cardR);
    painter.restore();
}

void ProductListView::paintRow(QPainter &painter, int row, const QRect &rect)
{
    const Product &product = m_products.at(row);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int width = rect.width();
    const Stock stock = stockOf(product, m_cart);
    const qreal highlight = m_fade->shown(row);

    painter.save();
    // Only the vertical offset is moved into the painter, so everything below is laid out in a row
    // from 0 to kRowHeight; the restore at the end undoes this along with the opacity.
    painter.translate(0, rect.top());
    painter.setLayoutDirection(layoutDirection());
    if (highlight > 0) {
        painter.fillRect(QRect(0, 0, width, kRowHeight), AppColors::mix(AppColors::white, kListCursorFill, highlight));
        // A row the cursor has left may still be fading out; it keeps the fill but not the bar, so
        // just one row is marked as current.
        if (m_focused && row == m_cursor.index)
            painter.fillRect(place(QRect(0, 0, kCursorBar, kRowHeight), width, rtl), AppColors::brand);
    }
    painter.fillRect(QRect(0, kRowHeight - 1, width, 1), AppColors::line);
    // Set after the highlight and the separator, which stay at full strength, and before the
    // contents, which are all dimmed.
    if (stock.gone)
        painter.setOpacity(kGoneOpacity);

    // From here x runs from the reading start in left-to-right coordinates, and place() mirrors
    // each box. The text column begins at 12 + 48 + 12 = 72, or at 90 when a star takes its 14 +
    // 4.
    int x = kListPadding;
    if (product.isFavorite()) {
        AppIcons::icon(AppIcons::star, kStar)
            .paint(&painter, place(QRect(x, (kRowHeight - kStarSize) / 2, kStarSize, kStarSize), width, rtl));
        x += kStarSize + 4;
    }
    ProductThumb::paint(painter, place(QRect(x, (kRowHeight - kThumbSize) / 2, kThumbSize, kThumbSize), width, rtl),
                        product.imageUrl().value_or(QString()), *m_thumbs);
    x += kThumbSize + kListGap;

    // The price at the end: the amount bold, then the currency word in small grey.
    const double price = m_cart.purchase ? product.costPrice() : product.sellPrice();
    QFont priceFont = AppText::font(15, 700);
    const QFont currencyFont = AppText::font(12, 400);
    const QString amount = Fmt::money(price);
    const int amountWidth = QFontMetrics(priceFont).horizontalAdvance(amount);
    const int currencyWidth = QFontMetrics(currencyFont).horizontalAdvance(m_currency);
    const int priceWidth = amountWidth + 4 + currencyWidth;
    // The price is measured before the name because it sets where the name must stop. An amount 40
    // wide and a currency word 20 wide take 64, so in a row of 400 the price starts at 324.
    const int priceLeft = width - kListPadding - priceWidth;
    painter.setFont(priceFont);
    painter.setPen(AppColors::text);
    const QRect amountBox = place(QRect(priceLeft, 0, amountWidth, kRowHeight), width, rtl);
    const QRect currencyBox = place(QRect(priceLeft + amountWidth + 4, 0, currencyWidth, kRowHeight), width, rtl);
    // Mirrored with the row: the amount comes first in the reading order of either language.
    painter.drawText(amountBox, Qt::AlignCenter, amount);
    painter.setFont(currencyFont);
    painter.setPen(AppColors::muted);
    painter.drawText(currencyBox, Qt::AlignCenter, m_currency);

    // The middle column: the name on up to two lines, then the pill and the code.
    const int columnWidth = std::max(40, priceLeft - kListGap - x);
    const QFont nameFont = AppText::font(14, 600);
    const int nameLines = linesNeeded(nameFont, product.displayName(), columnWidth, 2);
    const int nameHeight = QFontMetrics(nameFont).height() * nameLines;
    const int subHeight = 22;
    const int columnTop = (kRowHeight - nameHeight - 4 - subHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(AppColors::text);
    drawWrapped(painter, place(QRect(x, columnTop, columnWidth, nameHeight), width, rtl), product.displayName(), 2,
                rtl);

    const int subTop = columnTop + nameHeight + 4;
    int codeLeft = x;
    if (product.trackStock()) {
        const Pill pill = stockPill(l10nOf(this), stock.figure, product.value(ProductKey::reorderLevel).toDouble());
        // The pill is placed by its starting edge and vertical centre; its width is known only
        // once painted, so the mirrored edge is worked out here instead of through place().
        const QPoint start(rtl ? width - x - 1 : x, subTop + subHeight / 2);
        const QRect drawn = PillPainter::paint(painter, pill, start, rtl);
        // Only the pill's width is used, which keeps codeLeft in left-to-right coordinates in
        // either direction.
        codeLeft = x + drawn.width() + 8;
    }
    // The SKU stands in when there is no main barcode. With neither, or with no room left beside
    // the pill, nothing is drawn.
    const QString code = product.mainBarcode().value_or(product.sku().value_or(QString()));
    if (!code.isEmpty() && codeLeft < x + columnWidth) {
        const QFont codeFont = AppText::font(12, 400);
        painter.setFont(codeFont);
        painter.setPen(AppColors::muted);
        const QRect codeBox = place(QRect(codeLeft, subTop, x + columnWidth - codeLeft, subHeight), width, rtl);
        painter.drawText(codeBox, endAlign(rtl) | Qt::AlignVCenter,
                         QFontMetrics(codeFont).elidedText(code, Qt::ElideRight, codeBox.width()));
    }
    painter.restore();
}

void ProductListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    // A copy, because onPick may lead to a new list being set, which would leave a reference into
    // the old one dangling.
    const Product product = m_products.at(row);
    // Checked against the current cart at the tap, so a product whose last piece is already in the
    // cart is refused with a message and onPick is not called.
    if (stockOf(product, m_cart).gone) {
        toast(this, PosTexts(l10nOf(this)).outOfStockNamed(product.displayName()), {}, true);
        return;
    }
    if (onPick)
        onPick(product);
}

bool ProductListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The pill's tooltip, where the pill is drawn.
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        // Any point of a tracked row answers, with a pill built from the same figure and reorder
        // level as the painted one. Other rows and the space below the last hide a tooltip still
        // showing.
        if (row >= 0 && m_products.at(row).trackStock()) {
            const Product &product = m_products.at(row);
            const Pill pill = stockPill(l10nOf(this), stockOf(product, m_cart).figure,
                                        product.value(ProductKey::reorderLevel).toDouble());
            QToolTip::showText(help->globalPos(), pill.tooltip, viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
