/*
 * Ties the engine's life to that of a native window. OnCreated() starts the engine at the client
 * area's size, embeds its view and asks for a frame, whose callback shows the window. Messages go
 * to the engine while a controller exists, then to the base class. The controller is released when
 * the window goes or, at the latest, in the destructor.
 */
#include "engine_window.h"

#include "engine_api.h"
#include "host_plugins.h"

#include <vector>

namespace {

void ShowWhenFramed(void *window)
{
    static_cast<EngineWindow *>(window)->Show();
}

// The properties only borrow pointers into `project` and the local `arguments`, which both outlive
// the two calls below.
TavlinoViewController *StartEngine(const EngineProject &project, int width, int height)
{
    std::vector<const char *> arguments;
    for (const std::string &argument : project.entryArguments)
        arguments.push_back(argument.c_str());
    TavlinoEngineProperties properties{};
    properties.assets_path = project.assetsPath.c_str();
    properties.icu_data_path = project.icuDataPath.c_str();
    properties.code_path = project.codePath.c_str();
    properties.entry_point = project.entryPoint.c_str();
    properties.entry_argument_count = static_cast<int>(arguments.size());
    properties.entry_arguments = arguments.empty() ? nullptr : arguments.data();
    return tavlino_view_controller_create(width, height, tavlino_engine_create(&properties));
}

} // namespace

EngineWindow::EngineWindow(const EngineProject &project) : project_(project) {}

EngineWindow::~EngineWindow()
{
    ReleaseController();
}

bool EngineWindow::OnCreated()
{
    if (!Win32Window::OnCreated())
        return false;
    const RECT frame = ClientArea();
    TavlinoViewController *previous = view_controller_;
    // The new controller takes the old one's place before the old one is destroyed, so the member
    // never points to a destroyed one.
    view_controller_ = StartEngine(project_, frame.right - frame.left, frame.bottom - frame.top);
    if (previous)
        tavlino_view_controller_destroy(previous);

    TavlinoEngine *engine = tavlino_view_controller_engine(view_controller_);
    TavlinoView *view = tavlino_view_controller_view(view_controller_);
    if (!engine || !view)
        return false;
    RegisterHostPlugins(engine);
    SetContent(static_cast<HWND>(tavlino_view_native_window(view)));
    // Set before the redraw below, so that the frame it asks for is the one that shows the window.
    tavlino_engine_set_next_frame_callback(engine, &ShowWhenFramed, this);
    // A frame is pending once the callback waits for it.
    tavlino_view_controller_force_redraw(view_controller_);
    return true;
}

void EngineWindow::OnDestroying()
{
    // The engine goes first, while the base class has not yet done its own teardown.
    ReleaseController();
    Win32Window::OnDestroying();
}

void EngineWindow::ReleaseController()
{
    if (!view_controller_)
        return;
    TavlinoViewController *controller = view_controller_;
    // Cleared before the destruction, so a message arriving meanwhile bypasses the engine, and a
    // second release does nothing.
    view_controller_ = nullptr;
    tavlino_view_controller_destroy(controller);
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (view_controller_) {
        intptr_t result = 0;
        if (tavlino_view_controller_handle_top_level_message(view_controller_, window, message, wparam, lparam,
                                                             &result))
            return result;
    }
    // Reached only if the engine did not claim the message above; the base class still gets it
    // afterwards.
    if (message == WM_FONTCHANGE && view_controller_)
        tavlino_engine_reload_system_fonts(tavlino_view_controller_engine(view_controller_));
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
