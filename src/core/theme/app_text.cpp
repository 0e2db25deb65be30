/*
 * Turns sizes designed in pixels into Qt fonts, style-sheet declarations and ready labels. The
 * table built by theme() holds plain TextStyle values; their font() and css() both convert through
 * points(), so a label set by font and one set by style sheet come out the same size.
 */
#include "core/theme/app_text.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"

namespace AppText {

qreal points(qreal pixels)
{
    // 14 px becomes 10.5 pt and 12.5 px becomes 9.375 pt, so the result must stay fractional.
    return pixels * 72.0 / 96.0;
}

QFont font(qreal pixels, int weight)
{
    QFont f;
    f.setFamilies(AppFonts::textFamilies());
    f.setPointSizeF(points(pixels));
    f.setWeight(QFont::Weight(weight));
    return f;
}

AppTextTheme theme(bool english)
{
    using AppColors::muted;
    using AppColors::slate;
    using AppColors::text;
    AppTextTheme t;
    auto style = [](qreal size, int weight, std::optional<qreal> lineHeight, std::optional<QColor> color) {
        TextStyle s;
        s.size = size;
        s.weight = weight;
        s.lineHeight = lineHeight;
        s.color = color;
        return s;
    };
    t.headlineSmall = style(22, 700, 1.3, text);
    t.titleLarge = style(18, 700, 1.3, text);
    t.titleMedium = style(15, 600, 1.35, text);
    t.titleSmall = style(14, 600, std::nullopt, text);
    t.bodyLarge = style(15, 400, std::nullopt, text);
    t.bodyMedium = style(14, 400, std::nullopt, text);
    t.bodySmall = style(12.5, 400, 1.45, slate);
    // Without a colour css() writes no colour declaration, and the text keeps the one its widget
    // has.
    t.labelLarge = style(14, 600, std::nullopt, std::nullopt);
    t.labelMedium = style(13, 500, std::nullopt, muted);
    t.labelSmall = style(11.5, 600, std::nullopt, muted);
    t.labelSmall.tabularDigits = false;
    // Added spacing would pull the joined letters of Arabic apart, so only English gets it.
    t.labelSmall.letterSpacing = english ? 0.6 : 0.0;
    return t;
}

QLabel *micro(const QWidget *context, const QString &text, QWidget *parent)
{
    const bool english = context && l10nOf(context).localeName() == QStringLiteral("en");
    // A null context counts as left to right but not as English: the text is put in capitals
    // without the extra spacing.
    const bool ltr = !context || context->layoutDirection() == Qt::LeftToRight;
    const TextStyle style = theme(english).labelSmall;
    auto *label = new ElidedLabel(ltr ? text.toUpper() : text, parent);
    label->setFont(style.font());
    // Relies on theme() giving labelSmall a colour; emptying that optional would make this
    // dereference undefined.
    label->setTextColor(*style.color);
    return label;
}

} // namespace AppText

QFont TextStyle::font() const
{
    QFont f = AppText::font(size, weight);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Line height and letter spacing are not written out, so a caller that needs them must set them
// another way. bodyMedium gives "font-size: 10.5pt; font-weight: 400;" followed by its colour.
QString TextStyle::css() const
{
    QString out = QStringLiteral("font-size: %1pt; font-weight: %2;").arg(AppText::points(size)).arg(weight);
    if (color)
        out += QStringLiteral(" color: %1;").arg(AppColors::css(*color));
    return out;
}
