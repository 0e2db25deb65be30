#pragma once

#include <QSize>
#include <QString>

// What the main window opens with. The application draws its own title bar, so the system's
// is hidden.
struct WindowOptions
{
    QSize size;
    QSize minimumSize;
    QString title;
    bool centered = true;
    bool hideTitleBar = true;
};

// The window-management plug-in: the one native window the application runs in. Calls that
// the platform refuses throw PlatformChannelError.
class WindowManager
{
public:
    virtual ~WindowManager() = default;

    // Applies the options; the window stays hidden until showAndFocus.
    virtual void setOptions(const WindowOptions &options) = 0;
    // Shows the window once its options are in place and gives it the keyboard focus.
    virtual void showAndFocus() = 0;

    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual bool isMaximized() const = 0;
    // Closes the window; the host ends the process after it.
    virtual void close() = 0;
    // Starts a native move of the window that follows the pointer until the button is let go.
    virtual void startDragging() = 0;
};
