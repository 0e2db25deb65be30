#include "features/pos/ui/cart_list.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/fmt.h"
#include "core/utils/watch.h"
#include "core/widgets/after_paint.h"
#include "core/widgets/context.h"
#include "core/widgets/empty_state.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/texts.h"
#include "features/pos/ui/line_editor.h"
#include "features/pos/ui/stock_pill.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextOption>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace {

const QColor kGreen = AppColors::argb(0xFF16A34A);
constexpr int kTotalWidth = 72;
// Room above the first row and below the last.
constexpr int kListPadding = 4;
constexpr int kDividerHeight = 1;
constexpr int kDividerInset = 12;
// The rows' holder: room for some 70,000 lines, far more than any cart takes, and well within
// the coordinates a widget may have.
constexpr int kRailHeight = 1 << 22;

// The row's measures: its margins, the room between its columns and between the lines of its
// text, the quantity's squares and figure, and the delete square.
constexpr int kMarginX = 12;
constexpr int kMarginY = 8;
constexpr int kColumnGap = 8;
constexpr int kLineGap = 2;
// Above the stock pill, on top of the gap between lines.
constexpr int kPillGap = 3;
constexpr int kSquare = 26;
constexpr int kSquareGlyph = 16;
constexpr int kStepGap = 2;
constexpr QSize kFigureBox(44, 28);
// The delete square: the icon button's least size and the room the style gives around it.
constexpr int kRemoveSquare = 39;
constexpr int kRemoveGlyph = 18;
constexpr int kStepperWidth = kSquare + kStepGap + kFigureBox.width() + kStepGap + kSquare;

// The row's fonts, made once: every row draws with the same few.
struct RowFonts
{
    QFont name = AppText::font(14, 600);
    QFont small = AppText::font(12);
    QFont figure = AppText::font(15, 700);
    QFont total = AppText::font(14, 700);
};

const RowFonts &rowFonts()
{
    static const RowFonts fonts;
    return fonts;
}

// The room a one-line text of `font` takes, as a label of it would ask for it.
QSize labelSize(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
}

int lineHeight(const QFont &font, const QString &text)
{
    return labelSize(font, text).height();
}

// Two lines that read alike in every way a row shows them, told without formatting either:
// the very same product and the same figures.
bool cartLineReadsSame(const CartLine &a, const CartLine &b)
{
    return a.product().sameAs(b.product()) && a.quantity() == b.quantity() && a.unitPrice() == b.unitPrice()
           && a.discount() == b.discount() && a.serials() == b.serials() && a.batchNo() == b.batchNo()
           && a.expiresAt() == b.expiresAt();
}

// How a label lays out a one-line text: aligned and read in the text's own direction, so that
// a figure reads left to right and keeps to its side in an Arabic row too.
int labelFlags(const QString &text, Qt::Alignment align)
{
    const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    return int(QStyle::visualAlignment(direction, align)) | Qt::TextExpandTabs
           | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
}

} // namespace

// What a row shows of its line. A row whose line still reads the same is left as it is, so a
// scan into a long cart costs one new row, not a rebuilt list.
struct CartRowView
{
    QString name;
    QString price;
    std::optional<QString> discount;
    // The stock left and the quantity asked, when the line asks for more than there is.
    std::optional<std::pair<double, double>> shortStock;
    std::optional<QString> serials;
    double quantity = 0;
    double step = 1;
    QString total;

    bool operator==(const CartRowView &) const = default;
};

