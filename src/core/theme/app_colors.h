#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The one light palette, by the plain words the interface kit uses for its colours.
namespace AppColors {

constexpr QColor rgb(unsigned value, int alpha = 255)
{
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), alpha);
}

constexpr QColor argb(unsigned value)
{
    return rgb(value & 0xFFFFFF, int((value >> 24) & 0xFF));
}

inline constexpr QColor brand = rgb(0x13928C);        // primary, focus, confirm, success toasts
inline constexpr QColor brandHover = rgb(0x0F7F7A);
inline constexpr QColor tealTint = rgb(0xD2EEEB);     // selected chip
inline constexpr QColor deepTeal = rgb(0x0B6863);     // selected chip's check and label
inline constexpr QColor tealTrack = rgb(0xECF7F6);    // progress track, icon tiles
inline constexpr QColor ink = rgb(0x12384A);          // default filled buttons, tooltips
inline constexpr QColor inkHover = rgb(0x1B4A5F);
inline constexpr QColor coral = rgb(0xEF4B45);
inline constexpr QColor red = rgb(0xDC2626);          // errors, danger, error toasts
inline constexpr QColor text = rgb(0x0F172A);
inline constexpr QColor slate = rgb(0x475569);        // secondary text, labels, icons
inline constexpr QColor muted = rgb(0x64748B);        // helper text, micro labels
inline constexpr QColor faint = rgb(0x94A3B8);        // hints, disabled button text
inline constexpr QColor border = rgb(0xE2E8F0);
inline constexpr QColor borderHover = rgb(0xCBD5E1);
inline constexpr QColor line = rgb(0xF1F5F9);         // dividers, hover fill, disabled fill
inline constexpr QColor page = rgb(0xF2F5F7);         // behind cards
inline constexpr QColor white = rgb(0xFFFFFF);
inline constexpr QColor hairline = argb(0x0F000000);  // 1-px borders of cards and dialogs

// The five status tones of chips and stat cards.
namespace Tone {
inline constexpr QColor green = rgb(0x16A34A);
inline constexpr QColor amber = rgb(0xD97706);
inline constexpr QColor red = rgb(0xDC2626);
inline constexpr QColor blue = rgb(0x3B82F6);
inline constexpr QColor slate = rgb(0x64748B);
} // namespace Tone

// `color` with its alpha replaced by `opacity` (0..1).
QColor withOpacity(QColor color, qreal opacity);

// The colour `t` of the way from `from` to `to` (0..1), alpha included: how looks glide.
QColor mix(const QColor &from, const QColor &to, qreal t);

// "#RRGGBB" as stored for categories. Anything unreadable gives the brand teal; the first
// character is skipped whatever it is and characters after the seventh are ignored.
QColor fromHex(const std::optional<QString> &text);

// "#AARRGGBB"/"#RRGGBB" for style sheets.
QString css(const QColor &color);

} // namespace AppColors
