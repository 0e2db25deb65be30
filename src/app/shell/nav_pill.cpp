/*
 * Draws one navigation entry by hand and eases it between its looks. Input events, focus changes
 * and the pressed and released signals end in follow(), which reads the present state and gives
 * the five tweens their targets. Each tween's change asks for a repaint, and paintEvent() reads
 * the values as they stand. partsIn() does the layout for both painting and parts(), while
 * sizeHint() adds up the same paddings and gaps, so a changed measure has to stay in step in both.
 * The selected state is set at construction and has no setter.
 */
#include "app/shell/nav_pill.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/tween.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kIconPx = 18;
constexpr int kLabelGap = 10;
constexpr int kBarWidth = 3;
constexpr int kBarGap = 8;
constexpr qreal kLabelPx = 13.5;
// Serves twice: the height the bar grows to on a selected pill, and the height of the slot
// partsIn() reserves for it.
constexpr qreal kBarSelected = 18;
constexpr qreal kBarHovered = 8;

} // namespace

NavPill::NavPill(char16_t icon, QString label, bool selected, bool iconOnly, bool rail, std::optional<QString> shortcut,
                 std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_label(std::move(label)), m_selected(selected), m_iconOnly(iconOnly),
      m_rail(rail), m_shortcut(std::move(shortcut)), m_onTap(std::move(onTap)),
      m_bar(new Tween(kBarMs, QEasingCurve::OutCubic, selected ? kBarSelected : 0, this)),
      m_slide(new Tween(kSlideMs, QEasingCurve::OutCubic, 0, this)),
      m_hover(new Tween(kStateMs, QEasingCurve::OutCubic, 0, this)),
      m_focus(new Tween(kStateMs, QEasingCurve::OutCubic, 0, this)),
      m_scale(new Tween(kStateMs, QEasingCurve::OutCubic, 1, this))
{
    // The tweens know nothing of the pill's drawing, so each change must trigger update().
    // QWidget::update is overloaded, and qOverload<> picks the form without arguments.
    for (Tween *tween : {m_bar, m_slide, m_hover, m_focus, m_scale})
        connect(tween, &Tween::changed, this, qOverload<>(&QWidget::update));
    // Pressing and releasing change isDown(), which follow() turns into the scale. Without these
    // two connections the pill would not shrink under a press.
    connect(this, &QAbstractButton::pressed, this, &NavPill::follow);
    connect(this, &QAbstractButton::released, this, &NavPill::follow);
    setObjectName(QStringLiteral("navPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_label);
    setToolTip(tooltipFor(m_label, m_iconOnly, m_shortcut));
    // The weight depends on the selection, so the same label can measure differently. sizeHint()
    // and partsIn() both measure with font(), which keeps them in agreement with what is painted.
    setFont(AppText::font(kLabelPx, m_selected ? 600 : 500));
    setSizePolicy(m_rail ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The focus moves first, so that Tab carries on from the pill the user chose.
        setFocus(Qt::OtherFocusReason);
        // The callback may be empty: the side navigation passes none and connects to clicked
        // itself. Calling an empty std::function would throw.
        if (m_onTap)
            m_onTap();
    });
}

QString NavPill::tooltipFor(const QString &label, bool iconOnly, const std::optional<QString> &shortcut)
{
    // With the icon alone the tooltip has to name the entry, followed by the shortcut if there is
    // one. A labelled pill already shows its name, so its tooltip is just the shortcut, or empty
    // without one.
    if (iconOnly)
        return shortcut ? label + QStringLiteral("   ") + *shortcut : label;
    return shortcut.value_or(QString());
}

QMargins NavPill::padding() const
{
    // Left and right are equal, so the layout can use left() as the start padding in both text
    // directions.
    const int x = m_iconOnly ? 10 : 12;
    const int y = m_rail ? m_railPadding : 8;
    return {x, y, x, y};
}

void NavPill::setRailPadding(int padding)
{
    // Values outside 4 to 10 are pulled to the nearer end, so 14 becomes 10. An unchanged value
    // returns early and spares the layout another pass.
    padding = std::clamp(padding, kLeastRailPadding, kRailPadding);
    if (padding == m_railPadding)
        return;
    m_railPadding = padding;
    // The padding enters sizeHint() twice, so the layout must ask for the height again.
    updateGeometry();
    update();
}

QSize NavPill::sizeHint() const
{
    // An icon-only pill outside the rail comes to 10 + 18 + 10 = 38 by 8 + 18 + 8 = 34, and with
    // the outer margins to 42 by 54. Those margins must match the ones paintEvent() and parts()
    // take off the rectangle.
    const QMargins p = padding();
    int width = p.left() + kIconPx + p.right();
    if (m_rail)
        width += kBarWidth + kBarGap;
    if (!m_iconOnly)
        width += kLabelGap + QFontMetrics(font()).horizontalAdvance(m_label);
    // An icon-only pill holds no line of text: as tall as its icon, so it fits the title bar.
    const int content = m_iconOnly ? kIconPx : std::max(kIconPx, QFontMetrics(font()).height());
    const int height = p.top() + content + p.bottom();
    // The outer margins are part of the pill's box.
    return m_rail ? QSize(width, height + 4) : QSize(width + 4, height + 20);
}

QSize NavPill::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // A rail pill may be squeezed below its full label, which partsIn() then elides. The other
    // style has no smaller form than its hint.
    return m_rail ? QSize(padding().left() + kIconPx + padding().right(), hint.height()) : hint;
}

qreal NavPill::barHeight() const
{
    return m_bar->value();
}

qreal NavPill::iconSlide() const
{
    return m_slide->value();
}

qreal NavPill::hoverLook() const
{
    return m_hover->value();
}

qreal NavPill::focusLook() const
{
    return m_focus->value();
}

qreal NavPill::scale() const
{
    return m_scale->value();
}

// Safe to call after any state change, because it derives every target afresh. Selection outranks
// hover for the bar: 18 when selected, 8 when merely hovered, otherwise 0. The slide is kept for
// unselected rail pills.
void NavPill::follow()
{
    m_bar->to(m_selected ? kBarSelected : (m_hovered ? kBarHovered : 0));
    m_slide->to(m_rail && m_hovered && !m_selected ? 1 : 0);
    m_hover->to(m_hovered ? 1 : 0);
    m_focus->to(hasFocus() ? 1 : 0);
    m_scale->to(isDown() ? kPressedScale : 1);
}

void NavPill::enterEvent(QEnterEvent *event)
{
    // The flag has to be set before follow(), which reads it to choose the targets.
    m_hovered = true;
    follow();
    QAbstractButton::enterEvent(event);
}

void NavPill::leaveEvent(QEvent *event)
{
    m_hovered = false;
    follow();
    QAbstractButton::leaveEvent(event);
}

void NavPill::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    follow();
}

