/*
 * Dresses buttons in two halves that meet in one dynamic property: the per-button functions write
 * it, and the text from styleSheet() selects on it. That text must be part of the application's
 * style sheet for the property to show. Colours passed in by a caller travel in a sheet set on the
 * button itself instead. Hover shadows and focus rings are attached separately, next to the
 * property. The two filled colour functions compute the same fills and label colours as plain
 * values, without a style sheet.
 */
#include "core/theme/app_buttons.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/focus_ring.h"
#include "core/theme/radii.h"
#include "core/theme/surface_effect.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QStyle>
#include <QToolButton>

namespace {

// Spelled out again in the [look="..."] selectors of styleSheet(), so a rename has to change both.
const char *const kLook = "look";

// Source-over mixing onto a fill taken as opaque: the alpha of `under` is ignored and the result
// has none. With the press overlay (alpha 20 of 255) over inkHover, red goes from 27 to about 27 *
// 0.92 + 20 = 45.
QColor blend(const QColor &under, const QColor &over)
{
    const qreal a = over.alphaF();
    return QColor::fromRgbF(float(under.redF() * (1 - a) + over.redF() * a),
                            float(under.greenF() * (1 - a) + over.greenF() * a),
                            float(under.blueF() * (1 - a) + over.blueF() * a));
}

// White at 8 % over the hover colour while pressed.
const QColor kPressOverlay = AppColors::argb(0x14FFFFFF);

// The order of the states matters: they weigh the same, so the later rule wins. A pressed button
// is usually hovered too and must show the pressed fill, and disabled has to beat both.
QString filledRules(const QString &selector, const QColor &base, const QColor &hover)
{
    using AppColors::css;
    return QStringLiteral("%1 { background: %2; color: %3; border: none; }\n"
                          "%1:hover { background: %4; }\n"
                          "%1:pressed { background: %5; }\n"
                          "%1:disabled { background: %6; color: %7; }\n")
        .arg(selector, css(base), css(AppColors::white), css(hover), css(blend(hover, kPressOverlay)),
             css(AppColors::line), css(AppColors::faint));
}

void setLook(QAbstractButton *button, const char *look)
{
    button->setProperty(kLook, QString::fromLatin1(look));
    // A style sheet's property selectors are not evaluated again when a dynamic property changes;
    // without this pair a button already polished would keep its former look.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

// Elevation 2 while hovered and not pressed: a shadow of the text colour at 25 %.
class HoverElevation final : public QObject
{
public:
    explicit HoverElevation(QAbstractButton *button) : QObject(button), m_button(button)
    {
        m_shadow = new QGraphicsDropShadowEffect(button);
        m_shadow->setColor(AppColors::argb(0x400F172A));
        m_shadow->setBlurRadius(6);
        m_shadow->setOffset(0, 1);
        m_shadow->setEnabled(false);
        SurfaceEffect::hold(button, m_shadow);
        button->setAttribute(Qt::WA_Hover);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::EnabledChange:
            // The filter runs before the button handles the event, so isDown() would still give
            // the state before a press or release. Queued, the refresh reads the state afterwards,
            // and it is dropped if this object is gone by then.
            QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        // Only watches: the button still gets the event.
        return false;
    }

private:
    void refresh()
    {
        // Worked out afresh from the button and not from the event, so several queued refreshes in
        // a row end in the same result.
        m_shadow->setEnabled(m_button->isEnabled() && m_button->underMouse() && !m_button->isDown());
    }

    QAbstractButton *m_button;
    QGraphicsDropShadowEffect *m_shadow;
};

void elevateOnHover(QAbstractButton *button)
{
    if (!button->findChild<HoverElevation *>(QString(), Qt::FindDirectChildrenOnly))
        new HoverElevation(button);
}

} // namespace

namespace AppButtons {

// Pressed ranks above hovered and is built on `hover` even when `hovered` is false, as the
// :pressed rule in filledRules does.
QColor filledBackground(const QColor &base, const QColor &hover, const ButtonState &state)
{
    if (state.disabled)
        return AppColors::line;
    if (state.pressed)
        return blend(hover, kPressOverlay);
    if (state.hovered)
        return hover;
    return base;
}

QColor filledForeground(const ButtonState &state)
{
    return state.disabled ? AppColors::faint : AppColors::white;
}

void confirm(QAbstractButton *button)
{
    setLook(button, "confirm");
    elevateOnHover(button);
    ring(button, Radii::controlR);
}

void ink(QAbstractButton *button)
{
    // styleSheet() has no rule for this value, so a QPushButton falls back to the plain ink rules;
    // writing it also replaces a look set earlier.
    setLook(button, "ink");
    elevateOnHover(button);
    ring(button, Radii::controlR);
}

// Gets no ring, because its :focus rule thickens the border instead, and no hover shadow.
void secondary(QAbstractButton *button)
{
    setLook(button, "secondary");
}

void ghost(QAbstractButton *button)
{
    setLook(button, "ghost");
    ring(button, Radii::controlR);
}

void filled(QAbstractButton *button, const QColor &base, const QColor &hover)
{
    setLook(button, "filled");
    // No application rule knows "filled"; the colours come from this sheet, which takes precedence
    // over the application's. Size, padding and corners of a QPushButton still come from there.
    button->setStyleSheet(filledRules(QStringLiteral("QAbstractButton"), base, hover));
    elevateOnHover(button);
    ring(button, Radii::controlR);
}

void icon(QToolButton *button)
{
    setLook(button, "icon");
    button->setIconSize(QSize(20, 20));
    // Makes Qt repaint the button as the pointer enters and leaves, which the :hover fill relies
    // on.
    button->setAttribute(Qt::WA_Hover);
    ring(button, Radii::controlR);
}

void ring(QWidget *widget, qreal radius)
{
    FocusRing::attach(widget, radius);
}

QString styleSheet()
{
    using AppColors::css;
    const QString label = QStringLiteral("font-size: %1pt; font-weight: 600;").arg(AppText::points(14));
    QString s;
    // The default filled button is ink. An alignment named here keeps an icon and its label
    // side by side in right-to-left too, where the platform's own placing drifts the label to
    // the far edge.
    s += QStringLiteral("QPushButton { min-height: 40px; min-width: 32px; padding: 0px 16px;"
                        " border-radius: %1px; text-align: center; %2 }\n")
             .arg(Radii::controlR)
             .arg(label);
    // The plain rules must come first: a [look] selector weighs as much as a state such as :hover,
    // so the looks below win over the plain states only by standing later.
    s += filledRules(QStringLiteral("QPushButton"), AppColors::ink, AppColors::inkHover);
    s += filledRules(QStringLiteral("QPushButton[look=\"confirm\"]"), AppColors::brand, AppColors::brandHover);
    // %5, the line colour, serves three times: hover fill, pressed fill and disabled border.
    s += QStringLiteral("QPushButton[look=\"secondary\"] { background: %1; color: %2; border: 1px solid %3; }\n"
                        "QPushButton[look=\"secondary\"]:hover { border-color: %4; background: %5; }\n"
                        "QPushButton[look=\"secondary\"]:pressed { background: %5; }\n"
                        "QPushButton[look=\"secondary\"]:focus { border: 2px solid %6; }\n"
                        "QPushButton[look=\"secondary\"]:disabled { color: %7; border-color: %5; }\n")
             .arg(css(AppColors::white), css(AppColors::text), css(AppColors::border), css(AppColors::borderHover),
                  css(AppColors::line), css(AppColors::withOpacity(AppColors::brand, 0.55)), css(AppColors::faint));
    s += QStringLiteral("QPushButton[look=\"ghost\"] { background: transparent; color: %1; border: none;"
                        " min-width: 24px; padding: 0px 12px; }\n"
                        "QPushButton[look=\"ghost\"]:hover, QPushButton[look=\"ghost\"]:pressed { background: %2; }\n"
                        "QPushButton[look=\"ghost\"]:disabled { background: transparent; color: %3; }\n")
             .arg(css(AppColors::text), css(AppColors::line), css(AppColors::faint));
    s += QStringLiteral("QToolButton[look=\"icon\"] { border: none; border-radius: %1px; min-width: 36px;"
                        " min-height: 36px; padding: 0px; background: transparent; }\n"
                        "QToolButton[look=\"icon\"]:hover { background: %2; }\n")
             .arg(Radii::controlR)
             .arg(css(AppColors::line));
    return s;
}

} // namespace AppButtons
