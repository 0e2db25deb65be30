// The base window: its size on monitors of several DPIs, its minimum, the title bar's colours,
// the content it holds and the window class it owns.
#include "host_test_support.h"
#include "win32_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using hosttest::ScopedEnvironment;
using hosttest::ScopedSystem;

// What the replaced dpiForWindow answers; it is outside the test because the replacement captures
// nothing.
UINT test_dpi = 96;

// Asks the window procedure directly, as the system does before a resize. The structure starts at
// zero, so the minimum read back is what the handler wrote.
MINMAXINFO AskLimits(HWND window)
{
    MINMAXINFO limits{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return limits;
}

struct DpiCase
{
    UINT dpi;
    POINT origin;
    SIZE size;
    SIZE minimum;
};

TEST(Win32Window, PlacedAndLimitedByTheDpiOfItsMonitor)
{
    // Expected values are the 96 DPI values times dpi / 96, with the fraction cut off. At 120 the
    // factor is 1.25: the origin 10 becomes 12.5 and then 12, and the minimum 900 by 680 becomes
    // 1125 by 850. At 168 it is 1.75, so 10 becomes 17.
    const DpiCase cases[] = {
        {96, {10, 10}, {1024, 768}, {900, 680}},
        {120, {12, 12}, {1280, 960}, {1125, 850}},
        {144, {15, 15}, {1536, 1152}, {1350, 1020}},
        {168, {17, 17}, {1792, 1344}, {1575, 1190}},
    };
    for (const DpiCase &c : cases) {
        SCOPED_TRACE(c.dpi);
        // The monitor's DPI comes from the engine, the window's own from the system.
        ScopedEnvironment monitor(L"TAVLINO_STANDIN_DPI", std::to_wstring(c.dpi));
        ScopedSystem system;
        test_dpi = c.dpi;
        // Replaces the DPI used for the minimum size only. Placement takes its DPI from the
        // engine, so both sources must be set to the same value for a row to hold together.
        system.table().dpiForWindow = [](HWND) { return test_dpi; };

        Win32Window window;
        ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
        RECT frame{};
        GetWindowRect(window.GetHandle(), &frame);
        EXPECT_EQ(frame.left, c.origin.x);
        EXPECT_EQ(frame.top, c.origin.y);
        EXPECT_EQ(frame.right - frame.left, c.size.cx);
        EXPECT_EQ(frame.bottom - frame.top, c.size.cy);
        const MINMAXINFO limits = AskLimits(window.GetHandle());
        EXPECT_EQ(limits.ptMinTrackSize.x, c.minimum.cx);
        EXPECT_EQ(limits.ptMinTrackSize.y, c.minimum.cy);
        // Create leaves the window hidden; showing it is a separate call.
        EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    }
}

TEST(Win32Window, ADpiChangeMovesTheWindowToTheSuggestedRectangle)
{
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    // 1280 by 960 is the created size at 120 DPI. The rectangle is in final pixels, so a handler
    // that scaled it again would fail here.
    RECT suggested{40, 30, 40 + 1280, 30 + 960};
    EXPECT_EQ(SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)),
              0);
    RECT frame{};
    GetWindowRect(window.GetHandle(), &frame);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 30);
    EXPECT_EQ(frame.right - frame.left, 1280);
    EXPECT_EQ(frame.bottom - frame.top, 960);
}

// The user's preference under the current user's key, put back as it was afterwards.
class ThemePreference
{
public:
    // Remembers the machine's real setting, because the tests write to the real registry. Without
    // a value, or with one that is not a DWORD, `had_` stays false and the destructor removes
    // whatever the test set.
    ThemePreference()
    {
        DWORD size = sizeof(saved_);
        had_ = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_DWORD, nullptr, &saved_, &size)
               == ERROR_SUCCESS;
    }
    ~ThemePreference()
    {
        if (had_)
            Set(saved_);
        else
            Remove();
    }
    // Creates the key when it is missing, so a test can set the value on any account.
    void Set(DWORD light) { RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &light, sizeof(light)); }
    void Remove()
    {
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, kValue);
            RegCloseKey(key);
        }
    }

private:
    // Must name the same key and value as the window code reads, or the tests would change a
    // setting that has no effect on it.
    static constexpr const wchar_t *kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    static constexpr const wchar_t *kValue = L"AppsUseLightTheme";
    DWORD saved_ = 0;
    bool had_ = false;
};

struct AttributeCall
{
    HWND window;
    DWORD attribute;
    BOOL value;
};
std::vector<AttributeCall> attribute_calls;

// Copies the value out during the call, because the caller passes the address of a local variable.
// The size is checked first, as the pointer is then read as a BOOL.
HRESULT RecordAttribute(HWND window, DWORD attribute, const void *value, DWORD size)
{
    EXPECT_EQ(size, sizeof(BOOL));
    attribute_calls.push_back({window, attribute, *static_cast<const BOOL *>(value)});
    return S_OK;
}

