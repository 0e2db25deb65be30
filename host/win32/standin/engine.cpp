// A stand-in for the UI engine, in plain Win32, for running the host under the emulator. Its
// view is a child window of the asked size painted in one known colour; its next frame comes
// after the view's first WM_PAINT. Every call is written to the log (standin.h).
//
// Environment:
//   TAVLINO_STANDIN_FAIL   "engine", "controller" or "view": that step gives nothing
//   TAVLINO_STANDIN_HANDLE message numbers (decimal, comma-separated) that the engine reports
//                          as handled, with the result kStandinResult
//   TAVLINO_STANDIN_DPI    what the monitor DPI query answers (96 when unset)
//   TAVLINO_STANDIN_CLOSE  "1": the view asks its top-level window to close after the first frame
#include "engine_api.h"
#include "standin.h"

#include <map>
#include <memory>
#include <sstream>

namespace {

constexpr COLORREF kViewColour = RGB(15, 118, 110);
constexpr intptr_t kStandinResult = 4242;
// Posted by the view to itself, so that the host's callback runs as a message of its own, after
// WM_PAINT has returned.
constexpr UINT kRunNextFrame = WM_APP + 1;
const wchar_t kViewClass[] = L"TavlinoStandinView";
const wchar_t kParkingClass[] = L"TavlinoStandinParking";

// An unset variable reads as an empty string, which equals none of the step names, so nothing
// fails by default.
bool Failing(const wchar_t *step)
{
    return standin::environment(L"TAVLINO_STANDIN_FAIL") == step;
}

// Message 36 becomes "0x24".
std::string Hex(unsigned value)
{
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

// Declared ahead because RegisterClasses takes its address before the body appears.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace

struct TavlinoEngine
{
    // Keyed by plug-in name. The engine owns the registrars, and each pointer handed out stays
    // valid while other names are added, until the engine is deleted.
    std::map<std::string, std::unique_ptr<TavlinoPluginRegistrar>> registrars;
    // Holds at most one pending callback; null means that no frame has been asked for.
    TavlinoNextFrameCallback callback = nullptr;
    void *callbackData = nullptr;
    HWND view = nullptr;
};

struct TavlinoView
{
    HWND window = nullptr;
};

// Owns the engine and the view wrapper, but its destructor closes no window: that is done by
// tavlino_view_controller_destroy, which must be used in place of a plain delete.
struct TavlinoViewController
{
    std::unique_ptr<TavlinoEngine> engine;
    HWND parking = nullptr;
    std::unique_ptr<TavlinoView> view;
};

namespace {

// What the view window needs to know in its procedure. It is allocated before the window, travels
// in through the creation parameter and is freed at WM_NCDESTROY. The engine is borrowed, so it
// has to outlive the window.
struct ViewState
{
    TavlinoEngine *engine = nullptr;
    HWND parking = nullptr;
    bool painted = false;
    bool embedded = false;
};

// The tests make many controllers in one process, and a class name can be registered there only
// once, hence the flag.
void RegisterClasses()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW view{};
    view.cbSize = sizeof(view);
    view.lpfnWndProc = ViewProc;
    view.hInstance = GetModuleHandleW(nullptr);
    view.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    view.lpszClassName = kViewClass;
    RegisterClassExW(&view);
    WNDCLASSEXW parking{};
    parking.cbSize = sizeof(parking);
    parking.lpfnWndProc = DefWindowProcW;
    parking.hInstance = GetModuleHandleW(nullptr);
    parking.lpszClassName = kParkingClass;
    RegisterClassExW(&parking);
    registered = true;
}

// The root is the parking window until the host takes the view, and the host's window afterwards.
// Nothing here shows the parking window, so a view not yet embedded counts as hidden.
bool TopLevelVisible(HWND view)
{
    return IsWindowVisible(GetAncestor(view, GA_ROOT));
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *state = reinterpret_cast<ViewState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        // The first chance to keep the state pointer. It then goes on to DefWindowProcW, because a
        // zero result from WM_NCCREATE would cancel the creation.
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lparam)->lpCreateParams));
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(kViewColour);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        // Logged for the first paint alone; later paints still fill the window and may still
        // request a frame.
        if (state && !state->painted) {
            state->painted = true;
            standin::log(std::string("first_paint top_level=") + (TopLevelVisible(window) ? "shown" : "hidden"));
        }
        // Two paints may come before the posted message is handled. Both post one, and the second
        // finds the callback already cleared and does nothing.
        if (state && state->engine && state->engine->callback)
            PostMessageW(window, kRunNextFrame, 0, 0);
        return 0;
    }
    case kRunNextFrame:
        if (state && state->engine && state->engine->callback) {
            const TavlinoNextFrameCallback callback = state->engine->callback;
            // Cleared before the call, so each callback runs once, and one that the callback sets
            // itself is kept for the following paint.
            state->engine->callback = nullptr;
            standin::log(std::string("next_frame top_level=") + (TopLevelVisible(window) ? "shown" : "hidden"));
            callback(state->engine->callbackData);
            // Logged on both sides of the callback, so "hidden" followed by "shown" proves that
            // the callback itself made the window visible.
            standin::log(std::string("after_next_frame top_level=")
                         + (TopLevelVisible(window) ? "shown" : "hidden"));
            if (standin::environment(L"TAVLINO_STANDIN_CLOSE") == L"1")
                PostMessageW(GetAncestor(window, GA_ROOT), WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_WINDOWPOSCHANGED:
        // A changed parent is the sign that the host took the view. Moves inside the parking
        // window do not count, and later resizes in the host's window are not logged again.
        if (state && !state->embedded && GetParent(window) != state->parking) {
            state->embedded = true;
            standin::log("view_embedded");
        }
        break;
    case WM_SETFOCUS:
        standin::log("view_focused");
        break;
    case WM_NCDESTROY:
        delete state;
        // A message arriving after this finds null, which the cases above check for before using
        // the state.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

extern "C" {

// The result is a bare allocation, meant to be handed to tavlino_view_controller_create, which
// takes it over. The call is logged before any failure, so a test can read the paths and arguments
// even when null comes back.
TavlinoEngine *tavlino_engine_create(const TavlinoEngineProperties *properties)
{
    standin::log("create_engine assets=" + standin::utf8(properties->assets_path)
                 + " icu=" + standin::utf8(properties->icu_data_path)
                 + " code=" + standin::utf8(properties->code_path)
                 + " entry=" + (properties->entry_point ? properties->entry_point : "(null)")
                 + " arguments=" + std::to_string(properties->entry_argument_count)
                 + (properties->entry_arguments ? "" : " (none)"));
    // Numbered from 1: a first argument of --branch is logged as "argument 1: --branch".
    for (int i = 0; i < properties->entry_argument_count; ++i)
        standin::log("argument " + std::to_string(i + 1) + ": " + properties->entry_arguments[i]);
    // The engine loads the application code from the code path: without it there is nothing to run.
    if (GetFileAttributesW(properties->code_path) == INVALID_FILE_ATTRIBUTES) {
        standin::log("no application code");
        return nullptr;
    }
    if (Failing(L"engine"))
        return nullptr;
    return new TavlinoEngine;
}

TavlinoViewController *tavlino_view_controller_create(int width, int height, TavlinoEngine *engine)
{
    standin::log("create_view_controller " + std::to_string(width) + "x" + std::to_string(height));
    // Ownership is taken before any check, so a failed call deletes the engine too and the caller
    // must not use it again. The bare pointer stays good below, because the move only hands the
    // same object to the controller.
    std::unique_ptr<TavlinoEngine> owned(engine);
    if (!engine || Failing(L"controller"))
        return nullptr;
    auto controller = std::make_unique<TavlinoViewController>();
    controller->engine = std::move(owned);
    // Here the failure is a controller without a view: the caller gets a non-null result, must ask
    // for the view to notice, and still has to destroy the controller.
    if (Failing(L"view"))
        return controller.release();
    RegisterClasses();
    // The view waits, hidden, in a window of its own until the host takes it.
    controller->parking = CreateWindowExW(0, kParkingClass, L"", WS_OVERLAPPED, 0, 0, width, height, nullptr,
                                          nullptr, GetModuleHandleW(nullptr), nullptr);
    // Made after the parking window, whose handle it stores; the view compares its parent with
    // that handle to detect embedding.
    auto *state = new ViewState{engine, controller->parking};
    HWND view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height,
                                controller->parking, nullptr, GetModuleHandleW(nullptr), state);
    if (!view) {
        delete state;
        return controller.release();
    }
    engine->view = view;
    controller->view = std::make_unique<TavlinoView>(TavlinoView{view});
    return controller.release();
}

TavlinoEngine *tavlino_view_controller_engine(TavlinoViewController *controller)
{
    return controller ? controller->engine.get() : nullptr;
}

TavlinoView *tavlino_view_controller_view(TavlinoViewController *controller)
{
    return controller ? controller->view.get() : nullptr;
}

void tavlino_view_controller_destroy(TavlinoViewController *controller)
{
    standin::log("destroy_view_controller");
    if (!controller)
        return;
    // The windows go before the controller, because the view's state points at the engine, which
    // the controller's deletion frees.
    if (controller->view)
        DestroyWindow(controller->view->window);
    if (controller->parking)
        DestroyWindow(controller->parking);
    delete controller;
}

void tavlino_view_controller_force_redraw(TavlinoViewController *controller)
{
    standin::log("force_redraw");
    if (!controller || !controller->view)
        return;
    InvalidateRect(controller->view->window, nullptr, FALSE);
    // The system paints no window while it is hidden; an engine draws its frames all the same.
    PostMessageW(controller->view->window, WM_PAINT, 0, 0);
}

// Asks the environment anew for each message, so a test can change the list while a window lives.
// With "36" in it, message 36 is logged as "handled 0x24", gives 1 and sets the result to 4242.
// Otherwise it gives 0 and leaves the result untouched.
int tavlino_view_controller_handle_top_level_message(TavlinoViewController *, void *, uint32_t message, uintptr_t,
                                                     intptr_t, intptr_t *result)
{
    std::wistringstream handled(standin::environment(L"TAVLINO_STANDIN_HANDLE"));
    std::wstring item;
    while (std::getline(handled, item, L',')) {
        // Empty items are skipped, since an empty text parses as 0 and would claim message 0.
        if (!item.empty() && std::wcstoul(item.c_str(), nullptr, 10) == message) {
            standin::log("handled " + Hex(message));
            *result = kStandinResult;
            return 1;
        }
    }
    return 0;
}

void *tavlino_view_native_window(TavlinoView *view)
{
    return view ? view->window : nullptr;
}

void tavlino_view_show(TavlinoView *view)
{
    standin::log("show_view");
    if (view)
        ShowWindow(view->window, SW_SHOW);
}

TavlinoPluginRegistrar *tavlino_engine_plugin_registrar(TavlinoEngine *engine, const char *name)
{
    standin::log(std::string("plugin_registrar ") + name);
    // Indexing adds an empty slot for a new name, filled just below; asking again for the same
    // name gives the same registrar.
    std::unique_ptr<TavlinoPluginRegistrar> &registrar = engine->registrars[name];
    if (!registrar)
        registrar = std::make_unique<TavlinoPluginRegistrar>(TavlinoPluginRegistrar{name});
    return registrar.get();
}

// Replaces a callback still waiting. It asks for no paint itself, so the caller must set it before
// forcing a redraw, or that paint finds nothing to run.
int tavlino_engine_set_next_frame_callback(TavlinoEngine *engine, TavlinoNextFrameCallback callback,
                                           void *user_data)
{
    standin::log("set_next_frame_callback");
    engine->callback = callback;
    engine->callbackData = user_data;
    return 1;
}

void tavlino_engine_reload_system_fonts(TavlinoEngine *)
{
    standin::log("reload_system_fonts");
}

int tavlino_engine_run_loop(TavlinoEngine *)
{
    standin::log("run_loop");
    MSG message;
    // Ends on 0, the quit message, and also on -1, the error result, which a plain test for
    // non-zero would take for a message.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

// The argument is ignored, so every monitor gives the same answer.
unsigned tavlino_monitor_dpi(void *)
{
    const std::wstring dpi = standin::environment(L"TAVLINO_STANDIN_DPI");
    const unsigned value = dpi.empty() ? 96 : unsigned(std::wcstoul(dpi.c_str(), nullptr, 10));
    standin::log("monitor_dpi " + std::to_string(value));
    return value;
}

void tavlino_resync_output_streams(void)
{
    standin::log("resync_output_streams");
}

} // extern "C"
