#pragma once

#include <QColor>
#include <QProxyStyle>

// The state of a text field, as its outline depends on it.
struct FieldState
{
    bool error = false;
    bool focused = false;
    bool disabled = false;
    bool hovered = false;
};

struct FieldOutline
{
    QColor color;
    qreal width = 1;
};

// The outline of a text field: the first rule that applies wins (error, focus, disabled,
// hover, rest).
FieldOutline fieldOutline(const FieldState &state);

// The parts of the look a style sheet cannot draw exactly: text fields (fractional
// outlines by state, rounded), check boxes, and the tooltip delay. Everything else comes
// from Fusion and the application's style sheet.
class AppStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    // A field shows its error outline while this property is true.
    static constexpr const char *errorProperty = "error";

    AppStyle();

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
