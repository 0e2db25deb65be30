#pragma once

#include <windows.h>

#include <string>

// A top-level window sized for its monitor's DPI, following the user's light or dark title bar,
// with one child window as its content. It owns the registration of the program's one window
// class: registered by the first Create, unregistered when no window object is left.
class Win32Window
{
public:
    // In logical pixels (96 per inch).
    struct Point
    {
        int x;
        int y;
    };
    struct Size
    {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window, hidden, at `origin` and `size` scaled by the DPI of the monitor
    // nearest the origin. True when it exists and OnCreated succeeded.
    bool Create(const std::wstring &title, const Point &origin, const Size &size);
    bool Show();
    void Destroy();
    void SetContent(HWND content);
    RECT ClientArea();
    void SetQuitOnDestroy(bool quit_on_destroy);

    HWND GetHandle() const { return window_handle_; }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // The number of window objects alive.
    static int LiveWindows();

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnCreated();
    virtual void OnDestroying();

private:
    bool quit_on_destroy_ = false;
    HWND window_handle_ = nullptr;
    HWND child_content_ = nullptr;
};

// Dark title bar when the user prefers dark applications, light when light; as Windows drew it
// when the preference cannot be read.
void ApplyTitleBarTheme(HWND window);

// The name of the program's window class.
extern const wchar_t kWindowClassName[];
