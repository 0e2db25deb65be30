// The whole program: in this process through its entry, and as the built tavlino.exe started
// from another folder.
#include "host_entry.h"
#include "host_test_support.h"
#include "utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosttest::ScopedEnvironment;
using hosttest::ScopedSystem;
using hosttest::StandinLog;
using hosttest::TempFolder;

// Global because the recorder is stored as a plain function pointer, and a lambda with captures
// does not convert to one.
std::vector<std::wstring> app_ids;

TEST(HostEntry, RunsUntilTheWindowClosesThenEndsWithZero)
{
    StandinLog log;
    // Makes the view post WM_CLOSE after its first frame; otherwise RunHost would stay in its
    // message loop.
    ScopedEnvironment close(L"TAVLINO_STANDIN_CLOSE", L"1");
    ScopedSystem system;
    app_ids.clear();
    system.table().setAppUserModelId = [](const wchar_t *id) {
        app_ids.push_back(id);
        return S_OK;
    };
    EXPECT_EQ(RunHost(), 0);
    // Comparing the whole list also proves that the identity was set exactly once.
    EXPECT_EQ(app_ids, std::vector<std::wstring>{kAppUserModelId});
    // The data beside the program, whatever the working folder.
    const std::vector<std::string> created = log.linesStartingWith("create_engine ");
    ASSERT_EQ(created.size(), 1u);
    const std::string data = WideToUtf8(ProgramFolder().c_str()) + "\\data";
    // Cut before " entry=", so the three paths are compared and the entry point and arguments are
    // left out.
    EXPECT_EQ(created[0].substr(0, created[0].find(" entry=")),
              "create_engine assets=" + data + "\\assets icu=" + data + "\\icudtl.dat code=" + data + "\\app.so");
    EXPECT_TRUE(log.contains("after_next_frame top_level=shown"));
    EXPECT_EQ(log.lines().back(), "destroy_view_controller");
}

TEST(HostEntry, WithoutAViewItEndsWithOneAndShowsNothing)
{
    StandinLog log;
    ScopedEnvironment fail(L"TAVLINO_STANDIN_FAIL", L"view");
    EXPECT_EQ(RunHost(), 1);
    EXPECT_TRUE(log.linesStartingWith("next_frame").empty());
    EXPECT_TRUE(log.linesStartingWith("first_paint").empty());
    // The controller exists although its view does not, so it must still be released, as the last
    // thing logged.
    EXPECT_EQ(log.lines().back(), "destroy_view_controller");
}

// tavlino.exe as a process of its own, started in `folder`; its exit code.
DWORD RunProgram(const std::wstring &program, const std::wstring &arguments, const std::wstring &folder)
{
    // The program's path is quoted because the command line is split at blanks and its first item
    // has to be the program. The string is a modifiable copy, as CreateProcessW may write into it.
    std::wstring command_line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // A null environment lets the child inherit this process's variables, which is how the scoped
    // settings reach it.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return 9999;
    // Stays 9998 if the program has not ended after 60 seconds; 9997 is given only to the
    // terminated process. With 9999 for a failed start, the results tell these cases apart from
    // the expected 0 and 1.
    DWORD code = 9998;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 9997);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The program stays in its own folder and only the working folder changes, so a path resolved
// against the working folder would miss the data.
class Program : public ::testing::Test
{
protected:
    std::wstring program = ProgramFolder() + L"\\tavlino.exe";
    TempFolder elsewhere;
    StandinLog log;
};

TEST_F(Program, StartedFromAnotherFolderItHandsTheArgumentsOnUnchanged)
{
    ScopedEnvironment close(L"TAVLINO_STANDIN_CLOSE", L"1");
    struct Case
    {
        const char *name;
        std::wstring arguments;
        std::vector<std::string> logged;
    };
    // The quotes group "main store" into one argument and are gone when it arrives. The four
    // Arabic letters arrive as eight UTF-8 bytes. With no arguments nothing is logged for them.
    const Case cases[] = {
        {"two, the second with a blank", L"--branch \"main store\"",
         {"argument 1: --branch", "argument 2: main store"}},
        {"Arabic", L"\u0645\u062a\u062c\u0631", {"argument 1: \xd9\x85\xd8\xaa\xd8\xac\xd8\xb1"}},
        {"none", L"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(RunProgram(program, c.arguments, elsewhere.path()), 0u);
        EXPECT_EQ(log.linesStartingWith("argument "), c.logged);
        const std::vector<std::string> created = log.linesStartingWith("create_engine ");
        ASSERT_EQ(created.size(), 1u);
        // The blank after app.so belongs to the check: it shows that the path ends there.
        EXPECT_NE(created[0].find(" code=" + WideToUtf8(ProgramFolder().c_str()) + "\\data\\app.so "), std::string::npos)
            << created[0];
        if (c.logged.empty()) {
            // "(none)" is logged when the argument array itself is null, so a count of 0 with a
            // non-null array would fail here.
            EXPECT_NE(created[0].find("arguments=0 (none)"), std::string::npos) << created[0];
        }
        EXPECT_EQ(log.lines().back(), "destroy_view_controller");
    }
}

TEST_F(Program, WithoutAViewOrItsCodeItEndsWithOne)
{
    {
        // Confined to this block, so that the second half of the test fails for want of the code
        // alone.
        ScopedEnvironment fail(L"TAVLINO_STANDIN_FAIL", L"view");
        EXPECT_EQ(RunProgram(program, L"", elsewhere.path()), 1u);
        EXPECT_TRUE(log.linesStartingWith("first_paint").empty());
    }
    // A copy of the program without its data folder.
    log.clear();
    const std::wstring bin = ProgramFolder();
    // The program, the engine and the nine plug-in libraries. The libraries are bound at load, so
    // without one of them the process would not get as far as returning 1.
    const wchar_t *files[] = {L"tavlino.exe",          L"tavlino_engine.dll",      L"tavlino_connectivity.dll",
                              L"tavlino_file_drop.dll", L"tavlino_file_dialogs.dll", L"tavlino_secure_store.dll",
                              L"tavlino_bluetooth_print.dll", L"tavlino_printing.dll", L"tavlino_screens.dll",
                              L"tavlino_open_url.dll", L"tavlino_window_control.dll"};
    for (const wchar_t *file : files)
        ASSERT_TRUE(CopyFileW((bin + L"\\" + file).c_str(), elsewhere.file(file).c_str(), FALSE));
    TempFolder other;
    // Started from a third folder, so neither the program's folder nor the working folder holds
    // any data.
    EXPECT_EQ(RunProgram(elsewhere.file(L"tavlino.exe"), L"", other.path()), 1u);
    EXPECT_TRUE(log.contains("no application code"));
}

} // namespace
