#include "core/widgets/segmented_choice.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr int kSegmentPadding = 16;
// What a label keeps on each side before it is cut, when the bar is short of room.
constexpr int kSegmentMinPadding = 6;
constexpr int kSegmentIconSize = 18;
constexpr int kSegmentGap = 6;
constexpr char16_t kSegmentCheck = 0xE5CA; // Material "check"
} // namespace

SegmentedChoice::SegmentedChoice(QList<Segment> segments, QString value, QWidget *parent)
    : QWidget(parent), m_segments(std::move(segments))
{
    setFont(AppText::font(13.5, 600));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setValue(value);
}

QString SegmentedChoice::value() const
{
    return m_current < 0 ? QString() : m_segments.at(m_current).value;
}

void SegmentedChoice::setValue(const QString &value)
{
    int found = -1;
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        if (m_segments.at(i).value == value)
            found = int(i);
    if (found == m_current)
        return;
    m_current = found;
    setAccessibleDescription(found < 0 ? QString() : m_segments.at(found).label);
    update();
}

bool SegmentedChoice::hasLead(int index) const
{
    return m_checkMark || m_segments.at(index).icon != 0;
}

char16_t SegmentedChoice::leadGlyph(int index) const
{
    return m_checkMark && index == m_current ? kSegmentCheck : m_segments.at(index).icon;
}

int SegmentedChoice::labelRoom(int index) const
{
    // Every segment keeps room for the check, so the choice never jumps.
    return fontMetrics().horizontalAdvance(m_segments.at(index).label) + (hasLead(index) ? kSegmentIconSize + kSegmentGap : 0)
           + 2 * kSegmentPadding;
}

int SegmentedChoice::tightRoom(int index) const
{
    return fontMetrics().horizontalAdvance(m_segments.at(index).label) + (leadGlyph(index) ? kSegmentIconSize + kSegmentGap : 0)
           + 2 * kSegmentMinPadding;
}

int SegmentedChoice::segmentWidth() const
{
    int widest = 0;
    for (int i = 0; i < int(m_segments.size()); ++i)
        widest = std::max(widest, labelRoom(i));
    return widest;
}

QList<int> SegmentedChoice::segmentEnds() const
{
    // Equal widths while every label fits them. A bar narrower than that (a dialog, a form
    // column on a small window, the longer Arabic words) gives each label its own room first
    // and shares what is left, so a label is cut only when the bar cannot hold them all.
    const int count = int(m_segments.size());
    QList<int> ends;
    if (count == 0)
        return ends;
    if (width() >= segmentWidth() * count) {
        for (int i = 0; i < count; ++i)
            ends << width() * (i + 1) / count;
        return ends;
    }
    QList<int> rooms;
    int needed = 0;
    for (int i = 0; i < count; ++i) {
        rooms << labelRoom(i);
        needed += rooms.last();
    }
    if (needed > width()) {
        // Short of room: the padding gives way first, and only the chosen segment keeps room
        // for its check, so a label is cut only when even the bare words do not fit.
        rooms.clear();
        needed = 0;
        for (int i = 0; i < count; ++i) {
            rooms << tightRoom(i);
            needed += rooms.last();
        }
    }
    double at = 0;
    for (int i = 0; i < count; ++i) {
        at += needed <= width() ? rooms.at(i) + double(width() - needed) / count : double(rooms.at(i)) * width() / needed;
        ends << (i == count - 1 ? width() : int(std::lround(at)));
    }
    return ends;
}

void SegmentedChoice::setCheckMark(bool shown)
{
    m_checkMark = shown;
    updateGeometry();
    update();
}

QSize SegmentedChoice::sizeHint() const
{
    return {segmentWidth() * int(m_segments.size()), kHeight};
}

QSize SegmentedChoice::minimumSizeHint() const
{
    // Every label whole: a layout that cannot give this much has to find the bar more room.
    // Icons keep their room; the check needs room once, and in a segment with an icon it
    // takes the icon's place.
    bool anyBare = false;
    int words = 0;
    for (int i = 0; i < int(m_segments.size()); ++i) {
        const bool icon = m_segments.at(i).icon != 0;
        anyBare = anyBare || !icon;
        words += fontMetrics().horizontalAdvance(m_segments.at(i).label) + 2 * kSegmentMinPadding
                 + (icon ? kSegmentIconSize + kSegmentGap : 0);
    }
    if (m_checkMark && anyBare)
        words += kSegmentIconSize + kSegmentGap;
    return {words, kHeight};
}

