/*
 * Shows rows in a card between a fixed header and a footer slot, and lets mouse and keyboard
 * choose among them. The view knows rows only by index: it holds a count and asks buildCell,
 * isSelectedAt and tapAt for the rest. Scrolling, resizing and showing the list lead to
 * Rows::build(), which has the canvas create the rows near the viewport. A tap or key calls out
 * first and then reads the selection back, so the highlight follows the owner's state. The column
 * rooms measured for the header are reused by each row, so they must be complete before any row is
 * built.
 */
#include "core/widgets/desk/desk_table.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/state_switcher.h"
#include "core/widgets/tween.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadX = 16;
constexpr int kCellGap = 12;
constexpr int kRowPadY = 6;
constexpr qreal kCellTextPx = 13.5;
constexpr int kSelectionBar = 3;
const QColor kHeaderFill = AppColors::rgb(0xFBFCFD);
const QColor kSelectedFill = AppColors::tealTint;

// Cells (or header labels) side by side in shares of the width proportional to their
// columns' flex. Header and rows use the same layout, so they line up.
QHBoxLayout *cellsLayout(QWidget *host, const QList<DeskTableView::Column> &columns, const QList<int> &rooms,
                         const std::function<QWidget *(int)> &cellOf, int padY)
{
    auto *row = new QHBoxLayout(host);
    // With flex 1 and 3 in a width of 444, the padding takes 32 and the gap 12; the remaining 400
    // splits into 100 and 300 if the rooms allow it.
    row->setContentsMargins(kPadX, padY, kPadX, padY);
    row->setSpacing(kCellGap);
    for (int c = 0; c < columns.size(); ++c) {
        auto *slot = new QWidget(host);
        // Ignored: the slot's share follows the flex alone, never its content's width.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A flex below 1 counts as 1, because a stretch of 0 beside stretched slots would get no
        // share of the spare width.
        policy.setHorizontalStretch(std::max(1, columns[c].flex));
        slot->setSizePolicy(policy);
        // The room is a floor under the flex share, since an Ignored slot could otherwise shrink
        // to nothing. A column without an entry gets 0.
        slot->setMinimumWidth(rooms.value(c));
        auto *box = new QHBoxLayout(slot);
        box->setContentsMargins(0, 0, 0, 0);
        // A null cell leaves its slot empty but in place, so the later columns still line up with
        // their headers.
        if (QWidget *cell = cellOf(c))
            box->addWidget(cell, 0, columns[c].alignment() | Qt::AlignVCenter);
        row->addWidget(slot, std::max(1, columns[c].flex));
    }
    return row;
}

} // namespace

Qt::Alignment DeskTableView::Column::alignment() const
{
    // Centring wins when both flags are set. Leading and trailing swap sides in a right-to-left
    // layout.
    if (center)
        return Qt::AlignHCenter;
    return end ? Qt::AlignTrailing : Qt::AlignLeading;
}

// The header row: near-white with a line under it; its top corners follow the card's.
class DeskTableHeader final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One less than the card's radius, because the view's layout insets its content by 1 px
        // and this curve runs inside the card's.
        const qreal r = Radii::cardR - 1;
        QPainterPath path;
        const QRectF box(rect());
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
        path.lineTo(box.right() + 1 - r, box.top());
        path.quadTo(QPointF(box.right() + 1, box.top()), QPointF(box.right() + 1, box.top() + r));
        path.lineTo(box.right() + 1, box.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, kHeaderFill);
        // Drawn after the fill and within the header's last pixel row, so the line adds nothing to
        // the fixed height.
        p.fillRect(QRect(0, height() - 1, width(), 1), AppColors::line);
    }
};

// Holds the header, the content and the footer, clipped to the inside of the card's rounded
// corners, so a selected or hovered row never paints over them.
class DeskTableClip final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), Radii::cardR - 1, Radii::cardR - 1);
        // A mask also cuts the child widgets, which clipping a painter here would not do. It does
        // not follow the widget's size, so each resize builds it again.
        setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }
};