namespace {

CartRowView cartRowView(const CartLine &line, const CartCubit &cart, const PosTexts &t)
{
    CartRowView view;
    view.name = line.product().displayName();
    view.price = Fmt::money(line.unitPrice()) + QStringLiteral(" × ") + Fmt::qty(line.quantity());
    if (line.discount() > 0)
        view.discount = t.cartDiscount(Fmt::money(line.discount()));
    if (!cart.purchase()) {
        const double shortBy = line.shortBy(cart.warehouseId());
        if (shortBy > 0)
            view.shortStock = std::pair(line.quantity() - shortBy, line.quantity());
    }
    if (line.needsSerials())
        view.serials = t.serialsHint(QString::number(qint64(std::round(line.quantity()))));
    view.quantity = line.quantity();
    view.step = line.product().isWeighted() ? CartCubit::kWeighedStep : 1;
    view.total = Fmt::money(line.total());
    return view;
}

std::optional<Pill> pillOf(const AppLocalizations &l10n, const CartRowView &view)
{
    if (!view.shortStock)
        return std::nullopt;
    return stockPill(l10n, view.shortStock->first, view.shortStock->second);
}

// The name as one line cut to `width` with an ellipsis, and whether it was cut.
std::pair<QString, bool> elidedName(const QString &name, const QFont &font, int width)
{
    if (name.isEmpty() || width <= 0)
        return {QString(), false};
    const QFontMetricsF fm(font);
    if (fm.horizontalAdvance(name) > width)
        return {fm.elidedText(name.simplified(), Qt::ElideRight, width), true};
    return {name.trimmed(), false};
}

// The colour a widget that fills nothing shows: that of the nearest widget above it that fills
// its ground, or of the window.
QColor groundUnder(const QWidget *widget)
{
    for (const QWidget *at = widget->parentWidget(); at; at = at->parentWidget()) {
        if (at->autoFillBackground() || at->isWindow())
            return at->palette().color(at->backgroundRole());
    }
    return widget->palette().color(QPalette::Window);
}

// Rows hold the rail's place: the rail paints the hairlines between them. It paints its own
// ground, in the colour of the column under it, so that nothing under it is painted with it and
// the list can move its pixels when a scan pushes the rows down (placeRows) instead of drawing
// every row in view again.
class CartRail final : public QWidget
{
public:
    CartRail(std::function<void(QPainter &, const QRect &)> paint, QWidget *parent)
        : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), groundUnder(this));
        m_paint(p, event->rect());
    }

private:
    std::function<void(QPainter &, const QRect &)> m_paint;
};

} // namespace

// Where the parts of a row go at its present width and direction.
struct CartRow::Laid
{
    int width = -1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int height = 0;
    QRect name, price, discount, pill, serials, minus, figureBox, figure, plus, total, remove;
    QString shownName;
    bool nameCut = false;
};

CartRow::CartRow(const CartLine &line, const CartRowView &view, const Pill *pill, Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)), m_line(line), m_view(std::make_unique<CartRowView>(view))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    if (pill)
        m_pill = std::make_unique<Pill>(*pill);
    m_removeTip = PosTexts(l10nOf(parent)).cartDelete();
}

CartRow::~CartRow() = default;

void CartRow::refill(const CartLine &line, const CartRowView &view, const Pill *pill, const QString &removeTip)
{
    const bool taller = view.discount.has_value() != m_view->discount.has_value()
                        || view.serials.has_value() != m_view->serials.has_value() || bool(pill) != bool(m_pill);
    *m_view = view;
    m_pill = pill ? std::make_unique<Pill>(*pill) : nullptr;
    m_removeTip = removeTip;
    m_line = line;
    m_laid.reset();
    if (taller)
        updateGeometry();
    update();
}

