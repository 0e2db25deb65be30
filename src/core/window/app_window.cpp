/*
 * Forwards each window action to one process-wide manager pointer, checked for null first. The
 * pointer does not clear itself, so install(nullptr) has to run before the manager is destroyed.
 */
#include "core/window/app_window.h"

#include "core/platform/window_manager.h"

namespace {
WindowManager *g_manager = nullptr;
}

void AppWindow::install(WindowManager *manager)
{
    g_manager = manager;
}

WindowManager *AppWindow::manager()
{
    return g_manager;
}

void AppWindow::minimize()
{
    if (g_manager)
        g_manager->minimize();
}

void AppWindow::close()
{
    if (g_manager)
        g_manager->close();
}

void AppWindow::toggleMaximize()
{
    if (!g_manager)
        return;
    if (g_manager->isMaximized())
        g_manager->unmaximize();
    else
        g_manager->maximize();
}

void AppWindow::drag()
{
    if (g_manager)
        g_manager->startDragging();
}