// The soft shadow the header casts on the rows while they are scrolled.
class DeskTableView::HeaderShadow final : public QWidget
{
public:
    explicit HeaderShadow(QWidget *parent) : QWidget(parent)
    {
        // The shadow lies over the top of the rows, so clicks and hover have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setStrength(qreal strength)
    {
        m_strength = strength;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_strength <= 0)
            return;
        QPainter p(this);
        // Slate at 4 %, offset 2, blur 6: densest just under the header, gone 8 px below.
        QColor dense = AppColors::argb(0x0A0F172A);
        // The strength scales the colour's own alpha: at 0.5 the 4 % becomes 2 %.
        dense.setAlphaF(dense.alphaF() * float(m_strength));
        QColor clear = dense;
        clear.setAlpha(0);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, dense);
        // Over the 8 px height set by the table's resizeEvent(), full density holds for 2.4 px and
        // fades out over the rest.
        g.setColorAt(0.3, dense);
        g.setColorAt(1, clear);
        p.fillRect(rect(), g);
    }

private:
    qreal m_strength = 0;
};

// One row: its cells, the selection fill and start-edge bar (gliding in and out), the hover
// tint. A tap goes to the table.
class DeskTableView::Row final : public QWidget
{
public:
    // The tween starts at the row's present state, so a selected row that is built while scrolling
    // appears already filled; only later changes through setSelected() glide.
    Row(DeskTableView *table, int index, bool selected, QWidget *parent)
        : QWidget(parent), m_table(table), m_index(index),
          m_selected(new Tween(DeskTableView::selectMs, QEasingCurve::OutCubic, selected ? 1 : 0, this))
    {
        setAttribute(Qt::WA_Hover);
        // Cells that set no font or text colour of their own inherit these from the row.
        setFont(AppText::font(kCellTextPx));
        QPalette p = palette();
        p.setColor(QPalette::WindowText, AppColors::text);
        setPalette(p);
        cellsLayout(this, table->m_columns, table->m_columnRooms, [&](int column) { return table->buildCell(index, column); }, kRowPadY);
        connect(m_selected, &Tween::changed, this, qOverload<>(&QWidget::update));
    }

    void setSelected(bool selected) { m_selected->to(selected ? 1 : 0); }
    qreal selection() const { return m_selected->value(); }

    // The width is passed in because a new row is measured before relayout() gives it a geometry.
    // Wrapping cells can make a row taller than rowHeight, but no row is lower.
    int heightAt(int width) const
    {
        const QLayout *l = layout();
        const int h = l->hasHeightForWidth() ? l->heightForWidth(width) : l->sizeHint().height();
        return std::max(DeskTableView::rowHeight, h);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The hover tint goes underneath: the selection fill reaches full opacity at 1 and then
        // hides it, while during a glide both show.
        if (underMouse())
            p.fillRect(rect(), AppColors::line);
        const qreal t = m_selected->value();
        if (t <= 0)
            return;
        QColor fill = kSelectedFill;
        fill.setAlphaF(float(t));
        p.fillRect(rect(), fill);
        QColor bar = AppColors::brand;
        bar.setAlphaF(float(t));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Painted over the fill, at the right edge when the layout runs right to left.
        p.fillRect(QRect(rtl ? width() - kSelectionBar : 0, 0, kSelectionBar, height()), bar);
    }

    void enterEvent(QEnterEvent *event) override
    {
        QWidget::enterEvent(event);
        update();
    }

    void leaveEvent(QEvent *event) override
    {
        QWidget::leaveEvent(event);
        update();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press brings the release here even if the pointer has left the row, hence
        // the bounds test there. Pressing another button meanwhile clears the flag and cancels the
        // tap.
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        // Cleared before the tap, which may replace the rows and queue this one for deletion;
        // nothing touches the row afterwards.
        m_pressed = false;
        if (tapped)
            m_table->tapRow(m_index);
    }

private:
    DeskTableView *m_table;
    int m_index;
    Tween *m_selected;
    bool m_pressed = false;
};

// The rows' scrolling surface. Rows are built only as they come near the viewport; rows not
// built yet count as one pitch, which is what keyboard scrolling assumes anyway.
class DeskTableView::Canvas final : public QWidget
{
public:
    Canvas(DeskTableView *table, QWidget *parent) : QWidget(parent), m_table(table) {}

    // Forgets the old rows and starts with `count` unbuilt ones at the estimated height. It
    // creates no rows itself; that is left to Rows::build().
    void reset(int count)
    {
        for (Row *row : std::as_const(m_built)) {
            if (row) {
                // The tap that replaced the rows may still be running inside one of them.
                row->hide();
                row->deleteLater();
            }
        }
        // Both lists keep the same length. A null entry is a row not built yet, and its height is
        // an estimate until then. They are replaced before relayout(), which can move the scroll
        // bar and so start a build.
        m_built = QList<Row *>(count, nullptr);
        m_heights = QList<int>(count, DeskTableView::rowHeight);
        relayout();
    }