const CartRow::Laid &CartRow::laid() const
{
    // The parts follow the width and the direction alone: a row given its own height when it
    // is placed keeps them, where shaping its texts again would hold back the frame of a scan.
    if (m_laid && m_laid->width == width() && m_laid->direction == layoutDirection())
        return *m_laid;
    if (!m_laid)
        m_laid = std::make_unique<Laid>();
    Laid &l = *m_laid;
    l = Laid{};
    l.width = width();
    l.direction = layoutDirection();
    const RowFonts &fonts = rowFonts();
    const int nameHeight = int(std::ceil(QFontMetricsF(fonts.name).lineSpacing()));
    const int totalHeight = lineHeight(fonts.total, m_view->total);

    // Laid out left to right, then mirrored for right-to-left.
    const int detailsWidth = std::max(0, l.width - 2 * kMarginX - 3 * kColumnGap - kStepperWidth - kTotalWidth - kRemoveSquare);
    int y = kMarginY;
    l.name = QRect(kMarginX, y, detailsWidth, nameHeight);
    y += nameHeight + kLineGap;
    const QSize price = labelSize(fonts.small, m_view->price);
    l.price = QRect(kMarginX, y, std::min(detailsWidth, price.width()), price.height());
    y += l.price.height();
    if (m_view->discount) {
        l.discount = QRect(kMarginX, y + kLineGap, detailsWidth, lineHeight(fonts.small, *m_view->discount));
        y = l.discount.bottom() + 1;
    }
    if (m_pill) {
        const QSize size = PillPainter::size(*m_pill);
        l.pill = QRect(QPoint(kMarginX, y + kLineGap + kPillGap), size.boundedTo(QSize(detailsWidth, size.height())));
        y = l.pill.bottom() + 1;
    }
    if (m_view->serials) {
        l.serials = QRect(kMarginX, y + kLineGap, detailsWidth, lineHeight(fonts.small, *m_view->serials));
        y = l.serials.bottom() + 1;
    }
    const int inner = std::max({y - kMarginY, kRemoveSquare, kFigureBox.height(), totalHeight});
    l.height = inner + 2 * kMarginY;

    int x = kMarginX + detailsWidth + kColumnGap;
    const auto centred = [&](int left, QSize size) { return QRect(QPoint(left, kMarginY + (inner - size.height()) / 2), size); };
    l.minus = centred(x, QSize(kSquare, kSquare));
    l.figureBox = centred(l.minus.right() + 1 + kStepGap, kFigureBox);
    const QFontMetricsF figure(fonts.figure);
    const QSize figureSize(std::min(kFigureBox.width(), int(std::ceil(figure.horizontalAdvance(Fmt::qty(m_view->quantity))))),
                           int(std::ceil(figure.height())));
    l.figure = QRect(QPoint(0, l.figureBox.top() + (kFigureBox.height() - figureSize.height()) / 2), figureSize);
    l.plus = centred(l.figureBox.right() + 1 + kStepGap, QSize(kSquare, kSquare));
    x = l.plus.right() + 1 + kColumnGap;
    l.total = QRect(x, kMarginY, kTotalWidth, inner);
    l.remove = centred(l.total.right() + 1 + kColumnGap, QSize(kRemoveSquare, kRemoveSquare));

    if (l.direction == Qt::RightToLeft) {
        for (QRect *rect : {&l.name, &l.price, &l.discount, &l.pill, &l.serials, &l.minus, &l.figureBox, &l.plus, &l.total,
                            &l.remove})
            if (!rect->isNull())
                rect->moveLeft(l.width - rect->left() - rect->width());
    }
    // Centred in its box the same way in both directions: an odd pixel goes to the end.
    l.figure.moveLeft(l.figureBox.left() + (kFigureBox.width() - l.figure.width()) / 2);
    std::tie(l.shownName, l.nameCut) = elidedName(m_view->name, fonts.name, l.name.width());
    return l;
}

void CartRow::relaid()
{
    m_laid.reset();
    updateGeometry();
    update();
}

QSize CartRow::sizeHint() const
{
    // The height does not depend on the width.
    return {QWidget::sizeHint().width(), laid().height};
}

QRect CartRow::partRect(Part part) const
{
    const Laid &l = laid();
    switch (part) {
    case Part::none: return {};
    case Part::name: return l.name;
    case Part::price: return l.price;
    case Part::discount: return l.discount;
    case Part::pill: return l.pill;
    case Part::serials: return l.serials;
    case Part::minus: return l.minus;
    case Part::figure: return l.figureBox;
    case Part::plus: return l.plus;
    case Part::total: return l.total;
    case Part::remove: return l.remove;
    }
    return {};
}

CartRow::Part CartRow::partAt(QPoint point) const
{
    for (const Part part : {Part::minus, Part::plus, Part::figure, Part::remove, Part::price, Part::pill, Part::name,
                            Part::discount, Part::serials, Part::total})
        if (partRect(part).contains(point))
            return part;
    return Part::none;
}

QString CartRow::text(Part part) const
{
    switch (part) {
    case Part::name: return m_view->name;
    case Part::price: return m_view->price;
    case Part::discount: return m_view->discount.value_or(QString());
    case Part::pill: return m_pill ? m_pill->text : QString();
    case Part::serials: return m_view->serials.value_or(QString());
    case Part::figure: return Fmt::qty(m_view->quantity);
    case Part::total: return m_view->total;
    case Part::remove: return m_removeTip;
    case Part::none:
    case Part::minus:
    case Part::plus: break;
    }
    return {};
}

void CartRow::hoverAt(Part part)
{
    if (part == m_hovered)
        return;
    for (const Part changed : {m_hovered, part})
        if (changed == Part::minus || changed == Part::plus || changed == Part::remove)
            update(partRect(changed));
    m_hovered = part;
}

