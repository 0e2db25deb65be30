#pragma once

#include <QSize>

class ScreenInfo;
class WindowManager;

// Prepares the main window at start-up: its size from the display, its minimum, its title,
// no system title bar; then shows it.
namespace WindowSetup {

inline constexpr QSize kLargeSize{1440, 900};
inline constexpr QSize kSmallSize{1024, 768};
inline constexpr QSize kMinimumSize{960, 680};
inline constexpr const char *kTitle = "Tavlino";

// The large size when the primary display leaves at least that much room (both sides
// inclusive), else the small one; the small one too when the display cannot be asked.
QSize openingSize(ScreenInfo &screens);

// Applies the options and shows the window with the keyboard focus. Failures of the window
// manager propagate: without a window there is nothing to start.
void setupWindow(WindowManager &window, ScreenInfo &screens);

} // namespace WindowSetup
