// Text conversion, the command line and the console steps of start-up.
#include "host_test_support.h"
#include "utils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using hosttest::ScopedSystem;
using hosttest::StandinLog;

TEST(WideToUtf8, ConvertsOrGivesEmptyText)
{
    struct Case
    {
        const char *name;
        const wchar_t *text;
        std::string utf8;
    };
    // The four Arabic letters take two bytes each. U+1F600 is a surrogate pair in UTF-16 and one
    // sequence of four bytes in UTF-8. A lone surrogate voids the whole text, the valid letters
    // around it included. The literal is split before `b` because `b` is a hexadecimal digit and
    // would be read as part of the escape.
    const Case cases[] = {
        {"no text", nullptr, ""},
        {"empty", L"", ""},
        {"Latin", L"Tavlino 1.0", "Tavlino 1.0"},
        {"Arabic", L"\u0645\u062a\u062c\u0631", "\xd9\x85\xd8\xaa\xd8\xac\xd8\xb1"},
        {"outside the basic plane", L"\U0001F600", "\xf0\x9f\x98\x80"},
        {"a lone high surrogate", L"a\xd800" L"b", ""},
        {"a lone low surrogate at the end", L"ab\xdc00", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WideToUtf8(c.text), c.utf8) << c.name;
}

TEST(CommandLineArguments, AfterTheProgramNameInUtf8)
{
    struct Case
    {
        const char *name;
        const wchar_t *command_line;
        std::vector<std::string> arguments;
    };
    // Each row starts with a program name, which must not appear in the result. An argument that
    // cannot be converted keeps its place as an empty text: `ok \xd800 end` gives three entries,
    // so the arguments after it do not move up.
    const Case cases[] = {
        {"none", L"\"C:\\Program Files\\Tavlino\\tavlino.exe\"", {}},
        {"a blank inside quotation marks", L"\"C:\\Program Files\\Tavlino\\tavlino.exe\" --first \"two words\"",
         {"--first", "two words"}},
        {"Arabic", L"tavlino.exe \u0645\u062a\u062c\u0631", {"\xd9\x85\xd8\xaa\xd8\xac\xd8\xb1"}},
        {"an empty quoted argument", L"tavlino.exe \"\" x", {"", "x"}},
        {"an argument that is not UTF-16", L"tavlino.exe ok \xd800 end", {"ok", "", "end"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArgumentsUtf8(c.command_line), c.arguments) << c.name;
}

TEST(CommandLineArguments, TheProcessOwnCommandLine)
{
    // The runner's own arguments are unknown here, so the test compares with the explicit form
    // instead of fixed texts.
    EXPECT_EQ(CommandLineArgumentsUtf8(), ArgumentsUtf8(GetCommandLineW()));
}

// The console calls of one start, in order, as a recorder of the system-call table sees them.
struct ConsoleScript
{
    // The answers the recorders give. The table of cases fills them by position, so a new field
    // belongs at the end: {FALSE, TRUE, FALSE} is no parent console, a debugger, and a console
    // that cannot be allocated.
    BOOL attach = FALSE;
    BOOL debugger = FALSE;
    BOOL alloc = TRUE;
    // 0 means the stream was reopened; any other value makes the code under test fall back to
    // duplicating a descriptor.
    int out_error = 0;
    int err_error = 0;
};
// The recorders capture nothing, so they read their answers from here and leave their trace in
// `calls`. Both outlive a case and must be set anew for each one.
ConsoleScript script;
std::vector<std::string> calls;

// Fills the table with recorders and empties the trace. The ScopedSystem is the caller's and must
// outlive the calls under test, because its destructor puts the real functions back.
void Record(ScopedSystem &system)
{
    calls.clear();
    HostSystem &table = system.table();
    table.attachConsole = [](DWORD process) {
        calls.push_back(process == ATTACH_PARENT_PROCESS ? "attach parent" : "attach other");
        return script.attach;
    };
    table.isDebuggerPresent = [] {
        calls.push_back("debugger?");
        return script.debugger;
    };
    table.allocConsole = [] {
        calls.push_back("alloc");
        return script.alloc;
    };
    table.reopenStream = [](const char *path, const char *mode, FILE *stream) {
        const bool out = stream == stdout;
        calls.push_back(std::string("reopen ") + (out ? "stdout" : stream == stderr ? "stderr" : "?") + " on "
                        + path + " " + mode);
        return out ? script.out_error : script.err_error;
    };
    // Two made-up numbers, so that the trace shows whose descriptor was duplicated: 71 is standard
    // output, 72 any other stream.
    table.fileDescriptor = [](FILE *stream) { return stream == stdout ? 71 : 72; };
    table.duplicateDescriptor = [](int from, int to) {
        calls.push_back("dup " + std::to_string(from) + " to " + std::to_string(to));
        return 0;
    };
}

TEST(Console, StartUpStepsAsATable)
{
    struct Case
    {
        const char *name;
        ConsoleScript script;
        std::vector<std::string> calls;
        bool resynced;
    };
    const std::vector<std::string> opened{"attach parent", "debugger?", "alloc", "reopen stdout on CONOUT$ w",
                                          "reopen stderr on CONOUT$ w"};
    // The trace shows where start-up stops. With {FALSE, TRUE, TRUE, 0, EBADF} attaching fails, a
    // debugger is present, a console is allocated and standard output reopens. Standard error does
    // not, so standard output's descriptor 71 goes onto 2, and the engine is still told to resync.
    // With a failed allocation nothing after it runs.
    const Case cases[] = {
        {"the parent's console", {TRUE, TRUE}, {"attach parent"}, false},
        {"no parent console, no debugger", {FALSE, FALSE}, {"attach parent", "debugger?"}, false},
        {"no parent console, a debugger", {FALSE, TRUE}, opened, true},
        {"no console to be had", {FALSE, TRUE, FALSE}, {"attach parent", "debugger?", "alloc"}, false},
        {"standard output cannot be reopened",
         {FALSE, TRUE, TRUE, EBADF, 0},
         {"attach parent", "debugger?", "alloc", "reopen stdout on CONOUT$ w", "dup 71 to 1",
          "reopen stderr on CONOUT$ w"},
         true},
        {"standard error cannot be reopened",
         {FALSE, TRUE, TRUE, 0, EBADF},
         {"attach parent", "debugger?", "alloc", "reopen stdout on CONOUT$ w", "reopen stderr on CONOUT$ w",
          "dup 71 to 2"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so a resync of an earlier row cannot satisfy this one.
        StandinLog log;
        ScopedSystem system;
        script = c.script;
        Record(system);
        AttachOrOpenConsole();
        EXPECT_EQ(calls, c.calls);
        // The engine's streams follow the process's to a console it opened.
        EXPECT_EQ(log.contains("resync_output_streams"), c.resynced);
    }
}

} // namespace