bool CartRow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // The row draws every part itself and takes nothing from the application's style
        // sheet, whose polish would keep some 7 KB of rules and palette for each row.
        return true;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hoverAt(partAt(static_cast<QHoverEvent *>(event)->position().toPoint()));
        break;
    case QEvent::HoverLeave:
        hoverAt(Part::none);
        break;
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const Part part = partAt(help->pos());
        QString tip;
        if (part == Part::remove)
            tip = m_removeTip;
        else if (part == Part::pill && m_pill)
            tip = m_pill->tooltip;
        else if (part == Part::name && laid().nameCut)
            tip = m_view->name;
        // A cut name would otherwise be lost to the reader.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, partRect(part));
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void CartRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        relaid();
    QWidget::changeEvent(event);
}

void CartRow::paintEvent(QPaintEvent *)
{
    const Laid &l = laid();
    const RowFonts &fonts = rowFonts();
    const bool rtl = l.direction == Qt::RightToLeft;
    const QColor ink = palette().color(QPalette::WindowText);
    QPainter p(this);
    if (underMouse())
        p.fillRect(rect(), AppColors::withOpacity(AppColors::line, 0.7));

    // The name, cut at the column's edge.
    if (!l.shownName.isEmpty()) {
        const qreal spacing = QFontMetricsF(fonts.name).lineSpacing();
        QTextOption option(QStyle::visualAlignment(l.direction, Qt::AlignLeft));
        option.setTextDirection(l.direction);
        option.setWrapMode(QTextOption::NoWrap);
        p.setFont(fonts.name);
        p.setPen(ink);
        const qreal top = l.name.top() + (l.name.height() - spacing) / 2;
        p.drawText(QRectF(l.name.left(), top + (spacing - QFontMetricsF(fonts.name).height()) / 2, l.name.width(), spacing),
                   l.shownName, option);
    }
    const auto small = [&](const QRect &box, const QString &text, const QColor &color) {
        p.setFont(fonts.small);
        p.setPen(color);
        p.drawText(box, labelFlags(text, Qt::AlignLeft | Qt::AlignVCenter), text);
    };
    small(l.price, m_view->price, AppColors::muted);
    if (m_view->discount)
        small(l.discount, *m_view->discount, kGreen);
    if (m_pill)
        PillPainter::paint(p, *m_pill, QPoint(rtl ? l.pill.right() : l.pill.left(), l.pill.top() + l.pill.height() / 2), rtl);
    if (m_view->serials)
        small(l.serials, *m_view->serials, AppColors::red);

    // The quantity's squares stand out from both the white cart column and the grey page, so
    // they take the outline tone rather than the hover fill, which vanishes against the page.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const auto &[part, glyph] : {std::pair(Part::minus, AppIcons::remove), std::pair(Part::plus, AppIcons::add)}) {
        const QRect square = partRect(part);
        p.setBrush(m_hovered == part ? AppColors::borderHover : AppColors::border);
        p.drawRoundedRect(QRectF(square), 6, 6);
        const QPixmap pixmap = AppIcons::pixmap(glyph, kSquareGlyph, AppColors::slate, devicePixelRatioF());
        p.drawPixmap(QRect(square.topLeft() + QPoint((kSquare - kSquareGlyph) / 2, (kSquare - kSquareGlyph) / 2),
                           QSize(kSquareGlyph, kSquareGlyph)),
                     pixmap);
    }
    if (m_hovered == Part::remove) {
        p.setBrush(AppColors::line);
        p.drawRoundedRect(QRectF(l.remove), Radii::controlR, Radii::controlR);
    }
    p.restore();
    p.drawPixmap(QRect(l.remove.topLeft() + QPoint((kRemoveSquare - kRemoveGlyph) / 2, (kRemoveSquare - kRemoveGlyph) / 2),
                       QSize(kRemoveGlyph, kRemoveGlyph)),
                 AppIcons::icon(AppIcons::close, AppColors::slate).pixmap(QSize(kRemoveGlyph, kRemoveGlyph), devicePixelRatioF()));

    // The quantity keeps its natural width, centred between the squares, and only shrinks once
    // it outgrows its box.
    {
        const QString figure = Fmt::qty(m_view->quantity);
        p.save();
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(fonts.figure);
        const QFontMetricsF fm(p.font());
        const qreal natural = fm.horizontalAdvance(figure);
        const qreal scale = natural <= 0 || natural <= l.figure.width() ? 1 : l.figure.width() / natural;
        p.setPen(AppColors::text);
        p.translate(QPointF(rtl ? l.figure.right() + 1 : l.figure.left(), l.figure.top() + l.figure.height() / 2.0));
        p.scale(scale, scale);
        p.drawText(QRectF(rtl ? -natural : 0, -fm.height() / 2, natural, fm.height()),
                   Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), figure);
        p.restore();
    }
    p.setFont(fonts.total);
    p.setPen(ink);
    p.drawText(l.total, labelFlags(m_view->total, Qt::AlignTrailing | Qt::AlignVCenter), m_view->total);
}

void CartRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? partAt(event->position().toPoint()) : Part::none;
    event->accept();
}

void CartRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const Part pressed = std::exchange(m_pressed, Part::none);
    // A square acts when the button is let go over it, as a button does; the figure always
    // opens the editor; the price and the rest of the row when let go over them.
    switch (pressed) {
    case Part::minus:
        if (partRect(Part::minus).contains(at))
            m_actions.setQuantity(m_view->quantity - m_view->step);
        return;
    case Part::plus:
        if (partRect(Part::plus).contains(at))
            m_actions.setQuantity(m_view->quantity + m_view->step);
        return;
    case Part::remove:
        if (partRect(Part::remove).contains(at))
            m_actions.remove();
        return;
    case Part::figure:
        m_actions.edit(false);
        return;
    case Part::price:
        if (partRect(Part::price).contains(at))
            m_actions.edit(true);
        return;
    default:
        if (rect().contains(at))
            m_actions.edit(false);
        return;
    }
}

CartList::CartList(CartCubit &cart, QWidget *parent) : QWidget(parent), m_cart(cart)
{
    // The empty picture and the list lie over each other, both the list's whole size, and are
    // placed here rather than by a layout: the first scan into an empty cart swaps them, and in
    // a layout that swap would lay the whole till out again before the line could be drawn.
    m_empty = new EmptyState({.icon = AppIcons::shoppingBasket, .title = QString(), .message = QString()}, this);
    m_scroll = new QScrollArea(this);
    m_scroll->hide();
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list sizes its rows itself (placeRows), so the area only scrolls them.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list shows the ground of the column that holds it: white on the till, whatever the
    // purchase screen puts under it. Left filling, the viewport and the rows' holder paint the
    // page grey over it whatever colour the holder is given.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_content = new QWidget;
    m_content->resize(0, 0);
    // The rail covers the holder whole and paints every pixel of it: the holder can be scrolled
    // by copying, and growing it repaints only what is new.
    m_content->setAttribute(Qt::WA_StaticContents);
    m_content->setAttribute(Qt::WA_OpaquePaintEvent);
    m_rail = new CartRail([this](QPainter &painter, const QRect &region) { paintDividers(painter, region); }, m_content);
    m_rail->installEventFilter(this);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turns it on
    m_bar = new HeldDrawing(this);
    watch(&m_cart, this, [this] { render(); });
}

QList<QWidget *> CartList::rows() const
{
    QList<QWidget *> out;
    out.reserve(m_rows.size());
    for (CartRow *row : m_rows)
        out << row;
    return out;
}

CartRow *CartList::row(qsizetype index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

void CartList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        render(true);
    // Words and fonts change what the faces ask for; nothing under the list tells the column.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
}

bool CartList::eventFilter(QObject *watched, QEvent *event)
{
    // A new width, or a row whose contents now ask for another height.
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        || (watched == m_rail && event->type() == QEvent::LayoutRequest))
        placeRows();
    return QWidget::eventFilter(watched, event);
}