TEST(Win32Window, TitleBarFollowsTheLightOrDarkPreference)
{
    struct Case
    {
        const char *name;
        int light; // -1: no value
        std::vector<BOOL> dark;
    };
    // The stored value says light, the attribute says dark, so 0 gives TRUE and 1 gives FALSE.
    // With no value the attribute must not be set at all, hence the empty list.
    const Case cases[] = {
        {"dark applications", 0, {TRUE}},
        {"light applications", 1, {FALSE}},
        {"no preference", -1, {}},
    };
    ThemePreference preference;
    ScopedSystem system;
    system.table().setWindowAttribute = &RecordAttribute;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.light < 0)
            preference.Remove();
        else
            preference.Set(static_cast<DWORD>(c.light));
        // The list is shared by the tests of this file, so it is emptied before each window is
        // created.
        attribute_calls.clear();
        Win32Window window;
        ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
        std::vector<BOOL> dark;
        for (const AttributeCall &call : attribute_calls) {
            EXPECT_EQ(call.window, window.GetHandle());
            EXPECT_EQ(call.attribute, 20u); // DWMWA_USE_IMMERSIVE_DARK_MODE
            dark.push_back(call.value);
        }
        EXPECT_EQ(dark, c.dark);
    }
}

TEST(Win32Window, TheColourNoticeAppliesTheNewPreference)
{
    ThemePreference preference;
    ScopedSystem system;
    system.table().setWindowAttribute = &RecordAttribute;
    preference.Set(0);
    attribute_calls.clear();
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    // Changing the registry alone does nothing to the window; the message sent next makes it read
    // the value again. The two recorded calls are therefore the one at creation, dark, and the one
    // after the notice, light.
    preference.Set(1);
    EXPECT_EQ(SendMessageW(window.GetHandle(), 0x0320 /* WM_DWMCOLORIZATIONCOLORCHANGED */, 0, 0), 0);
    ASSERT_EQ(attribute_calls.size(), 2u);
    EXPECT_TRUE(attribute_calls[0].value);
    EXPECT_FALSE(attribute_calls[1].value);
}

std::vector<HWND> scaled_windows;

TEST(Win32Window, NonClientScalingIsAskedForTheNewWindow)
{
    ScopedSystem system;
    scaled_windows.clear();
    system.table().enableNonClientDpiScaling = [](HWND window) { scaled_windows.push_back(window); };
    Win32Window window;
    ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    // Exactly one call: the request belongs to WM_NCCREATE, which a window gets once.
    ASSERT_EQ(scaled_windows.size(), 1u);
    EXPECT_EQ(scaled_windows[0], window.GetHandle());
}

// Asks the system itself and not the window code's own flag, so it shows what is really
// registered.
bool ClassRegistered()
{
    WNDCLASSEXW found{};
    found.cbSize = sizeof(found);
    return GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClassName, &found) != 0;
}

TEST(Win32Window, TheClassGoesWithTheLastWindowAndComesBackWithTheNext)
{
    // The class is kept by a count of objects, so a window left alive by another test would spoil
    // the checks below.
    ASSERT_EQ(Win32Window::LiveWindows(), 0);
    {
        Win32Window first;
        Win32Window second;
        ASSERT_TRUE(first.Create(L"Tavlino", {10, 10}, {1024, 768}));
        ASSERT_TRUE(second.Create(L"Tavlino", {10, 10}, {1024, 768}));
        EXPECT_TRUE(ClassRegistered());
        // Destroys the window but not the object. `first` still counts, so two objects are alive
        // when the class is checked.
        first.Destroy();
        // Another window object still lives: the class stays.
        EXPECT_TRUE(ClassRegistered());
        EXPECT_TRUE(IsWindow(second.GetHandle()));
    }
    // At the end of the block `second` goes first and leaves a count of 1; `first` brings it to 0,
    // and that removes the class.
    EXPECT_FALSE(ClassRegistered());
    Win32Window again;
    ASSERT_TRUE(again.Create(L"Tavlino", {10, 10}, {1024, 768}));
    EXPECT_TRUE(ClassRegistered());
    // The icon of the program's resources is the class's.
    EXPECT_NE(GetClassLongPtrW(again.GetHandle(), GCLP_HICON), 0);
}

TEST(Win32Window, DestroyedByTheSystemItEndsTheLoopOnlyWhenAsked)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        Win32Window window;
        ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
        window.SetQuitOnDestroy(quit);
        const HWND handle = window.GetHandle();
        // Goes past Win32Window::Destroy, so the object learns of the end only through WM_DESTROY
        // and must clear its handle there.
        DestroyWindow(handle);
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_FALSE(IsWindow(handle));
        MSG message;
        // Taking the message out of the queue keeps it from reaching later tests on this thread.
        EXPECT_EQ(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, quit);
    }
}

} // namespace
