#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

// One text style. Sizes are logical pixels, as the whole interface is laid out in them.
struct TextStyle
{
    qreal size = 14;
    int weight = 400;                   // 100..900
    std::optional<qreal> lineHeight;    // a multiple of `size`; none: the font's own
    std::optional<QColor> color;        // none: inherited from the widget
    bool tabularDigits = true;          // Cairo's figures are equal-width already
    qreal letterSpacing = 0;            // pixels

    QFont font() const;
    // The same as style-sheet declarations (font size, weight, colour).
    QString css() const;
};

struct AppTextTheme
{
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;
};

namespace AppText {

// Qt sizes fonts in points; the interface is designed in logical pixels at 96 dpi.
qreal points(qreal pixels);

// A "Cairo" font (with its fallbacks) of `pixels` size and `weight`.
QFont font(qreal pixels, int weight = 400);

// The text styles, given whether the interface language is English (letter spacing of the
// smallest label differs).
AppTextTheme theme(bool english);

// The small label over values (stat tiles, table headers, navigation titles): one line,
// label-small style, cut with an ellipsis; capitals in a left-to-right layout. The language
// and direction come from `context`.
QLabel *micro(const QWidget *context, const QString &text, QWidget *parent = nullptr);

} // namespace AppText