QRect SegmentedChoice::segmentRect(int index) const
{
    const int count = int(m_segments.size());
    if (index < 0 || index >= count)
        return {};
    const QList<int> ends = segmentEnds();
    const int left = index == 0 ? 0 : ends.at(index - 1);
    const int right = ends.at(index);
    const QRect box(left, 0, right - left, height());
    return layoutDirection() == Qt::RightToLeft ? QRect(width() - right, 0, right - left, height()) : box;
}

int SegmentedChoice::segmentAt(const QPoint &point) const
{
    for (int i = 0; i < int(m_segments.size()); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

void SegmentedChoice::choose(int index)
{
    if (index < 0 || index >= int(m_segments.size()) || index == m_current)
        return;
    m_current = index;
    setAccessibleDescription(m_segments.at(index).label);
    update();
    Q_EMIT chosen(m_segments.at(index).value);
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, Radii::controlR, Radii::controlR);
    p.fillPath(shape, isEnabled() ? AppColors::white : AppColors::line);

    p.save();
    p.setClipPath(shape);
    for (int i = 0; i < int(m_segments.size()); ++i) {
        const QRect box = segmentRect(i);
        const bool selected = i == m_current;
        if (selected)
            p.fillRect(box, AppColors::tealTint);
        else if (i == m_hovered || i == m_pressed)
            p.fillRect(box, AppColors::line);
    }
    p.restore();

    // Dividers between segments, then the outline over everything.
    p.setPen(QPen(AppColors::border, 1));
    for (int i = 1; i < int(m_segments.size()); ++i) {
        const QRect box = segmentRect(i);
        const qreal x = layoutDirection() == Qt::RightToLeft ? box.right() + 1.5 : box.left() + 0.5;
        p.drawLine(QPointF(x, 0.5), QPointF(x, height() - 0.5));
    }
    p.setPen(QPen(hasFocus() ? AppColors::brand : AppColors::border, hasFocus() ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    p.setFont(font());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < int(m_segments.size()); ++i) {
        const QRect box = segmentRect(i);
        const bool selected = i == m_current;
        const char16_t glyph = leadGlyph(i);
        const QColor ink = !isEnabled() ? AppColors::faint : selected ? AppColors::deepTeal : AppColors::slate;
        const QString label = fontMetrics().elidedText(m_segments.at(i).label, Qt::ElideRight,
                                                        box.width() - 2 * kSegmentMinPadding - (glyph ? kSegmentIconSize + kSegmentGap : 0));
        const int textWidth = fontMetrics().horizontalAdvance(label);
        const int contentWidth = textWidth + (glyph ? kSegmentIconSize + kSegmentGap : 0);
        const int start = box.left() + (box.width() - contentWidth) / 2;
        QRect textBox(start, 0, textWidth, height());
        if (glyph) {
            // The icon (or the check) leads the label in reading order.
            const int iconX = rtl ? start + textWidth + kSegmentGap : start;
            AppIcons::icon(glyph, ink).paint(&p, QRect(iconX, (height() - kSegmentIconSize) / 2, kSegmentIconSize, kSegmentIconSize));
            if (!rtl)
                textBox.moveLeft(start + kSegmentIconSize + kSegmentGap);
        }
        p.setPen(ink);
        p.drawText(textBox, Qt::AlignCenter, label);
    }
}

void SegmentedChoice::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = segmentAt(event->position().toPoint());
    update();
}

void SegmentedChoice::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const int released = segmentAt(event->position().toPoint());
    const int pressed = std::exchange(m_pressed, -1);
    update();
    // A press dragged to another segment chooses nothing, as with a button.
    if (released == pressed)
        choose(released);
}

void SegmentedChoice::mouseMoveEvent(QMouseEvent *event)
{
    const int over = segmentAt(event->position().toPoint());
    if (over != m_hovered) {
        m_hovered = over;
        update();
    }
}

void SegmentedChoice::leaveEvent(QEvent *)
{
    m_hovered = -1;
    update();
}

void SegmentedChoice::keyPressEvent(QKeyEvent *event)
{
    const int last = int(m_segments.size()) - 1;
    // Arrows move on screen: in right-to-left the first segment stands at the right, so
    // Left goes forward. With nothing chosen yet any arrow starts at the first.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    const auto step = [&](int delta) { choose(m_current < 0 ? 0 : std::clamp(m_current + delta, 0, last)); };
    switch (event->key()) {
    case Qt::Key_Right:
        step(forward);
        return;
    case Qt::Key_Left:
        step(-forward);
        return;
    case Qt::Key_Home:
        choose(0);
        return;
    case Qt::Key_End:
        choose(last);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
