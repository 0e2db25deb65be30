#pragma once

class WindowManager;

// The window actions of the title bar, the window frame and the onboarding screens. They act
// on the window manager installed at start-up; before that, or after it is gone, they do
// nothing.
class AppWindow
{
public:
    AppWindow() = delete;

    // `manager` is borrowed; none uninstalls.
    static void install(WindowManager *manager);
    static WindowManager *manager();

    static void minimize();
    // The only way the application closes its window; the process ends after it.
    static void close();
    // Restores a maximised window, else maximises it.
    static void toggleMaximize();
    // Starts moving the window with the pointer (call while the button is held).
    static void drag();
};
