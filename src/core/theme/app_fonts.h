#pragma once

#include <QString>
#include <QStringList>

// The fonts built into the app library. Registering them is part of setting the theme up;
// the families below are what every style names.
namespace AppFonts {

inline const QString cairo = QStringLiteral("Cairo");
inline const QString icons = QStringLiteral("Material Icons Round");
// Glyphs Cairo lacks come from here, then from the system.
inline const QString arabicFallback = QStringLiteral("Noto Sans Arabic");

// Registers the built-in fonts of the window (Cairo and the icons) once per process. False (with a warning on stderr) when a
// font could not be registered; the interface then falls back to system fonts.
bool ensureLoaded();

// "Cairo" followed by its fallbacks, for QFont::setFamilies.
QStringList textFamilies();

} // namespace AppFonts
