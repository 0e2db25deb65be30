#pragma once

#include <QColor>
#include <QProxyStyle>

class QWidget;

// The state of a text field, as its outline depends on it.
struct FieldState
{
    bool error = false;
    bool focused = false;
    bool disabled = false;
    bool hovered = false;
    // Inside a strip whose fields look borderless until the pointer or the focus reaches them.
    bool quiet = false;
};

struct FieldOutline
{
    QColor color;
    qreal width = 1;
};

// The outline of a text field: the first rule that applies wins (error, focus, disabled,
// hover, rest). Quiet fields: transparent at rest, a faint line under the pointer, a lighter
// teal when focused.
FieldOutline fieldOutline(const FieldState &state);

// A text field's box over the whole of `widget`: white, rounded, outlined by `state`. For
// widgets that frame a line edit of their own (search fields, the till's code field).
void paintFieldBox(QWidget *widget, const FieldState &state);

// The parts of the look a style sheet cannot draw exactly: text fields (fractional
// outlines by state, rounded), check boxes, the tooltip delay, and the side a label is
// aligned to when its painter knows no direction. Everything else comes from Fusion and the
// application's style sheet.
class AppStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    // A field shows its error outline while this property is true.
    static constexpr const char *errorProperty = "error";
    // Text fields anywhere inside a widget with this property true get the quiet outline.
    static constexpr const char *quietFieldsProperty = "quietFields";

    AppStyle();

    // Whether `widget` sits inside a strip with quietFieldsProperty set; walked at paint time,
    // so fields added to a strip later are quiet too.
    static bool inQuietStrip(const QWidget *widget);

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
