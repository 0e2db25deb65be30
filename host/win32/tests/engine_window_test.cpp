// The main window over the stand-in engine: start-up order, the first frame, messages offered
// to the engine first, fonts, resizing and focus, closing.
#include "engine_project.h"
#include "engine_window.h"
#include "host_test_support.h"
#include "utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosttest::PumpUntil;
using hosttest::ScopedEnvironment;
using hosttest::StandinLog;
using hosttest::TempFolder;

// Each entry joins the registrar's name and the library's name with a colon, in the order in which
// the host must register them.
const char *const kPlugins[] = {
    "TavlinoConnectivity:tavlino_connectivity",     "TavlinoFileDrop:tavlino_file_drop",
    "TavlinoFileDialogs:tavlino_file_dialogs",       "TavlinoSecureStore:tavlino_secure_store",
    "TavlinoBluetoothPrint:tavlino_bluetooth_print", "TavlinoPrinting:tavlino_printing",
    "TavlinoScreens:tavlino_screens",                "TavlinoOpenUrl:tavlino_open_url",
    "TavlinoWindowControl:tavlino_window_control",
};

class EngineWindowTest : public ::testing::Test
{
protected:
    EngineWindowTest() { data.write(L"app.so", "code"); }

    EngineProject Project() const { return EngineProject::FromDataFolder(data.path()); }

    // Searches direct children, so it finds the view only once the host has embedded it.
    HWND ContentOf(HWND window) const { return FindWindowExW(window, nullptr, L"TavlinoStandinView", nullptr); }

    // Messages have to be pumped here, because the frame that shows the window comes from a posted
    // message.
    bool ShowUp(const EngineWindow &window) const
    {
        return PumpUntil([&] { return IsWindowVisible(window.GetHandle()) != 0; });
    }

    StandinLog log;
    TempFolder data;
};

TEST_F(EngineWindowTest, PluginsInOrderThenTheViewThenShownOnTheFirstFrame)
{
    EngineWindow window(Project());
    ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
    // The frame is posted, so it cannot have run inside Create; it waits for the first pumped
    // messages.
    EXPECT_FALSE(log.contains("next_frame top_level=hidden"));

    // Each plug-in once, in order, with the registrar of its own name, all before the view is
    // embedded.
    const std::vector<std::string> lines = log.lines();
    std::vector<std::string> expected;
    for (const char *plugin : kPlugins) {
        const std::string text(plugin);
        // "TavlinoScreens:tavlino_screens" splits into the registrar TavlinoScreens and the
        // library tavlino_screens.
        const std::string name = text.substr(0, text.find(':'));
        const std::string library = text.substr(text.find(':') + 1);
        expected.push_back("plugin_registrar " + name);
        expected.push_back("plugin " + library + " registered with " + name);
    }
    // The prefix "plugin" catches both the registrar requests and the registrations, so the
    // comparison also proves that they alternate and that none is repeated.
    std::vector<std::string> registrations;
    for (const std::string &line : lines)
        if (line.rfind("plugin", 0) == 0)
            registrations.push_back(line);
    EXPECT_EQ(registrations, expected);
    // The order was compared above, so if this last of the eighteen lines precedes the embedding,
    // the other seventeen do as well.
    const int last_plugin = log.indexOf(expected.back());
    const int embedded = log.indexOf("view_embedded");
    ASSERT_GE(embedded, 0);
    EXPECT_LT(last_plugin, embedded);
    EXPECT_LT(embedded, log.indexOf("set_next_frame_callback"));
    // The redraw has to follow the callback: the view posts a frame only if a callback is set when
    // it paints.
    EXPECT_LT(log.indexOf("set_next_frame_callback"), log.indexOf("force_redraw"));

    // Nothing but the engine's frame shows the window.
    ASSERT_TRUE(ShowUp(window));
    // The view is drawn while its window is still hidden, so the window appears with its content
    // already painted.
    EXPECT_TRUE(log.contains("first_paint top_level=hidden"));
    EXPECT_TRUE(log.contains("next_frame top_level=hidden"));
    EXPECT_TRUE(log.contains("after_next_frame top_level=shown"));
    EXPECT_EQ(GetParent(ContentOf(window.GetHandle())), window.GetHandle());
}

TEST_F(EngineWindowTest, TheViewIsMadeAtTheClientSize)
{
    EngineWindow window(Project());
    ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    const RECT client = window.ClientArea();
    // A client rectangle starts at 0,0, so right and bottom are the width and height. They are
    // read back from the window, not taken from the size passed to Create.
    EXPECT_TRUE(log.contains("create_view_controller " + std::to_string(client.right) + "x"
                             + std::to_string(client.bottom)));
}

TEST_F(EngineWindowTest, AMessageTheEngineHandlesNeverReachesTheBaseHandler)
{
    struct Case
    {
        const char *name;
        const wchar_t *handled;
        LRESULT result;
        LONG minimum_width; // set by the base handler only
    };
    // Message 36 is WM_GETMINMAXINFO. When the engine claims it, the sender gets 4242 and the
    // zeroed limits stay at 0; with an empty list the base handler answers 0 and fills in a
    // minimum width of 900.
    const Case cases[] = {
        {"handled by the engine", L"36", 4242, 0},
        {"left to the window", L"", 0, 900},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment handled(L"TAVLINO_STANDIN_HANDLE", c.handled);
        EngineWindow window(Project());
        ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
        MINMAXINFO limits{};
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits)), c.result);
        EXPECT_EQ(limits.ptMinTrackSize.x, c.minimum_width);
    }
}