void CartList::render(bool relabel)
{
    const AppLocalizations &l10n = l10nOf(this);
    const PosTexts t(l10n);
    if (relabel || !m_labelled) {
        m_labelled = true;
        m_empty->setTitle(t.cartEmptyTitle());
        m_empty->setMessage(t.cartEmptyMessage());
    }
    const QList<CartLine> &lines = m_cart.state().lines();
    // A line is formatted only when its row must be told from it: a scan into a long cart
    // formats the new line, not every line the cart holds. A row whose line is the same as
    // before reads the same, unless the warehouse its stock warning is for has changed.
    const bool sameWarehouse = m_shownWarehouse == m_cart.warehouseId();
    m_shownWarehouse = m_cart.warehouseId();
    std::vector<std::optional<CartRowView>> views(std::size_t(lines.size()));
    const auto viewAt = [&](qsizetype index) -> const CartRowView & {
        std::optional<CartRowView> &view = views[std::size_t(index)];
        if (!view)
            view = cartRowView(lines[index], m_cart, t);
        return *view;
    };
    const auto rowAt = [this](qsizetype index) { return m_rows[index]; };
    const auto shows = [&](qsizetype row, qsizetype index) {
        CartRow *shown = rowAt(row);
        if (sameWarehouse && cartLineReadsSame(shown->line(), lines[index]))
            return true;
        if (shown->view() != viewAt(index))
            return false;
        shown->setLine(lines[index]);
        return true;
    };

    // Lines alike at both ends keep their rows; between them rows are refilled in place, and
    // only what the count changed by is made or dropped. A new line goes on top, so a scan
    // makes one row whatever the cart holds.
    const qsizetype before = m_rows.size();
    const qsizetype after = lines.size();
    qsizetype head = 0;
    qsizetype tail = 0;
    if (!relabel) {
        while (head < before && head < after && shows(head, head))
            ++head;
        while (tail < before - head && tail < after - head && shows(before - 1 - tail, after - 1 - tail))
            ++tail;
    }
    const qsizetype reused = std::min(before, after) - head - tail;
    const QString removeTip = t.cartDelete();
    for (qsizetype index = head; index < head + reused; ++index) {
        const std::optional<Pill> pill = pillOf(l10n, viewAt(index));
        rowAt(index)->refill(lines[index], viewAt(index), pill ? &*pill : nullptr, removeTip);
    }
    for (qsizetype gone = before; gone > after; --gone)
        dropRow(head + reused);
    for (qsizetype index = head + reused; index < after - tail; ++index)
        insertRow(index, lines[index], viewAt(index));

    // New rows are shown and placed now, so the frame that follows a scan already has the
    // line.
    for (CartRow *row : std::as_const(m_rows))
        if (row->isHidden())
            row->show();
    placeRows();
    QWidget *current = lines.isEmpty() ? static_cast<QWidget *>(m_empty) : m_scroll;
    QWidget *other = current == m_empty ? m_scroll : static_cast<QWidget *>(m_empty);
    if (current->isHidden()) {
        // The keyboard stays with the list as it changes face.
        const bool hadFocus = other->isAncestorOf(QApplication::focusWidget()) || other->hasFocus();
        current->setGeometry(rect());
        current->show();
        other->hide();
        if (hadFocus)
            current->setFocus(Qt::OtherFocusReason);
    }
}

QSize CartList::sizeHint() const
{
    // What a stack of the two faces would ask for: the larger of each.
    return m_empty->sizeHint().expandedTo(m_scroll->sizeHint());
}

QSize CartList::minimumSizeHint() const
{
    return m_empty->minimumSizeHint().expandedTo(m_scroll->minimumSizeHint());
}