    int count() const { return int(m_built.size()); }
    // Null means either an index out of range or a row not built yet, so callers must check.
    Row *row(int index) const { return m_built.value(index); }
    int built() const { return int(std::count_if(m_built.cbegin(), m_built.cend(), [](Row *r) { return r; })); }

    // Builds the rows within half a viewport of the visible part, then places everything.
    void buildAround(int offset, int viewport)
    {
        // At offset 1000 with a viewport of 600 this covers 700 to 1900, so short scrolls meet
        // rows that already exist.
        const int from = offset - viewport / 2, to = offset + viewport + viewport / 2;
        bool grew = false;
        int top = 0;
        for (int i = 0; i < m_built.size(); ++i) {
            const int bottom = top + m_heights[i];
            if (bottom >= from && top <= to && !m_built[i]) {
                // The selection is read at this moment, which is why refreshSelection() can skip
                // rows that are not built.
                Row *row = new Row(m_table, i, m_table->isSelectedAt(i), this);
                m_built[i] = row;
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                row->show();
                const int h = row->heightAt(width());
                if (h != m_heights[i]) {
                    m_heights[i] = h;
                    grew = true;
                }
            }
            // This pass walks by the heights known before it, plus 1 px for the divider. Measured
            // rows are never lower than the estimate, so the range is still covered.
            top = bottom + 1;
        }
        // Needed even if no height changed, because a new row has no geometry until it is placed
        // here.
        relayout();
        Q_UNUSED(grew);
    }

    // For a change of width, which can wrap cells differently. Rows not built keep their estimate.
    void remeasure()
    {
        for (int i = 0; i < m_built.size(); ++i) {
            if (m_built[i])
                m_heights[i] = m_built[i]->heightAt(width());
        }
        relayout();
    }

    // Stacks the rows with 1 px between them for the divider and none after the last. Heights of
    // 100, 120 and 100 give tops at 0, 101 and 222 and a total of 322.
    void relayout()
    {
        int y = 0;
        for (int i = 0; i < m_built.size(); ++i) {
            if (m_built[i])
                m_built[i]->setGeometry(0, y, width(), m_heights[i]);
            y += m_heights[i] + (i + 1 < m_built.size() ? 1 : 0);
        }
        // The scroll area does not resize the canvas, so this height is what sets the scroll
        // range.
        if (height() != y)
            resize(width(), y);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The dividers between rows.
        QPainter p(this);
        // Follows the same steps as relayout(), so each line falls in the gap left between two
        // rows. The two must change together.
        int y = 0;
        for (int i = 0; i + 1 < m_heights.size(); ++i) {
            y += m_heights[i];
            if (y >= event->rect().top() - 1 && y <= event->rect().bottom() + 1)
                p.fillRect(QRect(0, y, width(), 1), AppColors::line);
            y += 1;
        }
    }

private:
    DeskTableView *m_table;
    QList<Row *> m_built;
    QList<int> m_heights;
};

// The scrolling list of rows. Keys pass through to the table, whose keyboard owns them.
class DeskTableView::Rows final : public QScrollArea
{
public:
    explicit Rows(DeskTableView *table) : QScrollArea(nullptr), m_canvas(new Canvas(table, nullptr))
    {
        setFrameShape(QFrame::NoFrame);
        // Focus stays on the table, so a click in the list does not take the arrow keys away from
        // it.
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        setWidget(m_canvas);
        // Has to follow setWidget(), which turns the background fill on.
        m_canvas->setAutoFillBackground(false);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { build(); });
    }

    Canvas *canvas() const { return m_canvas; }

    void build()
    {
        // The width is settled first, because row heights depend on it and decide which rows count
        // as near the viewport.
        if (m_canvas->width() != viewport()->width()) {
            m_canvas->resize(viewport()->width(), m_canvas->height());
            m_canvas->remeasure();
        }
        m_canvas->buildAround(verticalScrollBar()->value(), viewport()->height());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }

    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        build();
    }

    // Catches up on rows that were reset while the list was hidden, when resetRows() does not
    // build.
    void showEvent(QShowEvent *event) override
    {
        QScrollArea::showEvent(event);
        build();
    }

private:
    Canvas *m_canvas;
};

