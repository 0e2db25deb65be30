/*
 * Wraps one top-level window in an object and routes its messages to that object. Create passes
 * `this` through CreateWindowExW, WindowProc stores it with the window at WM_NCCREATE, and later
 * messages find it there and go to HandleMessage. A count of live objects, not of open windows,
 * decides when the shared window class is unregistered. The count and the class registry are plain
 * shared state without locks, so windows belong on one thread. Sizes and positions are given for
 * 96 DPI and scaled on use.
 */
#include "win32_window.h"

#include "engine_api.h"
#include "host_system.h"

namespace {

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
#endif

constexpr UINT kColorizationChanged = 0x0320; // WM_DWMCOLORIZATIONCOLORCHANGED
constexpr int kIconResource = 101;
// The minimum at 96 DPI, scaled each time the system asks for it.
constexpr int kMinimumWidth = 900;
constexpr int kMinimumHeight = 680;

const wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t kThemeValue[] = L"AppsUseLightTheme";

int live_windows = 0;

// Cuts the fraction off: 10 at a factor of 1.25 is 12.
int Scale(int value, double factor)
{
    return static_cast<int>(value * factor);
}

// Registers the window class on first use and forgets it when the last window object is gone.
class WindowClassRegistry
{
public:
    static WindowClassRegistry &Instance()
    {
        static WindowClassRegistry registry;
        return registry;
    }

    const wchar_t *Register()
    {
        // Later windows reuse the class. The flag is cleared by Unregister, so the next window
        // after that registers it again.
        if (!registered_) {
            const HINSTANCE instance = GetModuleHandleW(nullptr);
            WNDCLASSEXW window_class{};
            window_class.cbSize = sizeof(window_class);
            window_class.style = CS_HREDRAW | CS_VREDRAW;
            window_class.lpfnWndProc = Win32Window::WindowProc;
            window_class.cbClsExtra = 0;
            window_class.cbWndExtra = 0;
            window_class.hInstance = instance;
            window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
            window_class.hIconSm = static_cast<HICON>(
                LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                           GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
            window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // Without a brush the system does not clear the client area; what is shown there is up
            // to the content.
            window_class.hbrBackground = nullptr;
            window_class.lpszMenuName = nullptr;
            window_class.lpszClassName = kWindowClassName;
            RegisterClassExW(&window_class);
            // A failed registration shows as a failed creation.
            registered_ = true;
        }
        return kWindowClassName;
    }

    void Unregister()
    {
        UnregisterClassW(kWindowClassName, nullptr);
        registered_ = false;
    }

private:
    bool registered_ = false;
};

} // namespace

const wchar_t kWindowClassName[] = L"TavlinoMainWindow";

// Leaves the title bar as it is when the preference is missing or not a DWORD. Runs at creation
// and again on each colour notice, so it reads the registry afresh instead of keeping the value.
void ApplyTitleBarTheme(HWND window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD, nullptr, &light, &size)
        != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0;
    hostSystem().setWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

Win32Window::Win32Window()
{
    ++live_windows;
}

Win32Window::~Win32Window()
{
    // Counted down before Destroy, which unregisters the class when it finds 0. In the other order
    // the last object would leave the class behind.
    --live_windows;
    Destroy();
}

int Win32Window::LiveWindows()
{
    return live_windows;
}

bool Win32Window::Create(const std::wstring &title, const Point &origin, const Size &size)
{
    // Lets one object be created again: an earlier window is closed first. OnDestroying therefore
    // runs here too, even before the first window.
    Destroy();
    const wchar_t *window_class = WindowClassRegistry::Instance().Register();

    const POINT target{origin.x, origin.y};
    // The monitor is chosen by the origin as given, before scaling, because the scale is not known
    // until the monitor is.
    const HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale_factor = tavlino_monitor_dpi(monitor) / 96.0;

    // The handle is stored by WindowProc during this call, so OnCreated can already use it.
    const HWND window = CreateWindowExW(0, window_class, title.c_str(), WS_OVERLAPPEDWINDOW,
                                        Scale(origin.x, scale_factor), Scale(origin.y, scale_factor),
                                        Scale(size.width, scale_factor), Scale(size.height, scale_factor), nullptr,
                                        nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    ApplyTitleBarTheme(window);
    return OnCreated();
}

bool Win32Window::Show()
{
    // ShowWindow tells whether the window was visible before, so the first call on a hidden window
    // gives false without having failed.
    return ShowWindow(window_handle_, SW_SHOWNORMAL);
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages that come before this one find no stored object and get the default handling. This
    // one also goes on to DefWindowProcW, whose result lets the creation continue.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        hostSystem().enableNonClientDpiScaling(window);
        static_cast<Win32Window *>(create->lpCreateParams)->window_handle_ = window;
    } else if (auto *that = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so the Destroy below does not destroy a window that is already going.
        // This path serves both a window closed by the system and one closed by Destroy.
        window_handle_ = nullptr;
        Destroy();
        if (quit_on_destroy_)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        const RECT *suggested = reinterpret_cast<const RECT *>(lparam);
        // The system's rectangle is already scaled for the new DPI, so it is used unchanged;
        // stacking order and activation stay as they were.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        // Size messages also come during creation, before there is any content.
        if (child_content_) {
            const RECT frame = ClientArea();
            MoveWindow(child_content_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                       TRUE);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (child_content_)
            SetFocus(child_content_);
        return 0;
    case WM_GETMINMAXINFO: {
        // Uses the window's present DPI, not that of its creation, so the minimum follows it to
        // another monitor. At 120 DPI it is 1125 by 850.
        const double scale_factor = hostSystem().dpiForWindow(window) / 96.0;
        auto *limits = reinterpret_cast<MINMAXINFO *>(lparam);
        limits->ptMinTrackSize.x = Scale(kMinimumWidth, scale_factor);
        limits->ptMinTrackSize.y = Scale(kMinimumHeight, scale_factor);
        return 0;
    }
    case kColorizationChanged:
        ApplyTitleBarTheme(window);
        return 0;
    }
    return DefWindowProcW(window_handle_, message, wparam, lparam);
}

bool Win32Window::OnCreated()
{
    return true;
}

void Win32Window::OnDestroying() {}

void Win32Window::Destroy()
{
    // Runs on every call, with or without a window, and again when DestroyWindow brings WM_DESTROY
    // back here. Whatever is put in OnDestroying must bear being repeated.
    OnDestroying();
    if (window_handle_) {
        DestroyWindow(window_handle_);
        window_handle_ = nullptr;
    }
    // True only while the last object is being destroyed. The nested call from WM_DESTROY also
    // gets here, but a class cannot be unregistered while its window exists; the outer call does
    // it once DestroyWindow has returned.
    if (live_windows == 0)
        WindowClassRegistry::Instance().Unregister();
}

void Win32Window::SetContent(HWND content)
{
    child_content_ = content;
    // The parent is set before the move, because a child's position is measured from its parent's
    // client area. The window must exist by now; later size and activation messages use the kept
    // handle.
    SetParent(content, window_handle_);
    const RECT frame = ClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(child_content_);
}

RECT Win32Window::ClientArea()
{
    RECT frame{};
    GetClientRect(window_handle_, &frame);
    return frame;
}

void Win32Window::SetQuitOnDestroy(bool quit_on_destroy)
{
    // Read when WM_DESTROY arrives, so it must be set before the window goes.
    quit_on_destroy_ = quit_on_destroy;
}
