/*
 * Draws text fields and check boxes in the theme's look and leaves the rest to Fusion through the
 * proxy style. The outline rule is kept in one place: a widget's state is gathered into a
 * FieldState, fieldOutline turns that into a colour and a width, and both the line edit panel and
 * paintFieldBox stroke with the result, so a framed search field and a plain line edit match.
 * Polishing comes before painting and turns hover tracking on, which the hovered outline depends
 * on. Sizes and content rectangles share the same padding constants.
 */
#include "core/theme/app_style.h"

#include "core/theme/app_colors.h"
#include "core/theme/radii.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

// The order of the tests is the rule. Error comes first, so a faulty field stays red while typed
// in and only thickens from 1.0 to 1.5. Quiet is settled before disabled, so a disabled field in a
// quiet strip has no visible outline at rest.
FieldOutline fieldOutline(const FieldState &state)
{
    if (state.error)
        return {AppColors::red, state.focused ? 1.5 : 1.0};
    if (state.quiet) {
        if (state.focused)
            return {AppColors::withOpacity(AppColors::brand, 0.6), 1.5};
        // At rest the pen is transparent but still 1.0 wide, so the box keeps the same geometry
        // when the pointer arrives and only the colour changes.
        return {state.hovered ? AppColors::line : QColor(Qt::transparent), 1.0};
    }
    if (state.focused)
        return {AppColors::brand, 1.5};
    if (state.disabled)
        return {AppColors::line, 1.0};
    if (state.hovered)
        return {AppColors::borderHover, 1.0};
    return {AppColors::border, 1.0};
}

void paintFieldBox(QWidget *widget, const FieldState &state)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts a 1 px stroke exactly on the edge pixels: centred on 0.5
    // it covers 0 to 1. On whole coordinates it would smear over two pixels and lose half of
    // itself outside the widget.
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, Radii::controlR, Radii::controlR);
    p.fillPath(path, AppColors::white);
    const FieldOutline outline = fieldOutline(state);
    p.setPen(QPen(outline.color, outline.width));
    p.drawPath(path);
}

namespace {
constexpr int kFieldPadX = 12;
constexpr int kFieldPadY = 10;
constexpr int kFieldMinHeight = 40;
} // namespace

// Starts at the widget itself and climbs through its parents; a null widget gives false. A
// window's own property still counts, but the climb ends there, so a dialog opened from a quiet
// strip doesn't inherit its look.
bool AppStyle::inQuietStrip(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(AppStyle::quietFieldsProperty).toBool())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Fusion is named outright so that the base look doesn't vary with the platform. The proxy style
// takes ownership of the style it is given.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void AppStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // With WA_Hover Qt repaints a widget when the pointer enters or leaves. Without it the hover
    // outline would show or go only at the next unrelated repaint.
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
        || qobject_cast<QCheckBox *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    switch (element) {
    case PE_PanelLineEdit: {
        // A line edit inside another control (a spin box) draws no frame of its own.
        if (widget && widget->parentWidget() && qobject_cast<QAbstractSpinBox *>(widget->parentWidget()))
            return;
        FieldState state;
        // Read afresh at each paint, but setting a dynamic property doesn't repaint a widget by
        // itself: whoever changes it must also call update().
        state.error = widget && widget->property(errorProperty).toBool();
        state.focused = option->state & State_HasFocus;
        state.disabled = !(option->state & State_Enabled);
        state.hovered = option->state & State_MouseOver;
        state.quiet = inQuietStrip(widget);
        const FieldOutline outline = fieldOutline(state);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Half the pen's width keeps the whole stroke inside the rectangle: a 1.5 outline is inset
        // by 0.75, so its outer edge falls on the rectangle's edge at either width.
        const qreal inset = outline.width / 2;
        const QRectF box = QRectF(option->rect).adjusted(inset, inset, -inset, -inset);
        painter->setPen(QPen(outline.color, outline.width));
        painter->setBrush(state.disabled ? AppColors::line : AppColors::white);
        painter->drawRoundedRect(box, Radii::controlR, Radii::controlR);
        painter->restore();
        return;
    }
    // Nothing is drawn for these two: the panel above already carries the outline, and focus on a
    // field shows in its colour and width.
    case PE_FrameLineEdit:
    case PE_FrameFocusRect:
        return;
    case PE_IndicatorCheckBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A partly checked box is filled like a checked one; only the mark tells them apart, a
        // tick for on and a dash for no change.
        const bool checked = option->state & (State_On | State_NoChange);
        const bool enabled = option->state & State_Enabled;
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        const QColor fill = checked ? (enabled ? AppColors::brand : AppColors::faint) : AppColors::white;
        painter->setPen(checked ? QPen(fill, 1.5) : QPen(AppColors::borderHover, 1.5));
        painter->setBrush(fill);
        painter->drawRoundedRect(box, 4, 4);
        if (option->state & State_On) {
            QPainterPath tick;
            // The points are fractions of the box, so the tick scales with the indicator. For an
            // 18 px indicator at 0,0 the box is 15 wide from 1.5, and the tick runs (4.8, 9.3),
            // (7.95, 12.3), (13.2, 6.0).
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            painter->setPen(QPen(AppColors::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        } else if (option->state & State_NoChange) {
            painter->setPen(QPen(AppColors::white, 2, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                              QPointF(box.right() - box.width() * 0.25, box.center().y()));
        }
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

QRect AppStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    if (element == SE_LineEditContents) {
        // Takes back the side padding that sizeFromContents added, so both must use the same
        // constant. An edit inside a spin box has no box of its own here and keeps the base
        // rectangle.
        if (!(widget && widget->parentWidget() && qobject_cast<QAbstractSpinBox *>(widget->parentWidget())))
            return option->rect.adjusted(kFieldPadX, 1, -kFieldPadX, -1);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                 const QWidget *widget) const
{
    if (type == CT_LineEdit) {
        // Contents of 100 by 17 give 124 by 40, as 17 + 20 is under the minimum; a height of 24
        // gives 44.
        return {size.width() + 2 * kFieldPadX, std::max(kFieldMinHeight, size.height() + 2 * kFieldPadY)};
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay)
        return 350;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 18;
    case PM_DefaultFrameWidth:
        // The padding above stands in for a line edit's frame width. With no widget given the cast
        // is null and the base value applies.
        if (qobject_cast<const QLineEdit *>(widget))
            return 0;
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void AppStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                            const QString &text, QPalette::ColorRole textRole) const
{
    // A widget drawn inside a card's off-screen copy paints with the copy's painter, which
    // knows no direction: a start or end alignment would then be read left to right, and a
    // wide button's label in Arabic ran to the far left while its icon stayed in the middle.
    // The widget being painted knows which way its lines read.
    if (painter->layoutDirection() == Qt::LayoutDirectionAuto && painter->device()
        && painter->device()->devType() == QInternal::Widget)
        flags = int(QStyle::visualAlignment(static_cast<QWidget *>(painter->device())->layoutDirection(), Qt::Alignment(flags)))
                | (flags & ~int(Qt::AlignHorizontal_Mask | Qt::AlignAbsolute));
    // By now a start alignment in a right-to-left widget has become AlignRight with AlignAbsolute,
    // which stops the base style from mirroring it a second time. Flags outside the horizontal
    // ones, such as word wrap and mnemonics, are kept.
    QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
}
