#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QToolButton;
class QWidget;

// The button looks. A plain QPushButton already has the default filled look (ink); these
// give a button one of the others. All are compact (40 px high), with control corners and
// "Cairo" 14 px semi-bold labels.
namespace AppButtons {

enum class Look { confirm, ink, secondary, ghost };

struct ButtonState
{
    bool disabled = false;
    bool hovered = false;
    bool pressed = false;
};

// The fill of a filled button: disabled first, then hovered, then the base colour.
QColor filledBackground(const QColor &base, const QColor &hover, const ButtonState &state);
QColor filledForeground(const ButtonState &state);

// Teal filled: the confirming action of a form or dialog.
void confirm(QAbstractButton *button);
// Ink filled: the default filled look.
void ink(QAbstractButton *button);
// White with an outline.
void secondary(QAbstractButton *button);
// Text only.
void ghost(QAbstractButton *button);
// A filled button of any colour (the routine behind confirm and ink; danger buttons, a
// caller's own colour).
void filled(QAbstractButton *button, const QColor &base, const QColor &hover);
// Icon buttons: slate glyphs at 20 px, at least 36 x 36, a line fill under the pointer.
void icon(QToolButton *button);

// The keyboard focus outline drawn outside a control; `radius` is the control's own.
void ring(QWidget *widget, qreal radius);

// The rules of the looks, for the application's style sheet.
QString styleSheet();

} // namespace AppButtons
