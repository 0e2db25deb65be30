#pragma once

#include "core/widgets/async_button.h"

#include <QColor>
#include <QPointer>
#include <QString>

class AppScope;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Pieces the later set-up steps share: their headings, their outlined buttons, the primary
// button, and the body they redraw in place while the frame around it stays.
namespace StepParts {

QLabel *heading(const QString &text, int px = 15);
QLabel *note(const QString &text, const QColor &color, int px = 13, int weight = 400);
// An outlined button with a leading glyph in the brand colour.
QPushButton *outlined(const QString &text, char16_t glyph, const QString &scriptName);
// A filled button in the brand colour with a white leading glyph.
QPushButton *filled(const QString &text, char16_t glyph, const QString &scriptName);
// A glyph known only by its font name ("person_add") for the buttons above.
char16_t glyph(const char *fontName);
AsyncButton *primary(const QString &label, char16_t glyph, AsyncButton::Action action, const QString &scriptName);

// A step still shown: not deleted and not waiting to be.
bool shown(const QPointer<QWidget> &step);

// The holder of a step's body: `swap` puts new content in place of the old one.
class Body
{
public:
    QWidget *widget() const { return m_holder; }
    void create();
    void swap(QWidget *content);

private:
    QPointer<QWidget> m_holder;
    QPointer<QVBoxLayout> m_layout;
    QPointer<QWidget> m_content;
};

} // namespace StepParts
