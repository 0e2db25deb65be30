#pragma once

#include <windows.h>

#include <cstdio>

// The system calls of the host whose effect cannot be seen under the test emulator (the title
// bar's colours, the window's own DPI, non-client scaling, the application identity, consoles).
// The host makes them only through this table, so that a test can put recorders in its place.
struct HostSystem
{
    // DwmSetWindowAttribute.
    HRESULT (*setWindowAttribute)(HWND window, DWORD attribute, const void *value, DWORD size);
    // GetDpiForWindow.
    UINT (*dpiForWindow)(HWND window);
    // Non-client DPI scaling for the window, where the system offers it.
    void (*enableNonClientDpiScaling)(HWND window);
    // SetCurrentProcessExplicitAppUserModelID.
    HRESULT (*setAppUserModelId)(const wchar_t *id);
    // AttachConsole, IsDebuggerPresent, AllocConsole.
    BOOL (*attachConsole)(DWORD process);
    BOOL (*isDebuggerPresent)();
    BOOL (*allocConsole)();
    // freopen_s of `stream` on `path`; its error number (0 on success).
    int (*reopenStream)(const char *path, const char *mode, FILE *stream);
    // _fileno and _dup2.
    int (*fileDescriptor)(FILE *stream);
    int (*duplicateDescriptor)(int from, int to);
};

// The table in force; starts with the real calls.
HostSystem &hostSystem();

// The real calls, for a test to put back.
HostSystem realHostSystem();