void NavPill::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    follow();
}

void NavPill::keyPressEvent(QKeyEvent *event)
{
    // A held key clicks once: its repeats fail this test and go on to the base class, as do the
    // other keys.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NavPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Outer margins: the rail's 2 px above and below, else 2 px at the sides and 10 above and below.
    QRectF box = m_rail ? QRectF(rect()).adjusted(0, 2, 0, -2) : QRectF(rect()).adjusted(2, 10, -2, -10);
    const qreal scale = m_scale->value();
    // Shrinks the box about its centre. At 0.97 a box 200 wide becomes 194, moved in by 3 on each
    // side.
    if (scale < 1) {
        const QPointF c = box.center();
        box = QRectF(c.x() - box.width() * scale / 2, c.y() - box.height() * scale / 2, box.width() * scale,
                     box.height() * scale);
    }
    // Hover shows in the fill, hover or focus in the ink; the selected pill keeps its own look.
    const qreal hover = m_hover->value();
    const qreal focus = m_focus->value();
    const QColor fill = m_selected ? AppColors::tealTint : AppColors::mix(QColor(Qt::transparent), AppColors::line, hover);
    painter.setPen(focus > 0 ? QPen(AppColors::withOpacity(AppColors::brand, focus), 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    // The inset is half the 1.5 pen width, which keeps the focus ring's stroke inside the box.
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), Radii::controlR, Radii::controlR);

    const QColor ink = m_selected ? AppColors::deepTeal : AppColors::mix(AppColors::slate, AppColors::text, std::max(hover, focus));
    const QColor iconColor = m_selected ? AppColors::brand : ink;
    // Laid out in the scaled box, so the parts move inward with a press. The icon and font keep
    // their size, while the room for the label shrinks with the box.
    const Parts laid = partsIn(box);
    if (m_rail) {
        const qreal barHeight = m_bar->value();
        if (barHeight > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_selected ? AppColors::brand : AppColors::borderHover);
            painter.drawRoundedRect(QRectF(laid.bar.left(), laid.bar.center().y() - barHeight / 2, kBarWidth, barHeight), 2, 2);
        }
    }
    // Drawing mirrors by hand here. At full slide the icon moves 18 * 0.12 = 2.16 px, to the left
    // when the text runs right to left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Hovered, the icon leans the way the text runs.
    const QRectF iconRect = laid.icon.translated((rtl ? -1 : 1) * kIconPx * 0.12 * m_slide->value(), 0);
    painter.drawPixmap(iconRect.topLeft(), AppIcons::pixmap(m_icon, kIconPx, iconColor, devicePixelRatioF()));
    if (!laid.label.isEmpty()) {
        painter.setPen(ink);
        painter.setFont(font());
        // The rectangle is already on the start side: an absolute alignment keeps the painter from
        // mirroring it a second time.
        painter.drawText(laid.label, Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                         laid.text);
    }
}

// Uses the unscaled box, so a press does not affect the result. The margins repeat those of
// paintEvent().
NavPill::Parts NavPill::parts() const
{
    return partsIn(m_rail ? QRectF(rect()).adjusted(0, 2, 0, -2) : QRectF(rect()).adjusted(2, 10, -2, -10));
}

NavPill::Parts NavPill::partsIn(const QRectF &box) const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QMargins p = padding();
    // The running position, counted as if left to right even when mirrored. place() advances it,
    // so the order of the calls below is the order on screen. In a rail box 200 wide starting at
    // 0, the bar lies at 12, the icon at 23 and the label at 51; mirrored, the bar's left edge is
    // 200 - 12 - 3 = 185.
    qreal x = box.left() + p.left();
    // Lays out from the start side: mirrored right to left.
    const auto place = [&](qreal width, qreal height) {
        const QRectF r(rtl ? box.right() - (x - box.left()) - width : x, box.center().y() - height / 2, width, height);
        x += width;
        return r;
    };
    Parts out;
    if (m_rail) {
        out.bar = place(kBarWidth, kBarSelected);
        x += kBarGap;
    }
    out.icon = place(kIconPx, kIconPx);
    if (!m_iconOnly) {
        x += kLabelGap;
        // What is left up to the end padding: 200 - 51 - 12 = 137 in that box. The floor of 0
        // keeps a very narrow pill from giving the label a negative width.
        const qreal room = std::max<qreal>(0, box.width() - (x - box.left()) - p.right());
        const QFontMetricsF metrics(font());
        out.text = metrics.elidedText(m_label, Qt::ElideRight, room);
        out.label = place(std::min(room, metrics.horizontalAdvance(out.text)), box.height());
    }
    return out;
}
