/*
 * Turns the process's wide-character command line and paths into the forms the host uses, and
 * decides at start-up which console the output goes to. Console calls go through the system-call
 * table, so their order can be recorded and their results replaced. Conversion reports failure as
 * an empty text, not an error, so callers cannot tell bad input from empty input.
 */
#include "utils.h"

#include "engine_api.h"
#include "host_system.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <iostream>

void OpenDebugConsole()
{
    HostSystem &system = hostSystem();
    // Without a console the streams stay as they are and the engine is not told to resync.
    if (!system.allocConsole())
        return;
    if (system.reopenStream("CONOUT$", "w", stdout) != 0)
        system.duplicateDescriptor(system.fileDescriptor(stdout), 1);
    if (system.reopenStream("CONOUT$", "w", stderr) != 0)
        system.duplicateDescriptor(system.fileDescriptor(stdout), 2);
    std::ios::sync_with_stdio();
    tavlino_resync_output_streams();
}

void AttachOrOpenConsole()
{
    HostSystem &system = hostSystem();
    // The debugger is asked about only after attaching failed, so a program started from a console
    // never opens a second one.
    if (!system.attachConsole(ATTACH_PARENT_PROCESS) && system.isDebuggerPresent())
        OpenDebugConsole();
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    return ArgumentsUtf8(GetCommandLineW());
}

std::vector<std::string> ArgumentsUtf8(const wchar_t *command_line)
{
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(command_line, &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    // Entry 0 is the program name.
    for (int i = 1; i < count; ++i)
        result.push_back(WideToUtf8(arguments[i]));
    // The array and its strings are one block, freed once; the results are copies by then.
    LocalFree(arguments);
    return result;
}

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // The -1 counts the terminator too: "Tavlino 1.0" gives 12, so the length is 11. The second
    // call passes the length without it, so no terminator lands inside the string.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failure (text that is not UTF-16); 1 is the terminator alone.
    const int length = size - 1;
    if (length <= 0)
        return {};
    std::string result(static_cast<size_t>(length), '\0');
    const int converted = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                                              result.data(), length, nullptr, nullptr);
    if (converted == 0)
        return {};
    return result;
}

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A path that filled the buffer may have been cut.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Starts at MAX_PATH and doubles until the path fits with room to spare.
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}