void CartList::resizeEvent(QResizeEvent *event)
{
    m_empty->setGeometry(rect());
    m_scroll->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void CartList::insertRow(qsizetype index, const CartLine &line, const CartRowView &view)
{
    const std::optional<Pill> pill = pillOf(l10nOf(this), view);
    auto *row = new CartRow(line, view, pill ? &*pill : nullptr, {}, m_rail);
    // Its height is asked before it is placed: at a child's first width the row's parts would
    // be measured and cut for nothing, and measured again once placed.
    row->resize(m_scroll->viewport()->width(), row->height());
    row->setActions({.edit = [this, row](bool focusPrice) { edit(indexOfRow(row), focusPrice); },
                     .setQuantity = [this, row](double quantity) {
                         const qsizetype at = indexOfRow(row);
                         if (at >= 0)
                             m_cart.setQuantity(at, quantity);
                     },
                     .remove = [this, row] { removeWithUndo(indexOfRow(row)); }});
    m_rows.insert(index, row);
}

void CartList::dropRow(qsizetype index)
{
    // The row may be the one whose square is being handled: it goes once that is over.
    CartRow *row = m_rows.takeAt(index);
    row->hide();
    row->deleteLater();
}

void CartList::placeRows()
{
    // A new line goes on top and pushes the others down. Measured from the top, every row
    // would move on each scan, and a long cart would cost a move per line; measured from the
    // bottom, the rows keep their places on the rail and the rail alone moves. Only the rows
    // above a removed or taller line move. The hairline between two rows is the rail's own.
    const int width = m_scroll->viewport()->width();
    std::vector<QRect> places(std::size_t(m_rows.size()));
    int fromBottom = kListPadding;
    for (qsizetype index = m_rows.size() - 1; index >= 0; --index) {
        const int height = m_rows[index]->sizeHint().height();
        fromBottom += height;
        places[std::size_t(index)] = QRect(0, kRailHeight - fromBottom, width, height);
        if (index == 0)
            break;
        fromBottom += kDividerHeight;
    }
    const int height = m_rows.isEmpty() ? 0 : fromBottom + kListPadding;
    if (m_content->size() != QSize(width, height)) {
        if (height != m_content->height())
            m_bar->hold(m_scroll->verticalScrollBar());
        m_content->resize(width, height);
    }
    // The rail moves first, and by copying what is in view when it only moves down or up: the
    // rows already drawn slide with it. A row placed before the move would mark its place to be
    // drawn, and a copy across a place still to be drawn is refused.
    const QRect rail(0, height - kRailHeight, width, kRailHeight);
    if (m_rail->geometry() != rail) {
        const QRect was = m_rail->geometry();
        if (m_content->isVisible() && was.x() == rail.x() && was.size() == rail.size())
            m_content->scroll(0, rail.y() - was.y());
        else
            m_rail->setGeometry(rail);
    }
    // The hairlines are the rail's, between the rows: moving a row repaints only its own place,
    // and the copy carries each hairline along with the row under it. Those beside a moved row,
    // and the one above a row that has come to the top or left it, are drawn again.
    const auto hairlineAbove = [&](const QRect &place) {
        m_rail->update(QRect(0, place.top() - kDividerHeight, width, kDividerHeight));
    };
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        CartRow *row = m_rows[index];
        const QRect &place = places[std::size_t(index)];
        if (row->geometry() != place) {
            row->setGeometry(place);
            hairlineAbove(place);
            m_rail->update(QRect(0, place.bottom() + 1, width, kDividerHeight));
        }
    }
    CartRow *first = m_rows.value(0, nullptr);
    if (first != m_placedFirst) {
        if (m_placedFirst && m_rows.contains(m_placedFirst.data()))
            hairlineAbove(m_placedFirst->geometry());
        if (first)
            hairlineAbove(first->geometry());
        m_placedFirst = first;
    }
}

void CartList::paintDividers(QPainter &painter, const QRect &region) const
{
    // Rows lie bottom up on the rail, newest on top: the hairline above each row but the first
    // lies just over it. Only the rows the region meets are looked at.
    const auto below = std::partition_point(m_rows.rbegin(), m_rows.rend(),
                                            [&](const CartRow *row) { return row->y() - kDividerHeight > region.bottom(); });
    for (auto it = below; it != m_rows.rend(); ++it) {
        const CartRow *row = *it;
        if (row->y() + row->height() < region.top())
            break;
        if (row == m_rows.first())
            break;
        const QRect line(0, row->y() - kDividerHeight, m_rail->width(), kDividerHeight);
        if (line.intersects(region))
            painter.fillRect(line.adjusted(kDividerInset, 0, -kDividerInset, 0), AppColors::border);
    }
}

qsizetype CartList::indexOfRow(const QWidget *row) const
{
    for (qsizetype index = 0; index < m_rows.size(); ++index)
        if (m_rows[index] == row)
            return index;
    return -1;
}

void CartList::edit(qsizetype index, bool focusPrice)
{
    if (index < 0 || index >= m_cart.state().lines().size())
        return;
    const CartLine line = m_cart.state().lines()[index];
    if (onEdit) {
        onEdit(index, line, focusPrice);
        return;
    }
    editLine(this, m_cart, index, line, focusPrice);
}

void CartList::removeWithUndo(qsizetype index)
{
    if (index < 0 || index >= m_cart.state().lines().size())
        return;
    const CartState kept = m_cart.state();
    const QString name = kept.lines()[index].product().displayName();
    m_cart.remove(index);
    const PosTexts t(l10nOf(this));
    QPointer<CartCubit> cart(&m_cart);
    toast(this, t.cartRemoved(name), {ToastAction(t.cartUndo(), [cart, kept] {
                                           if (cart)
                                               cart->undoTo(kept);
                                       },
                                                  AppIcons::undo)});
}
