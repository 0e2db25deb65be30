/*
 * Paints a rounded label with a dot from three colours chosen once, at construction. The size
 * hints and the painting count the same border, padding, dot and gap, so a change to one of these
 * measures must reach both.
 */
#include "core/widgets/status_chip.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kRadius = 6;
constexpr int kChipPadX = 7;
constexpr int kChipPadY = 1;
constexpr int kDot = 6;
constexpr int kGap = 6;
constexpr qreal kTextPx = 12;
constexpr qreal kLineHeight = 1.6;

struct ToneRow
{
    QColor tone;
    StatusChip::Colors colors;
};

const ToneRow kTones[] = {
    {AppColors::Tone::green, {AppColors::rgb(0xECFDF5), AppColors::rgb(0x047857), AppColors::rgb(0xA7F3D0, 153)}},
    {AppColors::Tone::amber, {AppColors::rgb(0xFFFBEB), AppColors::rgb(0xB45309), AppColors::rgb(0xFDE68A, 153)}},
    {AppColors::Tone::red, {AppColors::rgb(0xFFF1F2), AppColors::rgb(0xBE123C), AppColors::rgb(0xFECDD3, 153)}},
    {AppColors::Tone::blue, {AppColors::rgb(0xEFF6FF), AppColors::rgb(0x1D4ED8), AppColors::rgb(0xBFDBFE, 153)}},
    {AppColors::Tone::slate, {AppColors::rgb(0xF8FAFC), AppColors::rgb(0x334155), AppColors::rgb(0xE2E8F0, 153)}},
};
} // namespace

StatusChip::Colors StatusChip::colorsFor(const QColor &tone)
{
    // The match compares alpha too, so a theme tone with another opacity misses the table and gets
    // colours derived from itself.
    for (const ToneRow &row : kTones) {
        if (row.tone.rgba() == tone.rgba())
            return row.colors;
    }
    return {AppColors::withOpacity(tone, 0.08), tone, AppColors::withOpacity(tone, 0.25)};
}

StatusChip::StatusChip(QString label, QColor tone, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_colors(colorsFor(tone))
{
    setFont(AppText::font(kTextPx, 600));
    // The hint is the widest the chip may be, but a layout may squeeze it down to the minimum
    // hint; the height stays fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize StatusChip::sizeHint() const
{
    const QFontMetricsF fm(font());
    const qreal line = std::max(fm.height(), kTextPx * kLineHeight);
    // Beside the text go 6 for the dot, 6 for the gap, 14 for padding and 2 for the border, 28 in
    // all. A font no taller than 19.2 gives a line of 20 and a chip height of 24.
    return {int(std::ceil(fm.horizontalAdvance(m_label))) + kDot + kGap + 2 * kChipPadX + 2,
            int(std::ceil(line)) + 2 * kChipPadY + 2};
}

QSize StatusChip::minimumSizeHint() const
{
    // Room for the dot, padding and border alone: 6 + 14 + 2 = 22 wide.
    return {kDot + 2 * kChipPadX + 2, sizeHint().height()};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the one-pixel border falls on whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_colors.border, 1));
    p.setBrush(m_colors.background);
    p.drawRoundedRect(box, kRadius, kRadius);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = QRectF(rect()).adjusted(1 + kChipPadX, 1 + kChipPadY, -1 - kChipPadX, -1 - kChipPadY);
    // Painting is not mirrored by the layout direction, so the dot is moved to the right edge by
    // hand.
    const qreal dotX = rtl ? inner.right() - kDot : inner.left();
    p.setPen(Qt::NoPen);
    p.setBrush(m_colors.text);
    p.drawEllipse(QRectF(dotX, inner.center().y() - kDot / 2.0, kDot, kDot));

    const QRectF textBox = rtl ? inner.adjusted(0, 0, -(kDot + kGap), 0) : inner.adjusted(kDot + kGap, 0, 0, 0);
    const QString shown = QFontMetricsF(font()).elidedText(m_label, Qt::ElideRight, textBox.width());
    p.setPen(m_colors.text);
    // AlignAbsolute keeps Qt from swapping left and right again for right-to-left text, since the
    // side is already chosen here.
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
}
