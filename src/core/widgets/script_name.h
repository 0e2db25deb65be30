#pragma once

class QString;
class QWidget;

// A control that a driving script presses or reads carries its object name plus one mark; the
// program's route reports (TAVLINO_REPORT_ROUTES) list every visible control with the mark,
// so a screen offers a new control to scripts by naming it here, not in a list elsewhere.
namespace ScriptName {

// Names `widget` and marks it as one scripts look up by that name.
void set(QWidget *widget, const QString &name);

bool isMarked(const QWidget *widget);

} // namespace ScriptName
