#pragma once

#include "core/window/app_window.h"
#include "core/window/qt_window_manager.h"
#include "core/window/window_setup.h"
#include "support/fake_window.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

// The program's window set-up over a real top-level widget: the Qt window manager, a display
// that reports what the case says, and the window actions installed for the case's length.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override { AppWindow::install(&manager); }
    void TearDown() override { AppWindow::install(nullptr); }

    // Sets the window up as the program does on a display of `full` with `visible` free of
    // the task bar; none fails the display query.
    void open(std::optional<QSize> full, std::optional<QSize> visible = std::nullopt)
    {
        if (full)
            screen.display = {*full, visible};
        else
            screen.fails = true;
        WindowSetup::setupWindow(manager, screen);
    }

    // The window as the program opens it on a 1920x1080 display, shown on screen.
    void openShown()
    {
        open(QSize(1920, 1080), QSize(1920, 1040));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    QWidget widget;
    QtWindowManager manager{&widget};
    FakeScreenInfo screen;
};
