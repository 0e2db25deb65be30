#pragma once

#include "core/theme/app_text.h"

#include <QFont>
#include <QPalette>
#include <QString>

// The application's one light theme: palette, font, text styles and the style sheet of
// the controls. Built for an interface language; rebuilt and applied again when it changes.
struct ThemeData
{
    QPalette palette;
    QFont font;
    AppTextTheme text;
    QString styleSheet;
};

namespace AppTheme {

// The theme, given whether the interface language is English.
ThemeData light(bool english);

// Registers the built-in fonts (once), installs the style and applies `light(english)` to
// the whole application.
void apply(bool english);

// Thin rounded scroll bars without arrow buttons on a clear track, for the whole application
// and for areas that set a style sheet of their own.
QString scrollBarSheet();

} // namespace AppTheme
