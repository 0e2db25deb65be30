#pragma once

#include "app/router/shell_view.h"

// The shell until the real one arrives: the sections under the window's drag strip, so the
// frameless window can still be moved, maximised and closed.
class PlainShell final : public ShellView
{
    Q_OBJECT
public:
    PlainShell(SectionStack *sections, QWidget *parent = nullptr);

    void setLocation(const QString &matchedPath) override { m_location = matchedPath; }
    const QString &location() const { return m_location; }

    static ShellFactory factory();

private:
    QString m_location;
};
