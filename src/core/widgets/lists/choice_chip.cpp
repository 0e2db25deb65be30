/*
 * Paints the whole pill by hand over a button that supplies the clicks, focus and text. The
 * setters store state and ask for a repaint; those that can change the leading glyph also announce
 * a new size, because sizeHint and paintEvent must agree on the room it takes.
 */
#include "core/widgets/lists/choice_chip.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHeight = 32;
constexpr int kPadding = 12;
constexpr int kIconSize = 16;
constexpr int kGap = 6;
constexpr char16_t kCheck = 0xE5CA; // Material "check"
} // namespace

ChoiceChip::ChoiceChip(const QString &label, QWidget *parent, char16_t icon) : QPushButton(label, parent), m_icon(icon)
{
    setFont(AppText::font(13, 500));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and not by click, so tapping a chip does not leave the focus ring on it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The application's button rules would stretch it to a full button's height; the chip
    // draws itself at its own.
    setStyleSheet(QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; min-width: 0px; padding: 0px; }")
                      .arg(kHeight));
}

void ChoiceChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The chosen state is otherwise only painted; the description passes it on to screen readers.
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    updateGeometry();
    update();
}

void ChoiceChip::setCheckMark(bool shown)
{
    m_checkMark = shown;
    updateGeometry();
    update();
}

void ChoiceChip::setIconColor(const QColor &color)
{
    m_iconColor = color;
    update();
}

QSize ChoiceChip::sizeHint() const
{
    // Check and icon share one slot: a 40 px label gives 12 * 2 + 40 = 64 px, or 86 with either or
    // both. A chip with an icon therefore keeps its width when chosen.
    const int leading = ((m_selected && m_checkMark) || m_icon) ? kIconSize + kGap : 0;
    return {kPadding * 2 + leading + fontMetrics().horizontalAdvance(text()), kHeight};
}

void ChoiceChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the 1 px outline falls on whole pixels and is not cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor fill = m_selected ? AppColors::tealTint : (underMouse() ? AppColors::line : AppColors::white);
    p.fillPath(path, fill);
    p.setPen(QPen(m_selected ? AppColors::tealTint : AppColors::border, 1));
    p.drawPath(path);

    const QColor ink = m_selected ? AppColors::deepTeal : AppColors::slate;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect content = rect().adjusted(kPadding, 0, -kPadding, 0);
    const bool checked = m_selected && m_checkMark;
    const char16_t glyph = checked ? kCheck : m_icon;
    if (glyph) {
        // QRect::right() is the last pixel inside, hence the + 1: in a 100 px chip it is 87, and
        // the icon covers 72 to 87.
        const QRect iconBox = rtl ? QRect(content.right() - kIconSize + 1, (height() - kIconSize) / 2, kIconSize, kIconSize)
                                  : QRect(content.left(), (height() - kIconSize) / 2, kIconSize, kIconSize);
        // The icon's own colour never applies to the check.
        AppIcons::icon(glyph, !checked && m_iconColor.isValid() ? m_iconColor : ink).paint(&p, iconBox);
        content = rtl ? content.adjusted(0, 0, -(kIconSize + kGap), 0) : content.adjusted(kIconSize + kGap, 0, 0, 0);
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(content, Qt::AlignVCenter | Qt::AlignHCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(AppColors::brand, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    }
}
