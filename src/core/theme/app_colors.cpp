/*
 * Colour arithmetic for the palette, and the conversions between colours and the text forms used
 * in storage and style sheets.
 */
#include "core/theme/app_colors.h"

namespace AppColors {

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    // `t` is not clamped. Black to white at 0.25 gives a grey of about 64.
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

QColor fromHex(const std::optional<QString> &text)
{
    if (!text || text->size() < 7)
        return brand;
    // Exactly six hex digits: a number parser would also take signs or blanks and could
    // leave the colour translucent.
    const QString digits = text->mid(1, 6);
    for (const QChar c : digits) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return brand;
    }
    // The digits carry no alpha, so it is set to opaque here: "#0B6863" becomes 0xFF0B6863.
    return QColor::fromRgba(0xFF000000u | digits.toUInt(nullptr, 16));
}

QString css(const QColor &color)
{
    // The short form has no place for alpha, so translucent colours take the other one, with alpha
    // as 0..255: hairline gives "rgba(0,0,0,15)".
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

} // namespace AppColors
