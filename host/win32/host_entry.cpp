#include "host_entry.h"

#include "engine_project.h"
#include "engine_window.h"
#include "host_system.h"
#include "utils.h"

#include <objbase.h>
#include <windows.h>

#include <memory>

int RunHost()
{
    AttachOrOpenConsole();
    hostSystem().setAppUserModelId(kAppUserModelId);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // The data folder is the one beside the program: a program started from a shortcut or
    // another folder must find its application code all the same.
    auto project = std::make_unique<EngineProject>(EngineProject::FromDataFolder(ProgramFolder() + L"\\data"));
    project->entryArguments = CommandLineArgumentsUtf8();

    auto window = std::make_unique<EngineWindow>(*project);
    if (!window->Create(L"Tavlino", Win32Window::Point{10, 10}, Win32Window::Size{1024, 768})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->SetQuitOnDestroy(true);

    MSG message;
    // GetMessageW gives -1 on a failure of its own; that ends the loop as the quit message does.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    project.reset();
    return EXIT_SUCCESS;
}
