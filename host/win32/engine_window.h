#pragma once

#include "engine_project.h"
#include "win32_window.h"

struct TavlinoViewController;

// The main window: its content is the engine's view. It starts the engine when its window
// exists, registers the plug-ins, embeds the view and shows itself on the engine's first
// frame. Every message is offered to the engine first.
class EngineWindow : public Win32Window
{
public:
    explicit EngineWindow(const EngineProject &project);
    ~EngineWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnCreated() override;
    void OnDestroying() override;

private:
    void ReleaseController();

    EngineProject project_;
    TavlinoViewController *view_controller_ = nullptr;
};