TEST_F(EngineWindowTest, AFontChangeReloadsTheEnginesFontsOnlyWhileThereIsOne)
{
    struct Case
    {
        const char *name;
        const wchar_t *fail;
        size_t reloads;
    };
    const Case cases[] = {
        {"with an engine", L"", 1},
        {"no engine", L"engine", 0},
        {"no view controller", L"controller", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the cases, so an earlier reload would be counted again without
        // this.
        log.clear();
        ScopedEnvironment fail(L"TAVLINO_STANDIN_FAIL", c.fail);
        EngineWindow window(Project());
        // The result is not checked, as Create fails in two of the cases; the window handle exists
        // all the same and must still take the message.
        window.Create(L"Tavlino", {10, 10}, {1024, 768});
        ASSERT_NE(window.GetHandle(), nullptr);
        EXPECT_EQ(SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0), 0);
        EXPECT_EQ(log.linesStartingWith("reload_system_fonts").size(), c.reloads);
    }
}

TEST_F(EngineWindowTest, TheViewFillsTheClientAreaAfterResizingAndHasTheFocusOnActivation)
{
    EngineWindow window(Project());
    ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    ASSERT_TRUE(ShowUp(window));
    const HWND view = ContentOf(window.GetHandle());
    // From a width of 1024 the window grows to 1200, shrinks to 950 and grows to 1500, so the view
    // must follow in both directions.
    for (const SIZE size : {SIZE{1200, 900}, SIZE{950, 700}, SIZE{1500, 1000}}) {
        SetWindowPos(window.GetHandle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT client{};
        GetClientRect(window.GetHandle(), &client);
        RECT content{};
        GetWindowRect(view, &content);
        // GetWindowRect gives screen coordinates. Mapping the rectangle as two points brings both
        // corners into the window's client coordinates, where they can be compared.
        MapWindowPoints(nullptr, window.GetHandle(), reinterpret_cast<POINT *>(&content), 2);
        EXPECT_EQ(content.left, client.left);
        EXPECT_EQ(content.top, client.top);
        EXPECT_EQ(content.right, client.right);
        EXPECT_EQ(content.bottom, client.bottom);
    }

    // The focus is first put on the outer window, so that finding it on the view afterwards can
    // only be the work of WM_ACTIVATE.
    SetFocus(window.GetHandle());
    ASSERT_EQ(GetFocus(), window.GetHandle());
    SendMessageW(window.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), view);
}

TEST_F(EngineWindowTest, WithoutAViewItFailsAndShowsNothing)
{
    for (const wchar_t *fail : {L"engine", L"controller", L"view"}) {
        SCOPED_TRACE(WideToUtf8(fail));
        log.clear();
        ScopedEnvironment failing(L"TAVLINO_STANDIN_FAIL", fail);
        {
            // The inner scope destroys the window object before the log is checked for the
            // release.
            EngineWindow window(Project());
            EXPECT_FALSE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
            // Handles whatever Create left in the queue, so a frame posted in spite of the failure
            // would show up in the checks below.
            hosttest::PumpPending();
            EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
            EXPECT_TRUE(log.linesStartingWith("plugin").empty());
            EXPECT_TRUE(log.linesStartingWith("next_frame").empty());
        }
        // What the engine made is released with the window object.
        const bool made_a_controller = std::wstring(fail) == L"view";
        // Only the "view" failure leaves a controller to destroy; in the other two cases its
        // creation gave null.
        EXPECT_EQ(log.contains("destroy_view_controller"), made_a_controller);
    }
}

TEST_F(EngineWindowTest, WithoutItsApplicationCodeTheEngineMakesNoView)
{
    // Removes the file that the fixture wrote. No failing step is set, so the missing code is the
    // only cause.
    DeleteFileW(data.file(L"app.so").c_str());
    EngineWindow window(Project());
    EXPECT_FALSE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    EXPECT_TRUE(log.contains("no application code"));
}

TEST_F(EngineWindowTest, ClosingReleasesTheEngineBeforeTheLoopEnds)
{
    EngineWindow window(Project());
    ASSERT_TRUE(window.Create(L"Tavlino", {10, 10}, {1024, 768}));
    // The loop below ends normally only on a quit message, so destroying the window has to post
    // one.
    window.SetQuitOnDestroy(true);
    ASSERT_TRUE(ShowUp(window));
    PostMessageW(window.GetHandle(), WM_CLOSE, 0, 0);

    bool released_in_loop = false;
    MSG message;
    // The timer wakes the loop should the quit message never come.
    const UINT_PTR timer = SetTimer(nullptr, 0, 1000, nullptr);
    // The timer fires each second, so even with no other messages the deadline is looked at soon
    // after five seconds. The loop then stops with a positive result, which the assertion after it
    // reports.
    const ULONGLONG deadline = GetTickCount64() + 5000;
    int got = 0;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0 && GetTickCount64() < deadline) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    ASSERT_EQ(got, 0) << "the loop ended without the quit message";
    // Read while the window object is still in scope, so its destructor cannot be what released
    // the engine.
    released_in_loop = log.contains("destroy_view_controller");
    EXPECT_TRUE(released_in_loop);
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_EQ(log.linesStartingWith("destroy_view_controller").size(), 1u);
}

} // namespace
