/*
 * Paints a small key cap around a label and fixes its size from the label's text. The size hint
 * and the painting share the same shadow allowance, so they must change together.
 */
#include "core/widgets/kbd.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace {
constexpr qreal kTextPx = 10.5;
constexpr qreal kLineHeight = 1.4;
constexpr int kPadX = 5;
constexpr int kPadY = 1;
constexpr qreal kRadius = 4;
// Room under the cap for its one-pixel shadow.
constexpr int kShadow = 1;
} // namespace

Kbd::Kbd(QString label, bool dark, QWidget *parent) : QWidget(parent), m_label(std::move(label)), m_dark(dark)
{
    setFont(AppText::font(kTextPx, 600));
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize Kbd::sizeHint() const
{
    const QFontMetricsF fm(font());
    // The line is at least 10.5 * 1.4 = 14.7 px: a font 13 px high gives 15 + 2 padding + 2 border
    // + 1 shadow = 20 px in all.
    const qreal line = std::max(fm.height(), kTextPx * kLineHeight);
    return {int(std::ceil(fm.horizontalAdvance(m_label))) + 2 * kPadX + 2,
            int(std::ceil(line)) + 2 * kPadY + 2 + kShadow};
}

void Kbd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-px pen on whole pixels, keeping the border sharp; the
    // bottom gives up one more pixel for the shadow.
    const QRectF cap = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kShadow);
    if (!m_dark) {
        // The shadow is the cap's own shape one pixel lower, drawn first so that the cap covers
        // all but its lower edge.
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::argb(0x0F000000));
        p.drawRoundedRect(cap.translated(0, 1), kRadius, kRadius);
    }
    p.setPen(QPen(m_dark ? AppColors::withOpacity(AppColors::white, 0.25) : AppColors::border, 1));
    p.setBrush(m_dark ? AppColors::withOpacity(AppColors::white, 0.14) : AppColors::white);
    p.drawRoundedRect(cap, kRadius, kRadius);
    p.setPen(m_dark ? AppColors::withOpacity(AppColors::white, 0.85) : AppColors::muted);
    // Keys read left to right in every language ("Alt ←", "+ / −"), whatever the window's direction.
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(Qt::LeftToRight);
    p.drawText(cap, m_label, option);
}