DeskTableView::DeskTableView(QList<Column> columns, QWidget *parent)
    : SurfaceCard(parent), m_columns(std::move(columns)),
      m_scroll(new Tween(scrollMs, QEasingCurve::OutCubic, 0, this)),
      m_shadowTween(new Tween(shadowMs, QEasingCurve::OutCubic, 0, this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(1, 1, 1, 1);
    auto *clip = new DeskTableClip(this);
    card->addWidget(clip);
    auto *outer = new QVBoxLayout(clip);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new DeskTableHeader(clip);
    m_header->setFixedHeight(headerHeight);
    QList<QLabel *> headers;
    for (const Column &column : std::as_const(m_columns)) {
        QLabel *label = AppText::micro(this, column.label, m_header);
        // A header of two words takes a second line before it is cut.
        if (auto *elided = qobject_cast<ElidedLabel *>(label))
            elided->setMaxLines(2);
        label->setAlignment(column.alignment() | Qt::AlignVCenter);
        int widest = 0;
        for (const QString &word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
        // The widest word must fit, so that lines break between words. Words of 40 and 62 px with
        // a minWidth of 50 give max(64, 50) = 64.
        const int room = std::max(widest + 2, column.minWidth);
        m_columnRooms << room;
        label->setMinimumWidth(room);
        headers << label;
    }
    // Runs after the loop, once each column has its label and room. The fixed header height makes
    // vertical padding unnecessary.
    cellsLayout(m_header, m_columns, m_columnRooms, [&](int column) { return headers.at(column); }, 0);
    outer->addWidget(m_header);

    m_switcher = new StateSwitcher(clip);
    m_rows = new Rows(this);
    outer->addWidget(m_switcher, 1);

    m_footerSlot = new QWidget(clip);
    auto *foot = new QVBoxLayout(m_footerSlot);
    foot->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_footerSlot);

    // A child of the view that belongs to no layout; resizeEvent() places it and keeps it on top.
    m_shadow = new HeaderShadow(this);
    connect(m_shadowTween, &Tween::changed, m_shadow, &HeaderShadow::setStrength);
    connect(m_rows->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { setScrolled(value > 0); });
    // Keyboard scrolling moves the real scroll bar, so it builds rows and updates the header
    // shadow just as the wheel does.
    connect(m_scroll, &Tween::changed, this, [this](qreal value) { m_rows->verticalScrollBar()->setValue(int(std::lround(value))); });

    updateContent();
}

DeskTableView::~DeskTableView() = default;

// The view disposes of the footer it replaces, so a caller must not reuse it. Null leaves the slot
// empty, and the same widget again changes nothing.
void DeskTableView::setFooter(QWidget *footer)
{
    if (footer == m_footer)
        return;
    if (m_footer)
        m_footer->deleteLater();
    m_footer = footer;
    if (footer)
        m_footerSlot->layout()->addWidget(footer);
}

void DeskTableView::setEmpty(QWidget *empty)
{
    if (empty == m_empty)
        return;
    QWidget *old = m_empty;
    m_empty = empty;
    // The switcher is given its new content before the old widget is queued for deletion.
    updateContent();
    if (old)
        old->deleteLater();
}

void DeskTableView::setPlaceholder(QWidget *placeholder)
{
    if (placeholder == m_placeholder)
        return;
    QWidget *old = m_placeholder;
    m_placeholder = placeholder;
    updateContent();
    if (old)
        old->deleteLater();
}

void DeskTableView::resetRows(int count)
{
    // Set before the reset: a shorter list can pull the scroll bar back and build rows at once, so
    // the count and the owner's data must already be the new ones.
    m_rowCount = count;
    m_rows->canvas()->reset(count);
    updateContent();
    // Comes after updateContent(), which may be what brings the list on screen.
    if (m_rows->isVisible())
        m_rows->build();
}

// A placeholder wins over everything, then the empty view if there are no rows. Without an empty
// view, zero rows show as a blank list.
void DeskTableView::updateContent()
{
    if (m_placeholder)
        m_switcher->setChild(QStringLiteral("loading"), m_placeholder);
    else if (m_rowCount == 0 && m_empty)
        m_switcher->setChild(QStringLiteral("empty"), m_empty);
    else
        m_switcher->setChild(QStringLiteral("rows"), m_rows);
}

QString DeskTableView::contentKey() const
{
    return m_switcher->key();
}

// Asks the owner row by row and returns the first match, or -1; nothing is cached, so the answer
// is current.
int DeskTableView::selectedIndex() const
{
    for (int i = 0; i < m_rowCount; ++i) {
        if (isSelectedAt(i))
            return i;
    }
    return -1;
}

void DeskTableView::refreshSelection()
{
    Canvas *canvas = m_rows->canvas();
    for (int i = 0; i < canvas->count(); ++i) {
        if (Row *row = canvas->row(i))
            row->setSelected(isSelectedAt(i));
    }
}

void DeskTableView::tapRow(int index)
{
    if (index < 0 || index >= m_rowCount)
        return;
    // The arrow keys work at once after a click.
    setFocus(Qt::MouseFocusReason);
    // The tap runs the owner's code, which may delete this table; members are touched again only
    // if it is still there.
    QPointer<DeskTableView> self(this);
    tapAt(index);
    if (self)
        refreshSelection();
}

// Choosing by keyboard is the same as tapping: the owner is told through tapAt() and decides what
// becomes selected.
void DeskTableView::moveTo(int index)
{
    // Without rows the clamp below would get an upper bound of -1 under its lower bound of 0,
    // which std::clamp does not allow.
    if (m_rowCount == 0)
        return;
    // Moves never wrap: past either end they choose the end row again.
    index = std::clamp(index, 0, m_rowCount - 1);
    QPointer<DeskTableView> self(this);
    tapAt(index);
    if (!self)
        return;
    refreshSelection();
    scrollToRow(index);
}

// Scrolls only as far as needed and not at all for a row in full view. Positions come from the
// fixed pitch, not from measured heights.
void DeskTableView::scrollToRow(int index)
{
    const int top = index * rowPitch;
    const int offset = scrollOffset();
    const int viewport = viewportHeight();
    if (top < offset) {
        // The wheel moves the bar without the tween, so the tween first takes over the present
        // offset; otherwise the slide would start from an old one.
        m_scroll->jump(offset);
        m_scroll->to(top);
    } else if (top + rowHeight > offset + viewport) {
        m_scroll->jump(offset);
        // Brings the row's bottom to the viewport's: a bottom at 700 in a viewport of 600 gives an
        // offset of 100.
        m_scroll->to(top + rowHeight - viewport);
    }
}

void DeskTableView::keyPressEvent(QKeyEvent *event)
{
    // Key-down and auto-repeat both arrive here, so holding an arrow keeps moving.
    const int selected = selectedIndex();
    switch (event->key()) {
    case Qt::Key_Down:
        // With nothing selected this is -1 + 1 = 0, the first row.
        moveTo(selected + 1);
        break;
    case Qt::Key_Up:
        moveTo(selected >= 0 ? selected - 1 : 0);
        break;
    case Qt::Key_Home:
        moveTo(0);
        break;
    case Qt::Key_End:
        moveTo(m_rowCount - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With a row chosen, Enter belongs to the screen (it opens the row).
        if (selected >= 0) {
            event->ignore();
            return;
        }
        moveTo(0);
        break;
    case Qt::Key_Escape:
        // Escape is used up only when there is a handler and a selection; otherwise it goes on to
        // the parent.
        if (!hasEscape() || selected < 0) {
            event->ignore();
            return;
        }
        {
            QPointer<DeskTableView> self(this);
            escape();
            if (self)
                refreshSelection();
        }
        break;
    default:
        SurfaceCard::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DeskTableView::resizeEvent(QResizeEvent *event)
{
    SurfaceCard::resizeEvent(event);
    // Starts below the 1 px border and the header; the height of 8 is what the shadow's gradient
    // is spread over.
    m_shadow->setGeometry(1, 1 + headerHeight, width() - 2, 8);
    m_shadow->raise();
}

QScrollBar *DeskTableView::scrollBar() const
{
    return m_rows->verticalScrollBar();
}

int DeskTableView::scrollOffset() const
{
    return m_rows->verticalScrollBar()->value();
}

int DeskTableView::viewportHeight() const
{
    return m_rows->viewport()->height();
}

qreal DeskTableView::headerShadow() const
{
    return m_shadowTween->value();
}

QWidget *DeskTableView::rowWidget(int index) const
{
    return m_rows->canvas()->row(index);
}

int DeskTableView::builtRows() const
{
    return m_rows->canvas()->built();
}

void DeskTableView::setScrolled(bool scrolled)
{
    // The bar reports every step of a scroll; only leaving or reaching the top may start the
    // shadow's tween.
    if (scrolled == m_scrolled)
        return;
    m_scrolled = scrolled;
    m_shadowTween->to(scrolled ? 1 : 0);
}

namespace DeskCell {

// The label has no parent yet; when returned as a cell it is adopted by the slot whose layout
// receives it.
QWidget *text(const QString &text)
{
    auto *label = new ElidedLabel(text);
    label->setFont(AppText::font(kCellTextPx));
    label->setTextColor(AppColors::text);
    return label;
}

} // namespace DeskCell
