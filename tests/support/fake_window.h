#pragma once

#include "core/errors/platform_errors.h"
#include "core/platform/screen_info.h"
#include "core/platform/window_manager.h"

#include <QStringList>

#include <optional>

// A display that reports what the test says, or fails.
class FakeScreenInfo final : public ScreenInfo
{
public:
    DisplayInfo display;
    bool fails = false;
    int queries = 0;

    DisplayInfo primaryDisplay() override
    {
        // Counted before the failure check, so a query that throws counts too.
        ++queries;
        if (fails)
            throw PlatformChannelError(QStringLiteral("NoScreen"), QStringLiteral("display query failed"));
        return display;
    }
};

// A window manager that records the calls it gets.
class FakeWindowManager final : public WindowManager
{
public:
    QStringList calls;
    // Empty until the first setOptions; each later call replaces it, while the call list keeps
    // only the name.
    std::optional<WindowOptions> options;
    bool maximized = false;

    void setOptions(const WindowOptions &o) override
    {
        options = o;
        calls << QStringLiteral("setOptions");
    }
    void showAndFocus() override { calls << QStringLiteral("showAndFocus"); }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void maximize() override
    {
        maximized = true;
        calls << QStringLiteral("maximize");
    }
    void unmaximize() override
    {
        maximized = false;
        calls << QStringLiteral("unmaximize");
    }
    // Asking leaves no entry in calls.
    bool isMaximized() const override { return maximized; }
    void close() override { calls << QStringLiteral("close"); }
    void startDragging() override { calls << QStringLiteral("startDragging"); }
};
